#include "shell/runtime.h"

#include <mutex>
#include <optional>

#include "support/fatal.h"

namespace shell::async_runtime {
namespace {

std::mutex g_mutex;
std::optional<Executor> g_executor;

}  // namespace

void set(Executor executor) {
    std::lock_guard lock(g_mutex);
    g_executor = executor;
}

Executor handle() {
    std::lock_guard lock(g_mutex);
    if (!g_executor) support::fatal("the shell's runtime was used before it was set");
    return *g_executor;
}

}  // namespace shell::async_runtime
