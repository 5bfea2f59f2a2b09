#include "shell/page_work.h"

namespace shell {

namespace {

// A waiting reader goes on once the pending work has come down below this: it then reads a batch of
// lines before it waits again, rather than one line per piece of work done.
constexpr size_t kResumeBelow = PageWork::kMaxPendingCost / 2;

}  // namespace

struct PageWork::Pending::State {
    mutable std::mutex mutex;
    mutable std::condition_variable room;
    size_t pending = 0;
    int waiting = 0;  // readers waiting for room
    bool stopped = false;
};

PageWork::Pending::~Pending() {
    bool wake = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->pending -= cost_;
        wake = state_->waiting > 0 && state_->pending < kResumeBelow;
    }
    if (wake) state_->room.notify_all();
}

bool PageWork::Pending::skipped() const {
    std::lock_guard lock(state_->mutex);
    return state_->stopped;
}

PageWork::PageWork() : state_(std::make_shared<Pending::State>()) {}

std::shared_ptr<const PageWork::Pending> PageWork::hold(size_t cost) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopped) return nullptr;
        state_->pending += cost;
    }
    return std::shared_ptr<const Pending>(new Pending(state_, cost));
}

void PageWork::wait_for_room(const std::atomic<bool>& give_up) const {
    std::unique_lock lock(state_->mutex);
    if (state_->pending < kMaxPendingCost) return;
    ++state_->waiting;
    state_->room.wait(lock, [&] { return state_->pending < kResumeBelow || state_->stopped || give_up; });
    --state_->waiting;
}

void PageWork::wake() const {
    // The caller set give_up without the lock. Taking the lock once orders this notify after a
    // waiter that already looked at give_up has gone to sleep, so the notify cannot fall between
    // its look and its sleep and be lost.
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
