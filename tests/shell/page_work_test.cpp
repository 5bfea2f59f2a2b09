#include "shell/page_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace shell {
namespace {

using namespace std::chrono_literals;

constexpr size_t kBound = PageWork::kMaxPendingCost;

// A reader's wait for room on a thread of its own. Whether it has returned is asked with a hang
// guard for what must come, and with a short look for what must not (a correct wait never returns
// early, so a slow machine only makes that look weaker, never wrong). A wait still going when the
// test is done with it is ended by stopping the work, so that a failed test does not hang.
struct Reader {
    Reader(PageWork& work, const std::atomic<bool>& give_up)
        : work(work), done(std::async(std::launch::async, [&work, &give_up] { work.wait_for_room(give_up); })) {}
    ~Reader() {
        if (done.wait_for(0s) != std::future_status::ready) work.stop();
    }
    bool returned() { return done.wait_for(10s) == std::future_status::ready; }
    bool still_waits() { return done.wait_for(100ms) == std::future_status::timeout; }
    PageWork& work;
    std::future<void> done;
};

TEST(PageWork, AReaderWaitsOnlyAtTheBoundAndGoesOnOnceLessThanHalfOfItIsLeft) {
    PageWork work;
    std::atomic<bool> give_up{false};
    // Below the bound nobody waits; one piece of any cost is taken when nothing is pending.
    std::vector<std::shared_ptr<const PageWork::Pending>> held{work.hold(kBound - 1)};
    EXPECT_TRUE(Reader(work, give_up).returned());
    held.clear();
    held.push_back(work.hold(3 * kBound));
    held.clear();
    EXPECT_TRUE(Reader(work, give_up).returned());

    // At the bound a reader waits; work done down to half does not let it go on (whatever wakes
    // it), work done below half does.
    held.push_back(work.hold(kBound / 2 - 1));
    held.push_back(work.hold(1));
    held.push_back(work.hold(kBound / 2));
    Reader reader(work, give_up);
    EXPECT_TRUE(reader.still_waits());
    held.pop_back();
    work.wake();
    EXPECT_TRUE(reader.still_waits()) << "went on with half pending";
    held.pop_back();
    EXPECT_TRUE(reader.returned());
    EXPECT_FALSE(held.front()->skipped());
}

TEST(PageWork, AWaitEndsWhenTheReaderGivesUpOrTheApplicationExitsAndExitSkipsPendingWorkAndQueuesNoMore) {
    PageWork work;
    std::atomic<bool> give_up{false};
    auto pending = work.hold(kBound);
    {
        Reader reader(work, give_up);
        EXPECT_TRUE(reader.still_waits());
        give_up = true;
        work.wake();
        EXPECT_TRUE(reader.returned());
    }
    give_up = false;
    Reader reader(work, give_up);
    EXPECT_TRUE(reader.still_waits());
    EXPECT_FALSE(pending->skipped());
    work.stop();
    EXPECT_TRUE(reader.returned());
    EXPECT_TRUE(pending->skipped());
    // Nothing more is queued after the exit: a page that floods calls would otherwise refill the
    // main thread's queue as fast as it drains and keep it from ever reaching the exit request.
    EXPECT_EQ(work.hold(1), nullptr);
    EXPECT_TRUE(Reader(work, give_up).returned());  // and nobody waits any more
}

}  // namespace
}  // namespace shell
