#pragma once
// The connections that are still in their handshake (TLS, then the first frame), oldest first.
// At most a fixed number wait at once: taking a slot past it closes the oldest connections that
// have had time to send and did not, so idle connections cannot keep a real client waiting for
// the whole time limit. A connection is spared while it is young (within the grace time of its
// acceptance or of its last progress: TLS completed, any byte of its first frame read) and while
// bytes it sent wait unread in its socket; when every waiting connection is spared, none is
// closed, and the next slot taken tries again. A connection whose first frame has passed its
// check, or that ends by itself, settles its slot: from then on no crowding closes it, and it
// gives its slot back by dropping it. One that crowding closed drops its slot once its socket is
// closed. When more than the limit waited and the last of them gives its slot back, the memory
// that crowd held goes back to the system.
//
// When the process has no descriptor left for a new connection, the oldest waiting connection is
// crowded out whatever the limit, so that a client with the nonce can still get in; while a
// connection closed by crowding has not yet dropped its slot, its descriptor is on its way back,
// and no other is closed for it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pellory_host::document_api::handshake_slots {

inline constexpr size_t kMaxWaiting = 64;
inline constexpr std::chrono::milliseconds kGrace = std::chrono::seconds(5);

using Clock = std::chrono::steady_clock;
// Where the slots read the time: the steady clock, or a test's.
using Now = std::function<Clock::time_point()>;

class HandshakeSlots;

class Slot {
public:
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    // What closes the connection at its current stage; run at once when it was already closed.
    void on_close(std::function<void()> close);
    // The connection's handshake moved on: it is spared for another grace time.
    void progressed();
    // The connection's first frame has passed its check, or it ends by itself: no crowding closes
    // it from now on. False when crowding closed it first; the connection then ends as closed.
    bool settle();

private:
    friend class HandshakeSlots;
    Slot(std::weak_ptr<HandshakeSlots> owner, std::function<bool()> has_unread, Clock::time_point now);
    // Closes the connection, once, unless it has settled; true when this call closed it.
    bool close();
    // Whether the connection has had time to send and did not.
    bool quiet(Clock::time_point now, Clock::duration grace) const;
    // Whether bytes from the client wait unread.
    bool busy() const { return has_unread_ && has_unread_(); }
    // Whether crowding can no longer close it: closed already, or settled.
    bool settled();

    std::weak_ptr<HandshakeSlots> owner_;
    const Clock::time_point taken_at_;
    // Whether bytes from the client wait unread; absent: never.
    std::function<bool()> has_unread_;
    std::atomic<Clock::rep> last_progress_;
    std::mutex mutex_;
    bool closed_ = false;
    bool settled_ = false;
    std::function<void()> close_;
    bool releasing_ = false;  // closed by crowding: counted among the descriptors on their way back
};

class HandshakeSlots : public std::enable_shared_from_this<HandshakeSlots> {
public:
    static std::shared_ptr<HandshakeSlots> create(size_t max_waiting = kMaxWaiting, Clock::duration grace = kGrace,
                                                  Now now = Clock::now);
    // A slot for a newly accepted connection; over the limit, closes the oldest quiet ones.
    // `has_unread` tells whether the connection's client has sent bytes not read yet.
    std::shared_ptr<Slot> take(std::function<bool()> has_unread = {});
    // Out of descriptors: unless a connection that crowding closed has still to give its
    // descriptor back, closes the oldest waiting connection that is quiet or, when none is, the
    // oldest whose client's bytes are not waiting unread (one that is sending is never closed this
    // way). True when a descriptor is on its way back, closed now or before; false when none
    // could be closed.
    bool crowd_out_oldest();
    size_t waiting() const;

private:
    friend class Slot;
    HandshakeSlots(size_t max_waiting, Clock::duration grace, Now now)
        : max_(max_waiting), grace_(grace), now_(std::move(now)) {}
    // Under the lock: forgets the slots that are gone; true when that ended a crowd.
    bool forget_released();

    const size_t max_;
    const Clock::duration grace_;
    const Now now_;
    mutable std::mutex mutex_;
    std::deque<std::weak_ptr<Slot>> slots_;
    bool crowded_ = false;  // more than the limit waited since the slots were last all free
    size_t releasing_ = 0;  // connections closed by crowding that have not dropped their slots yet
};

}  // namespace pellory_host::document_api::handshake_slots
