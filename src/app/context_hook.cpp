#include "app/context_hook.h"

#include <cstring>
#include <optional>
#include <pthread.h>
#include <string>

#include "platform/shell/page_scripts.h"
#include "platform/shell/runtime.h"
#include "support/fatal.h"

namespace pellory_host {
namespace {

constexpr size_t kContextStackSize = 8 * 1024 * 1024;

void* run_generation(void* out) {
    ::pthread_setname_np(::pthread_self(), "context-gen");
    static_cast<std::optional<shell::Context>*>(out)->emplace(build_generated_context());
    return nullptr;
}

}  // namespace

shell::Context build_generated_context() {
    // The embedded configuration, access-control tables and assets are filled in here.
    shell::Context context;
    context.page_scripts = shell::global_api_scripts();
    return context;
}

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

void handle_asset_protocol_request(shell::SchemeContext context, shell::SchemeRequest request,
                                   shell::SchemeResponder responder) {
    shell::async_runtime::spawn([request = std::move(request), responder = std::move(responder)]() mutable {
        // The asset server answers here; until it exists every path is unknown.
        responder.respond(shell::SchemeResponse{404, {{"Content-Type", "text/plain"}}, "Not Found"});
    });
}

}  // namespace pellory_host
