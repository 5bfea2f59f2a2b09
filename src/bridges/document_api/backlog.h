#pragma once
// What the texts that clients have sent and the page has not taken yet cost in memory, per
// connection and in total: not only their bytes but what each costs while it waits
// (support/queued_cost.h), so that a flood of tiny frames is held to the caps as large ones are.
// A frame's cost, from its announced size, is reserved before its body is read, and a connection
// whose frame would take either count past its cap stops reading from its client until the page
// has taken enough: nothing is dropped, the client is only slowed down, and what is held never
// passes the caps (but for one frame when nothing else is held).
//
// Small frames (a handshake, most messages) never wait on large ones: the last part of the
// total is theirs alone, so clients holding large frames, even stalled mid-body, cannot keep a
// handshake or a small message from being read.
//
// A connection reserves a frame's cost before reading its body and passes the frame on, or
// gives the reservation back when it does not; the listener then either forwards the text to
// the page's queue (noted in order) or drops it; the page's side reports each text it takes from
// that queue, which releases the oldest forwarded one. A connection closed while it waits for
// room stops its account: the wait ends at once, reserving nothing.

#include <algorithm>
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

#include "support/queued_cost.h"

namespace pellory_host::document_api::backlog {

inline constexpr size_t kMaxPerConnection = 128 * 1024 * 1024;
inline constexpr size_t kMaxTotal = 512 * 1024 * 1024;
// Frames up to this size are small; of the total, this much is kept for them alone.
inline constexpr size_t kSmallFrame = 64 * 1024;
inline constexpr size_t kSmallFramesRoom = 32 * 1024 * 1024;

class Backlog {
public:
    Backlog(size_t per_connection = kMaxPerConnection, size_t total = kMaxTotal,
            size_t small_frames_room = kSmallFramesRoom)
        : per_connection_(per_connection), total_cap_(total), large_cap_(total - std::min(total, small_frames_room)) {}

    // Connection side, on the connection's executor.
    void open(const std::string& route_id, const asio::any_io_executor& executor);
    void close(const std::string& route_id);
    // Completes once a frame of `bytes` fits, by its cost, under the connection's cap and the
    // total's, and counts it. False, counting nothing, when the wait was cancelled or the account
    // stopped. Every call below takes a frame's size in bytes and counts the frame's cost.
    asio::awaitable<bool> reserve(const std::string& route_id, size_t bytes);
    // The connection is closing: its wait for room ends, and so does any later one.
    void stop(const std::string& route_id);
    // Gives back a reservation whose frame was not passed on.
    void unreserve(const std::string& route_id, size_t bytes);

    // Listener side, in the order of the page's queue.
    void forwarded(const std::string& route_id, size_t bytes);
    void dropped(const std::string& route_id, size_t bytes);
    // Page side: one text taken from the queue.
    void taken();

    // What the frames held cost, in total and for one connection.
    size_t total() const;
    size_t waiting(const std::string& route_id) const;

    // What a frame of `bytes` costs while it waits for the page.
    static size_t cost_of(size_t bytes) { return support::queued_cost(bytes); }

private:
    struct Account {
        size_t cost = 0;
        asio::any_io_executor executor;
        std::shared_ptr<asio::steady_timer> wake;  // set while the connection waits
        size_t wanted = 0;                         // the size of the frame it waits to reserve
        bool stopped = false;
    };
    // Whether a frame of `bytes` fits; a frame always fits where nothing is held.
    bool has_room(const Account& account, size_t bytes) const {
        const size_t cap = bytes <= kSmallFrame ? total_cap_ : large_cap_;
        const size_t cost = cost_of(bytes);
        return (account.cost == 0 || cost <= per_connection_ - std::min(per_connection_, account.cost)) &&
               (total_ == 0 || cost <= cap - std::min(cap, total_));
    }
    // Under the lock: ends the account's wait, if it waits.
    void end_wait(Account& account);
    // Under the lock; wakes every waiter that may have room now.
    void release(const std::string& route_id, size_t cost);

    const size_t per_connection_;
    const size_t total_cap_;
    const size_t large_cap_;  // what large frames may hold together
    mutable std::mutex mutex_;
    size_t total_ = 0;
    size_t waiters_ = 0;  // accounts whose connection waits for room
    std::map<std::string, Account> accounts_;
    std::deque<std::pair<std::string, size_t>> queued_;  // route id and cost, in the page's order
};

}  // namespace pellory_host::document_api::backlog
