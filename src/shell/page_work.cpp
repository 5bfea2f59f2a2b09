#include "shell/page_work.h"

namespace shell {

struct PageWork::Pending::State {
    mutable std::mutex mutex;
    mutable std::condition_variable room;
    size_t pending = 0;
    bool stopped = false;
};

PageWork::Pending::~Pending() {
    {
        std::lock_guard lock(state_->mutex);
        state_->pending -= cost_;
    }
    state_->room.notify_all();
}

bool PageWork::Pending::skipped() const {
    std::lock_guard lock(state_->mutex);
    return state_->stopped;
}

PageWork::PageWork() : state_(std::make_shared<Pending::State>()) {}

std::shared_ptr<const PageWork::Pending> PageWork::hold(size_t cost) {
    {
        std::lock_guard lock(state_->mutex);
        state_->pending += cost;
    }
    return std::shared_ptr<const Pending>(new Pending(state_, cost));
}

void PageWork::wait_for_room(const std::atomic<bool>& give_up) const {
    std::unique_lock lock(state_->mutex);
    state_->room.wait(lock, [&] { return state_->pending < kMaxPendingCost || state_->stopped || give_up; });
}

void PageWork::wake() const {
    { std::lock_guard lock(state_->mutex); }
    state_->room.notify_all();
}

void PageWork::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopped = true;
    }
    state_->room.notify_all();
}

}  // namespace shell
