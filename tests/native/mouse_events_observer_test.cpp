#include "native/mouse_events_observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "native/testing.h"
#include "native_test_waiting.h"
#include "platform/macos/dispatch/dispatch.h"
#include "platform/macos/foundation/thread.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_desktop.h"

namespace {

using native::MouseEventsObserver;
using native::MouseEventsObserverTesting;

struct Seen {
    macos::NSEventType type;
    macos::NSPoint location;
    bool on_main;
};

// A block listener that records what it is given.
struct Recording {
    std::shared_ptr<std::vector<Seen>> seen = std::make_shared<std::vector<Seen>>();
    std::shared_ptr<native::BlockBasedMouseEventsObserverListener> listener =
        native::BlockBasedMouseEventsObserverListener::initWithBlock([seen = seen](const macos::NSEvent& e) {
            seen->push_back({e.type, e.locationInWindow, macos::NSThread::isMainThread()});
        });
};

class MouseEventsObserverTest : public ::testing::Test {
protected:
    void SetUp() override { macos::testing::reset_live(); }
    void TearDown() override {
        macos::testing::set_accessibility_trusted(true);
        macos::testing::reset_live();
    }
    static std::vector<bool> enable_calls(MouseEventsObserver& o) {
        EXPECT_TRUE(native_test::flush(MouseEventsObserverTesting::runLoop(o)));
        return macos::testing::tap_enable_calls(MouseEventsObserverTesting::tap(o)->eventTap());
    }
};

TEST_F(MouseEventsObserverTest, PointerEventsReachTheBlockOnTheMainThreadInTapOrder) {
    using namespace macos;
    auto observer = MouseEventsObserver::init();
    Recording r;
    // Posted before the listener exists, in the same main-thread turn: still delivered.
    macos::testing::post_pointer_event(kCGEventMouseMoved, {10, 20});
    observer->addListener(r.listener);
    macos::testing::post_pointer_event(kCGEventLeftMouseDown, {11, 21});
    macos::testing::post_pointer_event(kCGEventMouseMoved, {50, 50}, native::vlEventMagicNumber);  // the product's own
    macos::testing::post_pointer_event(kCGEventLeftMouseDragged, {12, 22});
    macos::testing::post_pointer_event(kCGEventRightMouseDown, {0, 0});  // not in the mask
    macos::testing::post_pointer_event(kCGEventLeftMouseDown, {60, 60}, native::vlEventMagicNumber);
    macos::testing::post_pointer_event(kCGEventLeftMouseUp, {13, 23}, 1);  // another marker value passes
    macos::testing::post_pointer_event(kCGEventMouseMoved, {14, 24}, -1);

    ASSERT_TRUE(native_test::run_main_until([&] { return r.seen->size() >= 5; }));
    const std::vector<std::pair<NSEventType, NSPoint>> expected = {
        {NSEventTypeMouseMoved, {10, 880}},       {NSEventTypeLeftMouseDown, {11, 879}},
        {NSEventTypeLeftMouseDragged, {12, 878}}, {NSEventTypeLeftMouseUp, {13, 877}},
        {NSEventTypeMouseMoved, {14, 876}},
    };
    ASSERT_EQ(r.seen->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*r.seen)[i].type, expected[i].first);
        EXPECT_EQ((*r.seen)[i].location, expected[i].second);  // screen points, y up from the bottom
        EXPECT_TRUE((*r.seen)[i].on_main);
    }
}

// A listener that records which of its operations was called, with which observer and event.
struct OperationRecorder final : native::MouseEventsObserverListener {
    struct Call {
        std::string operation;
        const MouseEventsObserver* observer;
        macos::NSEventType type;
    };
    std::vector<Call> calls;
    void record(const char* operation, MouseEventsObserver& o, const macos::NSEvent& e) {
        calls.push_back({operation, &o, e.type});
    }
    void mouseEvent_leftMouseDown(MouseEventsObserver& o, const macos::NSEvent& e) override {
        record("leftMouseDown", o, e);
    }
    void mouseEvent_leftMouseUp(MouseEventsObserver& o, const macos::NSEvent& e) override {
        record("leftMouseUp", o, e);
    }
    void mouseEvent_leftMouseDragged(MouseEventsObserver& o, const macos::NSEvent& e) override {
        record("leftMouseDragged", o, e);
    }
    void mouseEvent_mouseMoved(MouseEventsObserver& o, const macos::NSEvent& e) override { record("mouseMoved", o, e); }
};

TEST_F(MouseEventsObserverTest, EachEventTypeReachesItsOwnOperationWithTheObserverFirst) {
    using namespace macos;
    auto observer = MouseEventsObserver::init();
    auto recorder = std::make_shared<OperationRecorder>();
    observer->addListener(recorder);
    const std::vector<std::pair<CGEventType, std::string>> expected = {
        {kCGEventLeftMouseDragged, "leftMouseDragged"},
        {kCGEventLeftMouseDown, "leftMouseDown"},
        {kCGEventMouseMoved, "mouseMoved"},
        {kCGEventLeftMouseUp, "leftMouseUp"},
    };
    for (const auto& [type, operation] : expected) macos::testing::post_pointer_event(type, {5, 5});
    ASSERT_TRUE(native_test::run_main_until([&] { return recorder->calls.size() >= expected.size(); }));
    ASSERT_EQ(recorder->calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].second);
        EXPECT_EQ(recorder->calls[i].operation, expected[i].second);
        EXPECT_EQ(recorder->calls[i].observer, observer.get());
        EXPECT_EQ(recorder->calls[i].type, static_cast<NSEventType>(expected[i].first));
    }
}

