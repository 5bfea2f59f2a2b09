#include "bridges/document_api/outbox.h"

#include <algorithm>

namespace pellory_host::document_api::outbox {

bool Outbox::add(size_t bytes, size_t bound) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (bytes_ > 0 && bytes > bound - std::min(bound, bytes_)) return false;
    bytes_ += bytes;
    *total_ += bytes;
    return true;
}

void Outbox::taken(size_t bytes) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    bytes = std::min(bytes, bytes_);
    bytes_ -= bytes;
    *total_ -= bytes;
}

void Outbox::on_cut(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    on_cut_ = std::move(action);
}

void Outbox::release_all() {
    closed_ = true;
    *total_ -= bytes_;
    bytes_ = 0;
}

void Outbox::cut() {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        release_all();
        action = std::move(on_cut_);
    }
    if (action) action();
}

void Outbox::close() {
    std::function<void()> action;
    std::lock_guard lock(mutex_);
    release_all();
    action.swap(on_cut_);  // released after the lock: it may hold the connection's state
}

size_t Outbox::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace pellory_host::document_api::outbox
