#include "app/context_hook.h"

#include <pthread.h>
#include <cstring>
#include <optional>
#include <string>

#include "support/fatal.h"
#include "support/thread_name.h"

namespace pellory_host {
namespace {

constexpr size_t kContextStackSize = 8 * 1024 * 1024;

void* run_generation(void* out) {
    support::name_this_thread("context-gen");
    static_cast<std::optional<shell::Context>*>(out)->emplace(build_generated_context());
    return nullptr;
}

}  // namespace

shell::Context generate_context_on_own_thread() {
    std::optional<shell::Context> context;
    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    ::pthread_attr_setstacksize(&attr, kContextStackSize);
    pthread_t thread;
    int rc = ::pthread_create(&thread, &attr, run_generation, &context);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) support::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    ::pthread_join(thread, nullptr);
    PELLORY_CHECK(context.has_value(), "the context thread ended without a context");
    return std::move(*context);
}

}  // namespace pellory_host
