#pragma once
// The crash-reporting client: completes events with what every event carries (release,
// environment, contexts, the SDK) and hands them to the sending side when there is a DSN. The
// scopes whose tags and breadcrumbs go with an event belong to the hubs (hub.h).

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/sentry/dsn.h"
#include "app/sentry/sentry_options.h"
#include "app/sentry/transport.h"

namespace pellory_host::sentry {

class Client {
public:
    // A client of already checked options: `dsn` is the parsed DSN, or none for a disabled client.
    Client(SentryOptions options, std::optional<Dsn> dsn);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Has a DSN and its sending side is open.
    bool is_active() const;

    // Completes `event` with the client's data and queues it; an event of level fatal goes out at
    // once on a request of its own, in places kept for it, whatever else waits or is in flight.
    // Gives the event id, or nothing when the client is not active or the queue is full.
    std::optional<std::string> capture_event(nlohmann::json event);

    bool flush(std::chrono::milliseconds timeout);
    // Stops taking events and waits up to the shutdown time-out for queued ones.
    void close();

    const SentryOptions& options() const { return options_; }

private:
    SentryOptions options_;
    std::unique_ptr<Transport> transport_;
};

}  // namespace pellory_host::sentry
