/*
 * Runs registered callbacks once when a shared state is cancelled. Registering and cancelling take
 * the same mutex, so a callback is either stored before cancellation or run at once by on_cancel.
 */
#include "app/monitoring/cancellation_token.h"

namespace pellory_host::monitoring {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    std::map<unsigned long, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        callbacks.swap(state_->callbacks);
    }
    // Callbacks run without the lock, in order of registration, so they may use the token or drop
    // a registration without deadlock.
    for (auto& [id, callback] : callbacks) callback();
}

bool CancellationToken::is_cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

CancellationToken::Registration CancellationToken::on_cancel(std::function<void()> callback) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            auto id = state_->next_id++;
            state_->callbacks.emplace(id, std::move(callback));
            return Registration(state_, id);
        }
    }
    callback();
    return Registration();
}

CancellationToken::Registration::Registration(Registration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
    // Id 0 marks an empty registration, so the moved-from object's destructor leaves the callback
    // in place.
    other.id_ = 0;
}

CancellationToken::Registration::~Registration() {
    if (id_ == 0) return;
    if (auto state = state_.lock()) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(id_);
    }
}

}  // namespace pellory_host::monitoring