TEST_F(MouseEventsObserverTest, AnEventWithNoListenerLeftSwitchesTheTapOffButNeverBeforeTheFirstSwitchOn) {
    auto observer = MouseEventsObserver::init();
    auto* tap = MouseEventsObserverTesting::tap(*observer)->eventTap();
    auto reached_main = std::make_shared<int>(0);
    auto count_main_turns = [&] {
        // A run-loop pass performs signalled sources before blocks, so once a second flush has
        // run, the tap's callback for the event has too, and has dispatched its main-thread
        // block ahead of this one.
        ASSERT_TRUE(native_test::flush(MouseEventsObserverTesting::runLoop(*observer)));
        ASSERT_TRUE(native_test::flush(MouseEventsObserverTesting::runLoop(*observer)));
        macos::dispatch_async(macos::dispatch_get_main_queue(), [reached_main] { ++*reached_main; });
    };

    // Never switched on: the switch-off that an event without listeners schedules changes
    // nothing, and the tap goes on seeing events.
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {1, 1}), 1);
    count_main_turns();
    ASSERT_TRUE(native_test::run_main_until([&] { return *reached_main == 1; }));
    EXPECT_TRUE(enable_calls(*observer).empty());
    EXPECT_TRUE(macos::testing::tap_is_enabled(tap));

    // Switched on, then the set empties without a removal (as a weak table drops members that
    // are gone when it compacts itself): the next event finds it empty and switches the tap off.
    Recording r;
    observer->addListener(r.listener);
    EXPECT_EQ(enable_calls(*observer), (std::vector<bool>{true}));
    MouseEventsObserverTesting::listeners(*observer).removeAll();
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {2, 2}), 1);
    count_main_turns();
    ASSERT_TRUE(native_test::run_main_until([&] { return *reached_main == 2; }));
    EXPECT_EQ(enable_calls(*observer), (std::vector<bool>{true, false}));
    EXPECT_FALSE(macos::testing::tap_is_enabled(tap));
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {3, 3}), 0) << "the tap is off";
    EXPECT_TRUE(r.seen->empty());
}

TEST_F(MouseEventsObserverTest, TapFollowsTheListenerSetOnTheNotificationThread) {
    auto observer = MouseEventsObserver::init();
    ASSERT_TRUE(MouseEventsObserverTesting::tap(*observer));
    Recording a, b;
    observer->addListener(a.listener);
    EXPECT_EQ(enable_calls(*observer), (std::vector<bool>{true}));
    observer->addListener(b.listener);
    observer->removeListener(a.listener);  // b is left: stays on
    EXPECT_EQ(enable_calls(*observer), (std::vector<bool>{true}));
    observer->removeListener(b.listener);
    EXPECT_EQ(enable_calls(*observer), (std::vector<bool>{true, false}));
    observer->addListener(a.listener);
    EXPECT_EQ(enable_calls(*observer), (std::vector<bool>{true, false, true}));
}

TEST_F(MouseEventsObserverTest, ListenerReleasedBeforeDeliveryIsSkipped) {
    auto observer = MouseEventsObserver::init();
    Recording kept, released;
    observer->addListener(kept.listener);
    observer->addListener(released.listener);
    macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {1, 1});
    released.listener.reset();  // gone without being removed
    macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {2, 2});
    ASSERT_TRUE(native_test::run_main_until([&] { return kept.seen->size() == 2; }));
    EXPECT_TRUE(released.seen->empty());
}

TEST_F(MouseEventsObserverTest, WithoutAccessibilityTheObserverExistsAndDeliversNothing) {
    macos::testing::set_accessibility_trusted(false);
    auto observer = MouseEventsObserver::init();
    ASSERT_TRUE(observer);
    EXPECT_FALSE(MouseEventsObserverTesting::tap(*observer));
    Recording r;
    observer->addListener(r.listener);
    observer->removeListener(r.listener);
    observer->addListener(r.listener);
    ASSERT_TRUE(native_test::flush(MouseEventsObserverTesting::runLoop(*observer)));
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {1, 1}), 0);
}

// Every kind of event reaching the block through the tap is in
// PointerEventsReachTheBlockOnTheMainThreadInTapOrder.
TEST(BlockBasedMouseEventsObserverListener, NeedsABlock) {
    EXPECT_EQ(native::BlockBasedMouseEventsObserverListener::initWithBlock(nullptr), nullptr);
    EXPECT_NE(native::BlockBasedMouseEventsObserverListener::initWithBlock([](const macos::NSEvent&) {}), nullptr);
}

TEST(SynthesizedMarker, ReadsAndWritesTheUserDataField) {
    auto* event = macos::CGEventCreateMouseEvent(nullptr, macos::kCGEventMouseMoved, {0, 0}, macos::kCGMouseButtonLeft);
    EXPECT_FALSE(native::isVelloraneSynthesizedEvent(event));
    native::setIsVelloraneSynthesizedEvent(event, true);
    EXPECT_EQ(macos::CGEventGetIntegerValueField(event, macos::kCGEventSourceUserData), native::vlEventMagicNumber);
    EXPECT_TRUE(native::isVelloraneSynthesizedEvent(event));
    native::setIsVelloraneSynthesizedEvent(event, false);
    EXPECT_EQ(macos::CGEventGetIntegerValueField(event, macos::kCGEventSourceUserData), 0);
    macos::CFRelease(static_cast<macos::CFTypeRef>(event));
}

}  // namespace
