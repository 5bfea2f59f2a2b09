#include "bridges/document_api/backlog.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace pellory_host::document_api::backlog {

void Backlog::open(const std::string& route_id, const asio::any_io_executor& executor) {
    std::lock_guard lock(mutex_);
    accounts_[route_id].executor = executor;
}

void Backlog::close(const std::string& route_id) {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(route_id);
    if (it == accounts_.end()) return;
    if (it->second.wake) --waiters_;
    accounts_.erase(it);  // its queued texts still count in the total until taken
}

asio::awaitable<bool> Backlog::reserve(const std::string& route_id, size_t bytes, std::function<void()> waiting) {
    return reserve_in(Room::Frames, route_id, bytes, std::move(waiting));
}

asio::awaitable<bool> Backlog::reserve_first_frame(const std::string& route_id, size_t bytes,
                                                   std::function<void()> waiting) {
    return reserve_in(Room::FirstFrames, route_id, bytes, std::move(waiting));
}

void Backlog::unreserve_first_frame(const std::string& route_id, size_t bytes) {
    (void)route_id;
    std::lock_guard lock(mutex_);
    first_frames_ -= std::min(first_frames_, bytes);
    wake_waiters();
}

asio::awaitable<bool> Backlog::reserve_in(Room room, const std::string& route_id, size_t bytes,
                                          std::function<void()> waiting) {
    while (true) {
        std::shared_ptr<asio::steady_timer> wake;
        {
            std::lock_guard lock(mutex_);
            auto it = accounts_.find(route_id);
            if (it != accounts_.end() && it->second.stopped) co_return false;
            if (it == accounts_.end() || has_room(it->second, bytes, room)) {
                if (room == Room::FirstFrames) {
                    first_frames_ += bytes;
                } else {
                    total_ += cost_of(bytes);
                    if (it != accounts_.end()) it->second.cost += cost_of(bytes);
                }
                co_return true;
            }
            wake = std::make_shared<asio::steady_timer>(it->second.executor, asio::steady_timer::time_point::max());
            if (!it->second.wake) ++waiters_;
            it->second.wake = wake;
            it->second.wanted = bytes;
            it->second.wanted_from = room;
        }
        if (waiting) std::exchange(waiting, nullptr)();
        // Woken by a release or a stop (the timer is cancelled), or by the task's cancellation.
        auto [ec] = co_await wake->async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        (void)ec;
        auto cs = co_await asio::this_coro::cancellation_state;
        if (cs.cancelled() != asio::cancellation_type::none) co_return false;
    }
}

void Backlog::stop(const std::string& route_id) {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(route_id);
    if (it == accounts_.end()) return;
    it->second.stopped = true;
    end_wait(it->second);
}

void Backlog::unreserve(const std::string& route_id, size_t bytes) {
    std::lock_guard lock(mutex_);
    release(route_id, cost_of(bytes));
}

void Backlog::forwarded(const std::string& route_id, size_t bytes) {
    std::lock_guard lock(mutex_);
    queued_.emplace_back(route_id, cost_of(bytes));
}

void Backlog::dropped(const std::string& route_id, size_t bytes) {
    std::lock_guard lock(mutex_);
    release(route_id, cost_of(bytes));
}

void Backlog::taken() {
    std::function<void(size_t)> told;
    size_t let_go = 0;
    {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) return;
        auto [route_id, cost] = std::move(queued_.front());
        queued_.pop_front();
        if (accounts_.count(route_id) == 0) {
            let_go_ += cost;
            if (let_go_ >= kLetGoReport && on_let_go_) {
                told = on_let_go_;
                let_go = std::exchange(let_go_, 0);
            }
        }
        release(route_id, cost);
    }
    if (told) told(let_go);
}

void Backlog::on_let_go(std::function<void(size_t)> told) {
    std::lock_guard lock(mutex_);
    on_let_go_ = std::move(told);
}

void Backlog::release(const std::string& route_id, size_t cost) {
    total_ -= std::min(total_, cost);
    if (auto it = accounts_.find(route_id); it != accounts_.end()) it->second.cost -= std::min(it->second.cost, cost);
    wake_waiters();
}

void Backlog::wake_waiters() {
    // Every waiter may have room now (the totals are shared); each checks again. Without waiters
    // (the usual case) nothing is looked at.
    if (waiters_ == 0) return;
    for (auto& [id, account] : accounts_) {
        if (account.wake && has_room(account, account.wanted, account.wanted_from)) end_wait(account);
    }
}

void Backlog::end_wait(Account& account) {
    if (!account.wake) return;
    --waiters_;
    asio::post(account.executor, [wake = std::move(account.wake)] { wake->cancel(); });
}

size_t Backlog::total() const {
    std::lock_guard lock(mutex_);
    return total_;
}

size_t Backlog::first_frames() const {
    std::lock_guard lock(mutex_);
    return first_frames_;
}

size_t Backlog::waiting(const std::string& route_id) const {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(route_id);
    return it == accounts_.end() ? 0 : it->second.cost;
}

}  // namespace pellory_host::document_api::backlog
