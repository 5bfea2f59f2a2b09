/*
 * Turns a Foundation exception that leaves a step into a final message for support::fatal, while a
 * step that returns normally skips all of that.
 */
#include "platform/macos/foundation/exception_trap.h"

#include "support/fatal.h"

namespace macos {

std::string NSException::debugDescription() const { return name + ": " + reason; }

void raise_exception(NSExceptionRef exception) { throw exception; }

void exception_trap(const std::function<void()>& step) {
    std::string message;
    try {
        step();
        return;
    } catch (const NSExceptionRef& e) {
        // A null reference can be thrown, so it is tested before the dereference.
        if (!e) {
            message = "uncaught exception nil";
        } else {
            message = "uncaught " + e->debugDescription() + "\n";
            for (const auto& frame : e->callStackSymbols) message += frame + "\n";
        }
    }
    support::fatal(message);
}

}  // namespace macos
