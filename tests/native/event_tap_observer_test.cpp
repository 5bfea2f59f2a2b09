#include "native/event_tap_observer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "native/testing.h"
#include "native/thread_with_run_loop.h"
#include "native_test_waiting.h"
#include "platform/macos/testing/testing_desktop.h"

namespace {

using native::EventTapObserver;
using Mask = EventTapObserver::Mask;

struct Recorder : native::EventTapObserverDelegate {
    std::mutex mutex;
    std::vector<macos::CGEventType> types;
    std::vector<macos::CGPoint> points;
    std::vector<std::thread::id> threads;
    void eventTapObserver(EventTapObserver&, macos::CGEventRef event, macos::CGEventType type) override {
        std::lock_guard lock(mutex);
        types.push_back(type);
        points.push_back(macos::CGEventGetLocation(event));
        threads.push_back(std::this_thread::get_id());
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return types.size();
    }
};

class EventTapObserverTest : public ::testing::Test {
protected:
    void TearDown() override {
        macos::testing::set_accessibility_trusted(true);
        macos::testing::refuse_tap_creation(false);
    }
    std::shared_ptr<EventTapObserver> make_tap(const std::shared_ptr<Recorder>& delegate,
                                               Mask mask = Mask{Mask::leftMouseDown, Mask::mouseMoved}) {
        auto made = EventTapObserver::create(mask, thread.runLoop()->getCFRunLoop(), delegate);
        EXPECT_TRUE(made);
        return made ? *made : nullptr;
    }
    // Runs the setter where every write of isEnabled belongs: on the tap's thread.
    void set_enabled(const std::shared_ptr<EventTapObserver>& tap, bool on) {
        thread.runLoop()->performBlock([tap, on] { tap->setIsEnabled(on); });
        ASSERT_TRUE(native_test::flush(thread.runLoop()));
    }

    native::ThreadWithRunLoop thread{"test.event-tap", 1.0, macos::NSQualityOfServiceUserInteractive};
};

TEST(EventTapMask, BitsFollowTheEventTypes) {
    EXPECT_EQ((Mask{Mask::leftMouseDown, Mask::leftMouseUp, Mask::leftMouseDragged, Mask::mouseMoved}).rawValue, 0x66u);
    EXPECT_EQ(Mask::null.rawValue, 0x1u);
    EXPECT_EQ(Mask::otherMouseDragged.rawValue, 0x8000000u);
    EXPECT_EQ(Mask::scrollWheel.rawValue, 0x400000u);
    EXPECT_TRUE(Mask(static_cast<macos::CGEventType>(64)).isEmpty());
    EXPECT_TRUE(Mask(macos::kCGEventTapDisabledByTimeout).isEmpty());
    Mask m{Mask::keyDown};
    m.insert(Mask::keyUp);
    EXPECT_TRUE(m.contains(Mask::keyUp));
    EXPECT_TRUE(Mask::keyUp.isSubset(m));
    m.remove(Mask::keyDown);
    EXPECT_EQ(m, Mask::keyUp);
    EXPECT_EQ(m.symmetricDifference(Mask::keyUp), Mask());
}

TEST_F(EventTapObserverTest, EventsOfTheMaskReachTheDelegateOnTheTapThreadInOrder) {
    auto recorder = std::make_shared<Recorder>();
    auto tap = make_tap(recorder);
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {1, 2}), 1);
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventLeftMouseUp, {9, 9}), 0);  // not in the mask
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventLeftMouseDown, {3, 4}), 1);
    ASSERT_TRUE(native_test::flush_until(thread.runLoop(), [&] { return recorder->count() == 2; }));
    EXPECT_EQ(recorder->types,
              (std::vector<macos::CGEventType>{macos::kCGEventMouseMoved, macos::kCGEventLeftMouseDown}));
    EXPECT_EQ(recorder->points[1], (macos::CGPoint{3, 4}));
    EXPECT_NE(recorder->threads[0], std::this_thread::get_id());
}

TEST_F(EventTapObserverTest, EnableWritesReachTheTapOnlyWhenTheValueChanges) {
    auto tap = make_tap(std::make_shared<Recorder>());
    set_enabled(tap, false);  // fresh: already false, nothing called
    EXPECT_TRUE(macos::testing::tap_enable_calls(tap->eventTap()).empty());
    EXPECT_TRUE(macos::testing::tap_is_enabled(tap->eventTap()));  // on from its creation
    set_enabled(tap, true);
    set_enabled(tap, true);
    set_enabled(tap, false);
    EXPECT_EQ(macos::testing::tap_enable_calls(tap->eventTap()), (std::vector<bool>{true, false}));
    EXPECT_FALSE(macos::testing::tap_is_enabled(tap->eventTap()));
}

