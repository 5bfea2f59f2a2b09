#pragma once
// The connections that are still in their handshake (TLS, then the first frame), oldest first.
// At most a fixed number wait at once: taking a slot past it closes the oldest waiting
// connection, so idle connections cannot keep a real client waiting for the whole time limit.
// A connection gives its slot back by dropping it once its first frame has passed, or when it ends.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pellory_host::document_api::handshake_slots {

inline constexpr size_t kMaxWaiting = 64;

class HandshakeSlots;

class Slot {
public:
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    // What closes the connection at its current stage; run at once when it was already closed.
    void on_close(std::function<void()> close);
    // Closes the connection (once).
    void close();

private:
    friend class HandshakeSlots;
    explicit Slot(std::weak_ptr<HandshakeSlots> owner) : owner_(std::move(owner)) {}
    std::weak_ptr<HandshakeSlots> owner_;
    std::mutex mutex_;
    bool closed_ = false;
    std::function<void()> close_;
};

class HandshakeSlots : public std::enable_shared_from_this<HandshakeSlots> {
public:
    static std::shared_ptr<HandshakeSlots> create(size_t max_waiting = kMaxWaiting);
    // A slot for a newly accepted connection; closes the oldest waiting one when over the limit.
    std::shared_ptr<Slot> take();
    size_t waiting() const;

private:
    friend class Slot;
    explicit HandshakeSlots(size_t max_waiting) : max_(max_waiting) {}
    // Under the lock: forgets the slots that are gone.
    void forget_released();

    const size_t max_;
    mutable std::mutex mutex_;
    std::deque<std::weak_ptr<Slot>> slots_;
};

}  // namespace pellory_host::document_api::handshake_slots
