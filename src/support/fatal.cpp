#include "support/fatal.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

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

}  // namespace

void set_fatal_hook(FatalHook hook) { g_hook.store(hook); }

void fatal(std::string_view message) {
    // A second fatal error while reporting the first one skips the hook.
    if (!g_in_fatal.exchange(true)) {
        if (auto hook = g_hook.load()) hook(message);
    }
    write_stderr(message);
    write_stderr("\n");
    std::abort();
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

}  // namespace support
