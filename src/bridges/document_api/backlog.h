#pragma once
// The bytes that clients have sent and the page has not taken yet, per connection and in
// total. A connection over either cap stops reading from its client until the page has taken
// enough: nothing is dropped, the client is only slowed down.
//
// A connection adds a frame's bytes before passing it on; the listener then either forwards the
// text to the page's queue (noted in order) or drops it; the page's side reports each text it
// takes from that queue, which releases the oldest forwarded one.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace pellory_host::document_api::backlog {

inline constexpr size_t kMaxPerConnection = 128 * 1024 * 1024;
inline constexpr size_t kMaxTotal = 512 * 1024 * 1024;

class Backlog {
public:
    Backlog(size_t per_connection = kMaxPerConnection, size_t total = kMaxTotal)
        : per_connection_(per_connection), total_cap_(total) {}

    // Connection side, on the connection's executor.
    void open(const std::string& route_id, const asio::any_io_executor& executor);
    void close(const std::string& route_id);
    void add(const std::string& route_id, size_t bytes);
    // Completes once the connection and the total are under their caps.
    asio::awaitable<void> until_room(const std::string& route_id);

    // Listener side, in the order of the page's queue.
    void forwarded(const std::string& route_id, size_t bytes);
    void dropped(const std::string& route_id, size_t bytes);
    // Page side: one text taken from the queue.
    void taken();

    size_t total() const;
    size_t waiting(const std::string& route_id) const;

private:
    struct Account {
        size_t bytes = 0;
        asio::any_io_executor executor;
        std::shared_ptr<asio::steady_timer> wake;  // set while the connection waits
    };
    bool has_room(const Account& account) const { return account.bytes < per_connection_ && total_ < total_cap_; }
    // Under the lock; wakes every waiter that may have room now.
    void release(const std::string& route_id, size_t bytes);

    const size_t per_connection_;
    const size_t total_cap_;
    mutable std::mutex mutex_;
    size_t total_ = 0;
    size_t waiters_ = 0;  // accounts whose connection waits for room
    std::map<std::string, Account> accounts_;
    std::deque<std::pair<std::string, size_t>> queued_;
};

}  // namespace pellory_host::document_api::backlog
