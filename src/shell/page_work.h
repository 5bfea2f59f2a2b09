#pragma once
// The pages' work waiting for the main thread (their calls, and their events that pages or
// the host's main-thread listeners hear), counted by what it costs. A page whose lines come
// faster than the main thread takes them is slowed, never refused: the thread that reads its
// lines waits while too much is pending, so the page's own writes wait in turn, and its calls
// are read, run and answered in order. Once the application exits nobody waits, and work still
// queued is skipped, so the exit request does not wait behind it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace shell {

class PageWork {
public:
    // What pending work may cost before the pages' readers wait; one piece of work of any cost
    // is taken when nothing is pending.
    static constexpr size_t kMaxPendingCost = 32 * 1024 * 1024;

    // What a line's work costs while it waits: the line's parsed form and the work around it.
    static size_t cost_of(size_t line_bytes) { return 4 * line_bytes + 2048; }

    // One piece of queued work, counted until it goes (run or not).
    class Pending {
    public:
        ~Pending();
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        // Whether the application exits: the work is skipped.
        bool skipped() const;

    private:
        friend class PageWork;
        struct State;
        Pending(std::shared_ptr<State> state, size_t cost) : state_(std::move(state)), cost_(cost) {}
        std::shared_ptr<State> state_;
        size_t cost_;
    };

    PageWork();
    // Counts a piece of work until it goes. Null once the application exits: nothing more is queued
    // for the main thread, so a page that floods it cannot keep the exit request from being reached.
    std::shared_ptr<const Pending> hold(size_t cost);
    // When the pending work costs kMaxPendingCost or more, waits until it has come down below half
    // of that, the application exits or `give_up` is set (set it, then call wake()).
    void wait_for_room(const std::atomic<bool>& give_up) const;
    void wake() const;
    // The application exits: nobody waits any more, and pending work is skipped.
    void stop();

private:
    std::shared_ptr<Pending::State> state_;
};

}  // namespace shell
