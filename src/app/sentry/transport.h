#pragma once
// The crash-reporting client's sending side: one thread that posts envelopes from a queue of
// limited length; envelopes beyond the limit are dropped. A fatal error's envelope has places of
// its own beside that limit and goes out before every waiting envelope, so that errors filling
// the queue never crowd out the report that the process aborts after.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/http/http_client.h"
#include "app/sentry/dsn.h"

namespace pellory_host::sentry {

class Transport {
public:
    Transport(Dsn dsn, http::ClientOptions http_options, std::size_t queue_limit);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // How many fatal envelopes may wait at once; the process aborts after each one's flush.
    static constexpr std::size_t kFatalPlaces = 4;

    // Queues one envelope; false when it was dropped (queue full or closed).
    bool send(std::string envelope);
    // Queues a fatal error's envelope ahead of every ordinary one, whatever waits; false when it
    // was dropped (its own places full, or closed).
    bool send_first(std::string envelope);
    // Waits until every queued envelope has been handled, at most `timeout`; true if so.
    bool flush(std::chrono::milliseconds timeout);
    // Stops taking envelopes, waits up to `timeout` for the queue and ends the thread.
    void close(std::chrono::milliseconds timeout);
    bool is_closed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace pellory_host::sentry
