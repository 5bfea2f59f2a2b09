#include "app/sentry/hub.h"

#include "app/sentry/event.h"

namespace pellory_host::sentry {
namespace {

std::mutex g_process_hub_mutex;
// Never torn down: threads may report until the process ends.
auto* g_process_hub = new std::shared_ptr<Hub>(std::make_shared<Hub>(nullptr, Scope{}));

thread_local std::shared_ptr<Hub> t_hub;

}  // namespace

void Hub::set_tag(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    scope_.set_tag(key, value);
}

void Hub::add_breadcrumb(Breadcrumb breadcrumb) {
    if (!is_active()) return;
    std::lock_guard lock(mutex_);
    scope_.add_breadcrumb(std::move(breadcrumb), client_->options().max_breadcrumbs);
}

std::optional<std::string> Hub::capture_event(nlohmann::json event) {
    if (!is_active()) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        scope_.apply_to(event);
    }
    return client_->capture_event(std::move(event));
}

std::optional<std::string> Hub::capture_fatal(std::string_view message) {
    if (!is_active()) return std::nullopt;
    nlohmann::json exception = {{"type", "panic"},
                                {"value", std::string(message)},
                                {"mechanism", {{"type", "panic"}, {"handled", false}}},
                                {"stacktrace", current_stacktrace(2)}};
    return capture_event({{"level", "fatal"}, {"exception", {{"values", {std::move(exception)}}}}});
}

Scope Hub::scope() const {
    std::lock_guard lock(mutex_);
    return scope_;
}

void bind_client(std::shared_ptr<Client> client) {
    auto hub = std::make_shared<Hub>(std::move(client), Scope{});
    {
        std::lock_guard lock(g_process_hub_mutex);
        *g_process_hub = hub;
    }
    t_hub = std::move(hub);
}

std::shared_ptr<Hub> process_hub() {
    std::lock_guard lock(g_process_hub_mutex);
    return *g_process_hub;
}

std::shared_ptr<Hub> current_hub() {
    if (!t_hub) {
        auto from = process_hub();
        t_hub = std::make_shared<Hub>(from->client(), from->scope());
    }
    return t_hub;
}

}  // namespace pellory_host::sentry
