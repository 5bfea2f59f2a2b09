#pragma once
// The crash-reporting client's sending side: one thread that posts envelopes from a queue of
// limited length; envelopes beyond the limit are dropped. A fatal error's envelope has places of
// its own beside that limit and goes out at once, on a thread and a request of its own, so that
// neither the errors filling the queue nor a request the service is slow to answer keep back the
// report that the process aborts after.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/http/http_client.h"
#include "app/sentry/dsn.h"

namespace pellory_host::sentry {

class Transport {
public:
    Transport(Dsn dsn, http::ClientOptions http_options, std::size_t queue_limit);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // How many fatal envelopes may be on their way at once; the process aborts after each one's
    // flush.
    static constexpr std::size_t kFatalPlaces = 4;

    // Queues one envelope; false when it was dropped (queue full or closed).
    bool send(std::string envelope);
    // Sends a fatal error's envelope at once, on a request of its own beside whatever is in
    // flight (ahead of every waiting envelope on the sending thread when no thread can be
    // started); false when it was dropped (its own places full, or closed).
    bool send_first(std::string envelope);
    // Waits until every envelope taken has been handled, at most `timeout`; true if so.
    bool flush(std::chrono::milliseconds timeout);
    // Stops taking envelopes, waits up to `timeout` for the queue and ends the thread.
    void close(std::chrono::milliseconds timeout);
    bool is_closed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
    // The threads that fatal envelopes went out on; guarded by the state's mutex.
    std::vector<std::thread> fatal_threads_;
};

}  // namespace pellory_host::sentry
