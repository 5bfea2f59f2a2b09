#pragma once
// Hubs: a client with a scope. The thread that binds the client (the main thread) reports through
// the process-wide hub; every other thread gets a hub of its own at its first report, made from
// the process-wide client and scope as they are at that moment. Breadcrumbs and tags go to the
// reporting thread's scope, and its events carry that scope.

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/sentry/client.h"
#include "app/sentry/scope.h"

namespace pellory_host::sentry {

class Hub {
public:
    Hub(std::shared_ptr<Client> client, Scope scope) : client_(std::move(client)), scope_(std::move(scope)) {}
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    const std::shared_ptr<Client>& client() const { return client_; }
    // A client is bound and active.
    bool is_active() const { return client_ && client_->is_active(); }

    void set_tag(std::string_view key, std::string_view value);
    // Dropped while no client is active; the scope keeps the client's breadcrumb limit (100).
    void add_breadcrumb(Breadcrumb breadcrumb);

    // `event` with this scope's tags and breadcrumbs, through the client. Gives the event id, or
    // nothing when no client is active or its queue is full.
    std::optional<std::string> capture_event(nlohmann::json event);
    // A fatal error: level fatal, the message as an unhandled exception with this thread's stack.
    std::optional<std::string> capture_fatal(std::string_view message);

    Scope scope() const;

private:
    const std::shared_ptr<Client> client_;
    mutable std::mutex mutex_;
    Scope scope_;
};

// Makes a new process-wide hub of `client` with an empty scope, current on the calling thread.
void bind_client(std::shared_ptr<Client> client);
// The process-wide hub (one without a client before the first bind_client).
std::shared_ptr<Hub> process_hub();
// The calling thread's hub, made from the process-wide one at the thread's first call.
std::shared_ptr<Hub> current_hub();

}  // namespace pellory_host::sentry
