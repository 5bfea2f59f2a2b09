#pragma once
// Where crash reporting meets the rest of the host; the client lives in app/sentry/.

#include <memory>
#include <string_view>

#include "support/log.h"

namespace pellory_host::sentry {
class Client;
}

namespace pellory_host {

// Held by the process entry for as long as it runs; releasing it closes the client.
class SentryGuard {
public:
    SentryGuard() = default;
    explicit SentryGuard(std::shared_ptr<sentry::Client> client) : client_(std::move(client)) {}
    ~SentryGuard();
    SentryGuard(const SentryGuard&) = delete;
    SentryGuard& operator=(const SentryGuard&) = delete;
    SentryGuard(SentryGuard&&) = default;
    SentryGuard& operator=(SentryGuard&&) = default;

private:
    std::shared_ptr<sentry::Client> client_;
};

// Configures and binds the client; first step of start-up.
SentryGuard setup_sentry();

// Whether a client is bound to the process-wide hub and enabled (it has a DSN and its sending
// side is open).
bool crash_reporting_active();

// Sets a tag on the process-wide scope; threads that make their hubs after it carry it.
void set_crash_reporting_tag(std::string_view key, std::string_view value);

// The logging layer that turns records into breadcrumbs and events (it does nothing while no
// client is active).
std::shared_ptr<support::log::Layer> crash_reporting_layer();

}  // namespace pellory_host
