#include "bridges/document_api/handshake_slots.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "support/give_back_memory.h"

namespace pellory_host::document_api::handshake_slots {

Slot::Slot(std::weak_ptr<HandshakeSlots> owner, std::function<bool()> has_unread, Clock::time_point now)
    : owner_(std::move(owner)),
      taken_at_(now),
      has_unread_(std::move(has_unread)),
      last_progress_(now.time_since_epoch().count()) {}

Slot::~Slot() {
    auto owner = owner_.lock();
    if (!owner) return;
    bool crowd_gone = false;
    {
        std::lock_guard lock(owner->mutex_);
        if (releasing_) --owner->releasing_;
        crowd_gone = owner->forget_released();
    }
    if (crowd_gone) support::give_back_memory();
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

bool Slot::close() {
    std::function<void()> close;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || settled_) return false;
        closed_ = true;
        close = std::move(close_);
    }
    // Counted before the connection hears of it: it drops the slot only after that.
    if (auto owner = owner_.lock()) {
        std::lock_guard lock(owner->mutex_);
        ++owner->releasing_;
        releasing_ = true;
    }
    if (close) close();
    return true;
}

void Slot::progressed() {
    if (auto owner = owner_.lock()) last_progress_ = owner->now_().time_since_epoch().count();
}

bool Slot::settle() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    settled_ = true;
    close_ = nullptr;
    return true;
}

bool Slot::settled() {
    std::lock_guard lock(mutex_);
    return closed_ || settled_;
}

bool Slot::quiet(Clock::time_point now, Clock::duration grace) const {
    if (now - Clock::time_point(Clock::duration(last_progress_.load())) < grace) return false;
    return !has_unread_ || !has_unread_();
}

std::shared_ptr<HandshakeSlots> HandshakeSlots::create(size_t max_waiting, Clock::duration grace, Now now) {
    return std::shared_ptr<HandshakeSlots>(new HandshakeSlots(max_waiting, grace, std::move(now)));
}

std::shared_ptr<Slot> HandshakeSlots::take(std::function<bool()> has_unread) {
    const auto now = now_();
    std::shared_ptr<Slot> slot(new Slot(weak_from_this(), std::move(has_unread), now));
    // Held until the lock is let go: a slot's end takes the lock.
    std::vector<std::shared_ptr<Slot>> spared;
    std::vector<std::shared_ptr<Slot>> crowded_out;
    {
        std::lock_guard lock(mutex_);
        forget_released();
        slots_.push_back(slot);
        if (slots_.size() > max_) crowded_ = true;
        // While the oldest slot is within its grace time, so is every other (taken and moved on
        // later): none can go, and a burst of connections looks at none of them.
        auto oldest = slots_.front().lock();
        const bool all_young = oldest && now - oldest->taken_at_ < grace_;
        if (oldest) spared.push_back(std::move(oldest));  // released outside the lock, as the others
        // The new slot, last, is never the one to go.
        for (auto it = slots_.begin(); !all_young && slots_.size() > max_ && std::next(it) != slots_.end();) {
            auto waiting = it->lock();
            if (waiting && !waiting->quiet(now, grace_)) {
                spared.push_back(std::move(waiting));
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

bool HandshakeSlots::crowd_out_oldest() {
    const auto now = now_();
    std::shared_ptr<Slot> chosen;
    std::vector<std::shared_ptr<Slot>> looked_at;  // released outside the lock
    {
        std::lock_guard lock(mutex_);
        forget_released();
        if (releasing_ > 0) return true;
        std::shared_ptr<Slot> oldest_idle;
        for (const auto& weak : slots_) {
            auto waiting = weak.lock();
            if (!waiting || waiting->settled()) continue;
            looked_at.push_back(waiting);
            if (waiting->quiet(now, grace_)) {
                chosen = std::move(waiting);
                break;
            }
            if (!oldest_idle && !waiting->busy()) oldest_idle = std::move(waiting);
        }
        if (!chosen) chosen = std::move(oldest_idle);
    }
    if (!chosen) return false;
    // One that settled meanwhile stays, and another is looked for.
    return chosen->close() || crowd_out_oldest();
}

size_t HandshakeSlots::waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const auto& slot) { return !slot.expired(); }));
}

bool HandshakeSlots::forget_released() {
    std::erase_if(slots_, [](const auto& slot) { return slot.expired(); });
    if (!slots_.empty() || !crowded_) return false;
    crowded_ = false;
    return true;
}

}  // namespace pellory_host::document_api::handshake_slots
