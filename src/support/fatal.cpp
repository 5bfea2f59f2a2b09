#include "support/fatal.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "support/source_path.h"
#include "support/thread_name.h"

namespace support {
namespace {

std::atomic<FatalHook> g_hook{nullptr};
std::atomic<bool> g_in_fatal{false};

void on_terminate() {
    std::string message = "uncaught exception";
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = std::string("uncaught ") + e.what();
        } catch (...) {}
    }
    fatal(message);
}

std::string report_line(std::string_view message, const std::source_location& location) {
    std::string line = "thread '";
    line += current_thread_name();
    line += "' panicked at ";
    line += source_path(location.file_name());
    line += ':';
    line += std::to_string(location.line());
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

}  // namespace

void set_fatal_hook(FatalHook hook) { g_hook.store(hook); }

void fatal(std::string_view message, std::source_location location) {
    // A second fatal error while reporting the first one skips the hook.
    if (!g_in_fatal.exchange(true)) {
        if (auto hook = g_hook.load()) hook(message);
    }
    // One write, so that the line stays whole next to other threads' output.
    write_stderr(report_line(message, location));
    std::abort();
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

}  // namespace support
