#include "bridges/document_api/outbox.h"

#include <algorithm>

namespace pellory_host::document_api::outbox {

bool Outbox::add(size_t cost, size_t bound) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (cost_ > 0 && cost > bound - std::min(bound, cost_)) return false;
    cost_ += cost;
    *total_ += cost;
    return true;
}

void Outbox::taken(size_t cost) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    cost = std::min(cost, cost_);
    cost_ -= cost;
    *total_ -= cost;
}

void Outbox::on_cut(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    on_cut_ = std::move(action);
}

void Outbox::release_all() {
    closed_ = true;
    *total_ -= cost_;
    cost_ = 0;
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

size_t Outbox::cost() const {
    std::lock_guard lock(mutex_);
    return cost_;
}

}  // namespace pellory_host::document_api::outbox
