#pragma once
// What the listener has handed one connection and its client has not taken yet, per connection
// and over all of them, counted by what the texts cost in memory while they wait
// (support/queued_cost.h), not only their bytes. A client that does not read is not waited for:
// past its bound the listener cuts the connection, which closes at once and discards its queue.
//
// The listener counts a text before it queues it for the connection; the connection gives the
// count back once the text is written; closing the connection gives back what is left.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace pellory_host::document_api::outbox {

inline constexpr size_t kMaxPerConnection = 128 * 1024 * 1024;
inline constexpr size_t kMaxTotal = 512 * 1024 * 1024;

class Outbox {
public:
    explicit Outbox(std::shared_ptr<std::atomic<size_t>> total) : total_(std::move(total)) {}

    // Listener: counts a text about to be queued. False, counting nothing, when the connection
    // is cut or closed, or when the text would take its count past `bound` (one text always
    // fits when nothing waits).
    bool add(size_t cost, size_t bound = kMaxPerConnection);
    // Connection: a counted text has been written.
    void taken(size_t cost);
    // Connection: what cutting it does; runs on the listener's thread.
    void on_cut(std::function<void()> action);
    // Listener: cuts the connection; its count leaves the total at once.
    void cut();
    // Connection end: its queue is gone; so is its count.
    void close();

    size_t cost() const;

private:
    // Under the lock.
    void release_all();

    std::shared_ptr<std::atomic<size_t>> total_;
    mutable std::mutex mutex_;
    size_t cost_ = 0;
    bool closed_ = false;
    std::function<void()> on_cut_;
};

}  // namespace pellory_host::document_api::outbox
