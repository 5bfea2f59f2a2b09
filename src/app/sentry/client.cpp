#include "app/sentry/client.h"

#include <atomic>

#include "app/sentry/event.h"

namespace pellory_host::sentry {
namespace {

std::mutex g_hub_mutex;
std::shared_ptr<Client>* g_hub = new std::shared_ptr<Client>();  // never torn down

nlohmann::json sdk_info() {
    return {{"name", "pellory-host.crash-reporting"},
            {"version", std::string(kVersion)},
            {"integrations", {"attach-stacktrace", "debug-images", "contexts", "panic", "process-stacktrace"}}};
}

}  // namespace

std::string_view level_text(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
        case Level::Fatal:
            return "fatal";
    }
    return "error";
}

Client::Client(SentryOptions options, std::optional<Dsn> dsn) : options_(std::move(options)) {
    if (dsn) {
        http::ClientOptions http_options;
        http_options.http_proxy = options_.http_proxy;
        http_options.https_proxy = options_.https_proxy;
        http_options.proxies_from_options_only = true;
        http_options.accept_invalid_certs = options_.accept_invalid_certs;
        http_options.timeout_ms = 30'000;
        transport_ = std::make_unique<Transport>(std::move(*dsn), std::move(http_options), options_.queue_limit);
    }
}

Client::~Client() { close(); }

bool Client::is_active() const { return transport_ && !transport_->is_closed(); }

void Client::set_tag(std::string_view key, std::string_view value) {
    std::lock_guard lock(scope_mutex_);
    tags_[std::string(key)] = std::string(value);
}

void Client::add_breadcrumb(Breadcrumb breadcrumb) {
    if (!is_active()) return;
    std::lock_guard lock(scope_mutex_);
    breadcrumbs_.push_back(std::move(breadcrumb));
    while (breadcrumbs_.size() > options_.max_breadcrumbs) breadcrumbs_.pop_front();
}

std::optional<std::string> Client::capture_event(nlohmann::json event) {
    if (!is_active()) return std::nullopt;
    auto id = new_event_id();
    event["event_id"] = id;
    if (!event.contains("timestamp")) event["timestamp"] = unix_timestamp(std::chrono::system_clock::now());
    event["platform"] = "native";
    event["release"] = options_.release;
    event["environment"] = options_.environment;
    if (!server_name().empty()) event["server_name"] = server_name();
    event["sdk"] = sdk_info();
    auto contexts = default_contexts();
    if (event.contains("contexts"))
        for (auto& [key, value] : event["contexts"].items()) contexts[key] = value;
    event["contexts"] = std::move(contexts);
    {
        std::lock_guard lock(scope_mutex_);
        if (!tags_.empty()) event["tags"] = tags_;
        nlohmann::json crumbs = nlohmann::json::array();
        for (const auto& b : breadcrumbs_) {
            nlohmann::json crumb = {{"timestamp", unix_timestamp(b.time)},
                                    {"type", "default"},
                                    {"level", level_text(b.level)},
                                    {"message", b.message},
                                    {"category", b.category}};
            if (!b.data.empty()) crumb["data"] = b.data;
            crumbs.push_back(std::move(crumb));
        }
        if (!crumbs.empty()) event["breadcrumbs"] = {{"values", std::move(crumbs)}};
    }
    if (!transport_->send(event_envelope(event))) return std::nullopt;
    return id;
}

std::optional<std::string> Client::capture_fatal(std::string_view message) {
    nlohmann::json exception = {{"type", "panic"},
                                {"value", std::string(message)},
                                {"mechanism", {{"type", "panic"}, {"handled", false}}},
                                {"stacktrace", current_stacktrace(2)}};
    nlohmann::json event = {{"level", "fatal"}, {"exception", {{"values", {std::move(exception)}}}}};
    return capture_event(std::move(event));
}

bool Client::flush(std::chrono::milliseconds timeout) { return !transport_ || transport_->flush(timeout); }

void Client::close() {
    if (transport_) transport_->close(options_.shutdown_timeout);
}

void bind_client(std::shared_ptr<Client> client) {
    std::lock_guard lock(g_hub_mutex);
    *g_hub = std::move(client);
}

std::shared_ptr<Client> current_client() {
    std::lock_guard lock(g_hub_mutex);
    return *g_hub;
}

}  // namespace pellory_host::sentry