TEST_F(EventTapObserverTest, TimeoutNoticeReenablesAndLaterEventsArrive) {
    auto recorder = std::make_shared<Recorder>();
    auto tap = make_tap(recorder);
    set_enabled(tap, true);
    // The system switches the tap off; the tap's own thread may switch it on again at once.
    ASSERT_EQ(macos::testing::raise_tap_timeout(), 1);
    ASSERT_TRUE(
        native_test::flush_until(thread.runLoop(), [&] { return macos::testing::tap_is_enabled(tap->eventTap()); }));
    EXPECT_EQ(macos::testing::tap_enable_calls(tap->eventTap()), (std::vector<bool>{true, true}));
    EXPECT_TRUE(tap->isEnabled());
    EXPECT_EQ(recorder->count(), 0u);  // the notice is not an event for the delegate

    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {1.0 * i, 0}), 1);
    ASSERT_TRUE(native_test::flush_until(thread.runLoop(), [&] { return recorder->count() == 50; }));
}

TEST_F(EventTapObserverTest, UserInputNoticeLeavesTheTapOff) {
    auto recorder = std::make_shared<Recorder>();
    auto tap = make_tap(recorder);
    ASSERT_EQ(macos::desktop::disable_taps_by_user_input(), 1);
    ASSERT_TRUE(native_test::flush(thread.runLoop()));
    ASSERT_TRUE(native_test::flush(thread.runLoop()));
    EXPECT_FALSE(macos::testing::tap_is_enabled(tap->eventTap()));
    EXPECT_TRUE(macos::testing::tap_enable_calls(tap->eventTap()).empty());
    EXPECT_EQ(recorder->count(), 0u);
}

TEST_F(EventTapObserverTest, RefusedTapFreesItsRefConAndGivesTheAccessibilityError) {
    for (bool deny_permission : {true, false}) {
        SCOPED_TRACE(deny_permission ? "permission denied" : "tap refused");
        macos::testing::set_accessibility_trusted(!deny_permission);
        macos::testing::refuse_tap_creation(!deny_permission);
        auto& map = native::RefConMap::shared();
        const size_t entries_before = native::RefConMapTesting::entries(map);
        auto made = EventTapObserver::create(Mask::mouseMoved, thread.runLoop()->getCFRunLoop(), nullptr);
        EXPECT_EQ(native::RefConMapTesting::entries(map), entries_before);  // the reserved key is free again
        ASSERT_FALSE(made);
        ASSERT_TRUE(std::holds_alternative<native::AccessibilityError>(made.error()));
        EXPECT_EQ(std::get<native::AccessibilityError>(made.error()).errorDescription(), "genericError");
        macos::testing::set_accessibility_trusted(true);
        macos::testing::refuse_tap_creation(false);
    }
}

TEST_F(EventTapObserverTest, CallbacksAfterTheObserverIsGoneReturnTheEventAndCallNobody) {
    auto recorder = std::make_shared<Recorder>();
    auto tap = make_tap(recorder);
    native::RefCon r = tap->refCon();
    tap.reset();
    macos::CGEventRef event =
        macos::CGEventCreateMouseEvent(nullptr, macos::kCGEventMouseMoved, {5, 5}, macos::kCGMouseButtonLeft);
    EXPECT_EQ(native::globalTapCallback(nullptr, macos::kCGEventMouseMoved, event, r), event);
    EXPECT_EQ(native::globalTapCallback(nullptr, macos::kCGEventTapDisabledByTimeout, event, r), event);
    EXPECT_EQ(native::globalTapCallback(nullptr, macos::kCGEventMouseMoved, event, nullptr), event);
    macos::CFRelease(static_cast<macos::CFTypeRef>(event));
    EXPECT_EQ(recorder->count(), 0u);
    EXPECT_EQ(macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {1, 1}), 0);  // the tap is invalidated
}

TEST_F(EventTapObserverTest, ObserverReleasedWhileEventsAreInFlightIsNeverTouchedAfterwards) {
    // Run under a sanitizer build: the callback's lookup races the owner's release.
    for (int round = 0; round < 200; ++round) {
        auto recorder = std::make_shared<Recorder>();
        auto tap = make_tap(recorder, Mask::mouseMoved);
        std::thread poster([] {
            for (int i = 0; i < 20; ++i) macos::testing::post_pointer_event(macos::kCGEventMouseMoved, {0, 0});
        });
        tap.reset();
        poster.join();
    }
    ASSERT_TRUE(native_test::flush(thread.runLoop()));
}

TEST(AccessibilityExtensions, AsksWithThePromptAndAnswersTheTrust) {
    for (bool trusted : {false, true}) {
        macos::testing::set_accessibility_trusted(trusted);
        EXPECT_EQ(native::AccessibilityExtensions::ensurePermissionsGranted(), trusted);
        EXPECT_EQ(macos::testing::last_accessibility_prompt(), std::optional<bool>(true));
    }
}

}  // namespace
