// The main-thread dispatch helpers: inline-or-wait steps run before the call returns, deferred
// steps in submission order in a later turn of the main run loop, keeping their objects alive.

#include "windowing/util/async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/macos/testing/testing.h"
#include "windowing/testing.h"

namespace {

namespace util = kesh::platform_impl::platform::util;

struct FakeView {};

struct FakeWindow {
    int64_t level = 0;
    bool ignores_mouse = false;
    uint64_t style_mask = 0;
    FakeView* first_responder = nullptr;
    bool key = false;
    bool closed = false;
    std::thread::id touched_on;

    void setLevel(int64_t l) { level = l; }
    void setIgnoresMouseEvents(bool flag) { ignores_mouse = flag; }
    void setStyleMask(uint64_t m) { style_mask = m; }
    void makeFirstResponder(const std::shared_ptr<FakeView>& v) { first_responder = v.get(); }
    void makeKeyAndOrderFront(std::nullptr_t) {
        key = true;
        touched_on = std::this_thread::get_id();
    }
    void close() { closed = true; }
};

class DispatchHelpers : public ::testing::Test {
protected:
    void SetUp() override { kesh::testing::reset(); }
};

TEST_F(DispatchHelpers, DeferredStepsApplyInCallOrderAfterTheMainQueueRuns) {
    auto window = std::make_shared<FakeWindow>();
    util::set_ignore_mouse_events(window, true);
    util::set_level_async(window, 5);
    util::set_level_async(window, 0);
    EXPECT_FALSE(window->ignores_mouse);  // not yet, even on the main thread
    macos::testing::drain_main_queue();
    EXPECT_TRUE(window->ignores_mouse);
    EXPECT_EQ(window->level, 0);
}

TEST_F(DispatchHelpers, ADeferredStepKeepsItsWindowAliveAfterTheCallerDropsIt) {
    std::weak_ptr<FakeWindow> weak;
    {
        auto window = std::make_shared<FakeWindow>();
        weak = window;
        util::set_level_async(window, 5);
    }
    ASSERT_FALSE(weak.expired());
    macos::testing::drain_main_queue();
    EXPECT_TRUE(weak.expired());
}

TEST_F(DispatchHelpers, MaximizeDoesNothingOnceTheSharedStateIsGone) {
    auto window = std::make_shared<FakeWindow>();
    int ran = 0;
    auto shared = std::make_shared<int>(1);
    auto step = [&](const std::shared_ptr<FakeWindow>&, bool, bool, int&) { ++ran; };
    util::set_maximized_async(window, false, true, std::weak_ptr<int>(shared), step);
    shared.reset();
    macos::testing::drain_main_queue();
    EXPECT_EQ(ran, 0);
}

TEST_F(DispatchHelpers, InlineStepsRunBeforeTheCallReturnsAndOvertakeDeferredOnes) {
    auto window = std::make_shared<FakeWindow>();
    auto view = std::make_shared<FakeView>();
    util::set_ignore_mouse_events(window, true);
    util::set_style_mask_sync(window, view, 0x8);
    EXPECT_EQ(window->style_mask, 0x8u);
    EXPECT_EQ(window->first_responder, view.get());
    EXPECT_FALSE(window->ignores_mouse);
}

TEST_F(DispatchHelpers, FromAnotherThreadAnInlineStepWaitsForTheMainThread) {
    auto window = std::make_shared<FakeWindow>();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        util::set_focus(window);
        returned = true;
    });
    while (!returned) macos::testing::run_main_loop_turn();
    worker.join();
    EXPECT_TRUE(window->key);
    EXPECT_EQ(window->touched_on, std::this_thread::get_id());
    EXPECT_TRUE(macos::NSApplication::sharedApplication()->isActive());
}

TEST_F(DispatchHelpers, CloseSyncClosesAndReleasesTheWindow) {
    struct Closable {
        bool* closed;
        void close() { *closed = true; }
    };
    bool closed = false;
    auto window = std::make_shared<Closable>(Closable{&closed});
    std::weak_ptr<Closable> weak = window;
    util::close_sync(std::move(window));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
