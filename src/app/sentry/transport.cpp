#include "app/sentry/transport.h"

#include <system_error>
#include <vector>

#include "app/sentry/sentry_options.h"
#include "support/thread_name.h"

namespace pellory_host::sentry {

// Shared with the sending threads, which may outlive the transport when a send hangs at close.
struct Transport::State {
    State(const Dsn& dsn, http::Client c, std::size_t limit)
        : url(dsn.envelope_url()), auth(dsn.auth_header(kClientName)), client(std::move(c)), queue_limit(limit) {}
    const std::string url;
    const std::string auth;
    http::Client client;
    std::size_t queue_limit;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> queue;
    std::deque<std::string> fatal;  // fatal envelopes that found no thread of their own; sent before `queue`
    bool in_flight = false;
    std::size_t fatal_sending = 0;  // fatal envelopes on threads of their own, not yet answered
    bool closed = false;

    bool idle() const { return queue.empty() && fatal.empty() && !in_flight && fatal_sending == 0; }
    // Posts one envelope and waits for the answer; each call makes a request (and a connection)
    // of its own.
    void post(std::string envelope) const;
    void run();
};

Transport::Transport(Dsn dsn, http::ClientOptions http_options, std::size_t queue_limit)
    : state_(std::make_shared<State>(dsn, http::Client(std::move(http_options)), queue_limit)) {
    thread_ = std::thread([state = state_] {
        support::name_this_thread("crash-report");
        state->run();
    });
}

Transport::~Transport() { close(std::chrono::milliseconds(0)); }

bool Transport::send(std::string envelope) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed || state_->queue.size() >= state_->queue_limit) return false;
        state_->queue.push_back(std::move(envelope));
    }
    state_->cv.notify_all();
    return true;
}

bool Transport::send_first(std::string envelope) {
    // Kept here as well, for the sending thread when no thread of its own can be started.
    auto shared = std::make_shared<std::string>(std::move(envelope));
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed || state_->fatal.size() + state_->fatal_sending >= kFatalPlaces) return false;
        ++state_->fatal_sending;
        try {
            // Taken under the lock, so that a close sees every thread started before it.
            fatal_threads_.emplace_back([state = state_, shared] {
                support::name_this_thread("fatal-report");
                state->post(std::move(*shared));
                {
                    std::lock_guard lock(state->mutex);
                    --state->fatal_sending;
                }
                state->cv.notify_all();
            });
            return true;
        } catch (const std::system_error&) {
            --state_->fatal_sending;
            state_->fatal.push_back(std::move(*shared));
        }
    }
    state_->cv.notify_all();
    return true;
}

bool Transport::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    return state_->cv.wait_for(lock, timeout, [&] { return state_->idle(); });
}

void Transport::close(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed && !thread_.joinable()) return;
        state_->closed = true;
    }
    state_->cv.notify_all();
    bool drained = flush(timeout);
    std::vector<std::thread> fatal_threads;
    {
        std::lock_guard lock(state_->mutex);
        fatal_threads.swap(fatal_threads_);
    }
    // Threads that have sent their envelope are ended before the transport is, so that none runs
    // on while the process ends; one whose send still hangs is left to the end of the process.
    for (auto& fatal_thread : fatal_threads) {
        if (drained)
            fatal_thread.join();
        else
            fatal_thread.detach();
    }
    if (!thread_.joinable()) return;
    if (drained) {
        {
            std::lock_guard lock(state_->mutex);
            state_->queue.clear();
            state_->fatal.clear();
        }
        state_->cv.notify_all();
        thread_.join();
    } else {
        // A send still hangs: leave the thread to the end of the process.
        thread_.detach();
    }
}

bool Transport::is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

void Transport::State::post(std::string envelope) const {
    http::Request request{
        url, {{"Content-Type", "application/x-sentry-envelope"}, {"X-Sentry-Auth", auth}}, std::move(envelope)};
    // Delivery failures are the service's business; the program is not told.
    (void)client.post_blocking(request);
}

void Transport::State::run() {
    for (;;) {
        std::string envelope;
        {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return !queue.empty() || !fatal.empty() || closed; });
            auto& next = fatal.empty() ? queue : fatal;
            if (next.empty()) return;
            envelope = std::move(next.front());
            next.pop_front();
            in_flight = true;
        }
        post(std::move(envelope));
        {
            std::lock_guard lock(mutex);
            in_flight = false;
        }
        cv.notify_all();
    }
}

}  // namespace pellory_host::sentry
