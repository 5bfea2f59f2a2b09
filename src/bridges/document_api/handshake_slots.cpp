#include "bridges/document_api/handshake_slots.h"

#include <algorithm>

namespace pellory_host::document_api::handshake_slots {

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

std::shared_ptr<HandshakeSlots> HandshakeSlots::create(size_t max_waiting) {
    return std::shared_ptr<HandshakeSlots>(new HandshakeSlots(max_waiting));
}

std::shared_ptr<Slot> HandshakeSlots::take() {
    std::shared_ptr<Slot> slot(new Slot(weak_from_this()));
    std::shared_ptr<Slot> oldest;  // released outside the lock: its end takes the lock
    {
        std::lock_guard lock(mutex_);
        forget_released();
        slots_.push_back(slot);
        while (slots_.size() > max_ && !oldest) {
            oldest = slots_.front().lock();
            slots_.pop_front();
        }
    }
    if (oldest) oldest->close();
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
