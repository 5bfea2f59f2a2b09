#pragma once
// The crash-reporting client: one process-wide scope (tags, the latest breadcrumbs), events
// built from log records and fatal errors, and the sending side when there is a DSN.

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/sentry/dsn.h"
#include "app/sentry/sentry_options.h"
#include "app/sentry/transport.h"

namespace pellory_host::sentry {

enum class Level { Debug, Info, Warning, Error, Fatal };
std::string_view level_text(Level level);

struct Breadcrumb {
    std::chrono::system_clock::time_point time;
    Level level;
    std::string message;
    std::string category;
    nlohmann::json data;  // object
};

class Client {
public:
    // A client of already checked options: `dsn` is the parsed DSN, or none for a disabled client.
    Client(SentryOptions options, std::optional<Dsn> dsn);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Has a DSN and its sending side is open.
    bool is_active() const;

    void set_tag(std::string_view key, std::string_view value);
    void add_breadcrumb(Breadcrumb breadcrumb);

    // Completes `event` with the client's and the scope's data and queues it. Gives the event id,
    // or nothing when the client is not active or the queue is full.
    std::optional<std::string> capture_event(nlohmann::json event);
    // A fatal error: level fatal, the message as an unhandled exception with this thread's stack.
    std::optional<std::string> capture_fatal(std::string_view message);

    bool flush(std::chrono::milliseconds timeout);
    // Stops taking events and waits up to the shutdown time-out for queued ones.
    void close();

    const SentryOptions& options() const { return options_; }

private:
    SentryOptions options_;
    std::unique_ptr<Transport> transport_;
    mutable std::mutex scope_mutex_;
    std::map<std::string, std::string> tags_;
    std::deque<Breadcrumb> breadcrumbs_;
};

// The process-wide hub: the bound client, if any.
void bind_client(std::shared_ptr<Client> client);
std::shared_ptr<Client> current_client();

}  // namespace pellory_host::sentry
