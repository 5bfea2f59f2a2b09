#pragma once
// Foundation exceptions and the object runtime's exception trap. A message that can raise is
// sent inside the trap; an exception that escapes it stops the program with "uncaught ...".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace macos {

struct NSException {
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;

    // "NAME: reason"
    std::string debugDescription() const;
};

// What is thrown; may be null (an exception object that is nil).
using NSExceptionRef = std::shared_ptr<NSException>;

[[noreturn]] void raise_exception(NSExceptionRef exception);

// Runs the step; an exception that escapes it stops the program with "uncaught " followed by the
// exception's debug form, a line break and its stack trace, or "uncaught exception nil".
void exception_trap(const std::function<void()>& step);

// The same for a step with a result: the step's result, or the program stops.
template <class F>
auto trapped(F&& step) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        exception_trap(step);
    } else {
        std::optional<R> result;
        exception_trap([&] { result.emplace(step()); });
        return std::move(*result);
    }
}

}  // namespace macos
