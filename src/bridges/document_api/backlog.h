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
//
// A first frame (the one that must carry the nonce) reserves nothing up front: its bytes are
// counted as they arrive, apart, under a small cap of their own, and only once the frame has
// passed the nonce check does it reserve its size like any frame. Connections that announce
// large first frames and send little hold only what they sent, and together never more than
// that small cap, so they cannot take the room that clients which passed the handshake use.

#include <algorithm>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <deque>
#include <functional>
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
// What first frames not yet checked may hold together: 128 of the largest, tens of thousands of
// the handshakes real clients send.
inline constexpr size_t kFirstFramesRoom = 8 * 1024 * 1024;
// How much of the texts of connections that have ended is taken before on_let_go is told.
inline constexpr size_t kLetGoReport = 256 * 1024;

class Backlog {
public:
    Backlog(size_t per_connection = kMaxPerConnection, size_t total = kMaxTotal,
            size_t small_frames_room = kSmallFramesRoom, size_t first_frames_room = kFirstFramesRoom)
        : per_connection_(per_connection),
          total_cap_(total),
          large_cap_(total - std::min(total, small_frames_room)),
          first_frames_cap_(first_frames_room) {}

    // Connection side, on the connection's executor.
    void open(const std::string& route_id, const asio::any_io_executor& executor);
    void close(const std::string& route_id);
    // Completes once a frame of `bytes` fits, by its cost, under the connection's cap and the
    // total's, and counts it. False, counting nothing, when the wait was cancelled or the account
    // stopped. `waiting`, if given, is told once when the connection has to wait. Every call below
    // but the first frame's takes a frame's size in bytes and counts the frame's cost.
    asio::awaitable<bool> reserve(const std::string& route_id, size_t bytes, std::function<void()> waiting = {});
    // The connection is closing: its wait for room ends, and so does any later one.
    void stop(const std::string& route_id);
    // Gives back a reservation whose frame was not passed on.
    void unreserve(const std::string& route_id, size_t bytes);
    // As reserve and unreserve, for bytes of a first frame that have arrived, before its check.
    asio::awaitable<bool> reserve_first_frame(const std::string& route_id, size_t bytes,
                                              std::function<void()> waiting = {});
    void unreserve_first_frame(const std::string& route_id, size_t bytes);

    // Listener side, in the order of the page's queue.
    void forwarded(const std::string& route_id, size_t bytes);
    void dropped(const std::string& route_id, size_t bytes);
    // Page side: one text taken from the queue.
    void taken();
    // Told, on the thread that takes them, each time the texts taken of connections that had
    // ended come to kLetGoReport bytes more: memory their clients no longer hold.
    void on_let_go(std::function<void(size_t)> told);

    // What the frames held cost, in total and for one connection.
    size_t total() const;
    size_t waiting(const std::string& route_id) const;
    size_t first_frames() const;

    // What a frame of `bytes` costs while it waits for the page.
    static size_t cost_of(size_t bytes) { return support::queued_cost(bytes); }

private:
    enum class Room { Frames, FirstFrames };
    struct Account {
        size_t cost = 0;
        asio::any_io_executor executor;
        std::shared_ptr<asio::steady_timer> wake;  // set while the connection waits
        size_t wanted = 0;                         // what it waits to reserve
        Room wanted_from = Room::Frames;
        bool stopped = false;
    };
    // Whether `bytes` more fit; a frame always fits where nothing is held.
    bool has_room(const Account& account, size_t bytes, Room room) const {
        if (room == Room::FirstFrames)
            return first_frames_ == 0 || bytes <= first_frames_cap_ - std::min(first_frames_cap_, first_frames_);
        const size_t cap = bytes <= kSmallFrame ? total_cap_ : large_cap_;
        const size_t cost = cost_of(bytes);
        return (account.cost == 0 || cost <= per_connection_ - std::min(per_connection_, account.cost)) &&
               (total_ == 0 || cost <= cap - std::min(cap, total_));
    }
    asio::awaitable<bool> reserve_in(Room room, const std::string& route_id, size_t bytes,
                                     std::function<void()> waiting);
    // Under the lock: wakes every waiter that may have room now.
    void wake_waiters();
    // Under the lock: ends the account's wait, if it waits.
    void end_wait(Account& account);
    // Under the lock: gives the cost back and wakes the waiters.
    void release(const std::string& route_id, size_t cost);

    const size_t per_connection_;
    const size_t total_cap_;
    const size_t large_cap_;  // what large frames may hold together
    const size_t first_frames_cap_;
    mutable std::mutex mutex_;
    size_t total_ = 0;
    size_t first_frames_ = 0;
    size_t waiters_ = 0;  // accounts whose connection waits for room
    std::map<std::string, Account> accounts_;
    std::deque<std::pair<std::string, size_t>> queued_;  // route id and cost, in the page's order
    size_t let_go_ = 0;                                  // texts taken of connections that had ended, not yet told
    std::function<void(size_t)> on_let_go_;
};

}  // namespace pellory_host::document_api::backlog
