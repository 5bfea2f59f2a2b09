#include "bridges/document_api/handshake_slots.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace pellory_host::document_api::handshake_slots {

Slot::Slot(std::weak_ptr<HandshakeSlots> owner, std::function<bool()> has_unread)
    : owner_(std::move(owner)),
      has_unread_(std::move(has_unread)),
      last_progress_(Clock::now().time_since_epoch().count()) {}

Slot::~Slot() {
    if (auto owner = owner_.lock()) {
        std::lock_guard lock(owner->mutex_);
        owner->forget_released();
    }
}

void Slot::on_close(std::function<void()> close) {
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            close_ = std::move(close);
            return;
        }
    }
    if (close) close();
}

void Slot::close() {
    std::function<void()> close;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        close = std::move(close_);
    }
    if (close) close();
}

void Slot::progressed() { last_progress_ = Clock::now().time_since_epoch().count(); }

bool Slot::quiet(Clock::time_point now, Clock::duration grace) const {
    if (now - Clock::time_point(Clock::duration(last_progress_.load())) < grace) return false;
    return !has_unread_ || !has_unread_();
}

std::shared_ptr<HandshakeSlots> HandshakeSlots::create(size_t max_waiting, Clock::duration grace) {
    return std::shared_ptr<HandshakeSlots>(new HandshakeSlots(max_waiting, grace));
}

std::shared_ptr<Slot> HandshakeSlots::take(std::function<bool()> has_unread) {
    std::shared_ptr<Slot> slot(new Slot(weak_from_this(), std::move(has_unread)));
    // Released outside the lock, as a slot's end takes it.
    std::vector<std::shared_ptr<Slot>> looked_at;
    std::vector<std::shared_ptr<Slot>> crowded_out;
    {
        std::lock_guard lock(mutex_);
        forget_released();
        slots_.push_back(slot);
        const auto now = Clock::now();
        // The new slot, last, is never the one to go.
        for (auto it = slots_.begin(); slots_.size() > max_ && std::next(it) != slots_.end();) {
            auto waiting = it->lock();
            if (waiting && !waiting->quiet(now, grace_)) {
                looked_at.push_back(std::move(waiting));
                ++it;
                continue;
            }
            if (waiting) crowded_out.push_back(std::move(waiting));
            it = slots_.erase(it);
        }
    }
    for (auto& waiting : crowded_out) waiting->close();
    return slot;
}

size_t HandshakeSlots::waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const auto& slot) { return !slot.expired(); }));
}

void HandshakeSlots::forget_released() {
    std::erase_if(slots_, [](const auto& slot) { return slot.expired(); });
}

}  // namespace pellory_host::document_api::handshake_slots
