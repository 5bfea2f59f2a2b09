#include "app/sentry/client.h"

#include "app/sentry/event.h"

namespace pellory_host::sentry {
namespace {

nlohmann::json sdk_info() {
    return {{"name", "pellory-host.crash-reporting"},
            {"version", std::string(kVersion)},
            {"integrations", {"attach-stacktrace", "debug-images", "contexts", "panic", "process-stacktrace"}}};
}

}  // namespace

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
    // A fatal event (a panic's) is the last report before the process aborts: it goes out at
    // once, neither behind the errors waiting to be sent nor behind the one in flight.
    const bool fatal = event.value("level", "") == "fatal";
    auto envelope = event_envelope(event);
    if (!(fatal ? transport_->send_first(std::move(envelope)) : transport_->send(std::move(envelope))))
        return std::nullopt;
    return id;
}

bool Client::flush(std::chrono::milliseconds timeout) { return !transport_ || transport_->flush(timeout); }

void Client::close() {
    if (transport_) transport_->close(options_.shutdown_timeout);
}

}  // namespace pellory_host::sentry
