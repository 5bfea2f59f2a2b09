#include "platform/macos/appkit/application.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/testing/testing.h"

namespace {

using namespace macos;

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { macos::testing::reset(); }
};

struct Window : NSResponder {
    std::vector<NSEventType> got;
    void sendEvent(const NSEvent& e) override { got.push_back(e.type); }
};

// A run-time subclass of NSApplication whose sendEvent: records each event, hands it to
// NSApplication's own and stops the run after the event marked with data1 == 1.
std::vector<NSEventType> g_sent;
objc::Class* g_stopping_class = nullptr;
void stopping_send_event(objc::id self, objc::SEL s, const NSEvent* e) {
    g_sent.push_back(e->type);
    objc::send_super<void, const NSEvent*>(self, g_stopping_class, s, e);
    if (e->data1 == 1) static_cast<NSApplication*>(self)->stop(nullptr);
}
objc::Class* stopping_app_class() {
    if (!g_stopping_class) {
        g_stopping_class = objc::objc_allocateClassPair(NSApplication::class_object(), "StoppingApp");
        objc::class_addMethod(g_stopping_class, objc::sel("sendEvent:"), objc::imp(&stopping_send_event),
                              "v@:^{NSEvent}");
        objc::objc_registerClassPair(g_stopping_class);
    }
    return g_stopping_class;
}

// A delegate that answers only applicationDidFinishLaunching:, which queues the stopping event.
int g_launched = 0;
void delegate_did_finish_launching(objc::id, objc::SEL, objc::id) {
    ++g_launched;
    NSEvent stop_after;
    stop_after.type = NSEventTypeKeyDown;
    stop_after.data1 = 1;
    NSApplication::sharedApplication()->postEvent(stop_after, false);
}
objc::Strong<objc::Object> new_delegate() {
    static objc::Class* cls = [] {
        objc::Class* c = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "LaunchDelegate");
        objc::class_addMethod(c, objc::sel("applicationDidFinishLaunching:"), objc::imp(&delegate_did_finish_launching),
                              "v@:@");
        objc::objc_registerClassPair(c);
        return c;
    }();
    return objc::Strong<objc::Object>::adopt(objc::class_createInstance(cls));
}

TEST_F(ApplicationTest, TheFirstClassToAskMakesTheSharedApplication) {
    auto* app = NSApplication::sharedApplication(stopping_app_class());
    EXPECT_EQ(objc::object_getClass(app), stopping_app_class());
    EXPECT_EQ(NSApplication::sharedApplication(), app);
    EXPECT_EQ(NSApplication::sharedApplication(NSApplication::class_object()), app);
}

TEST_F(ApplicationTest, RunLaunchesThenSendsQueuedEventsThroughTheClassUntilStopped) {
    g_sent.clear();
    g_launched = 0;
    auto* app = NSApplication::sharedApplication(stopping_app_class());
    auto delegate = new_delegate();
    app->setDelegate(delegate.get());
    Window key, numbered;
    NSApplication::setWindowDirectory(
        {[&] { return &key; }, [&](NSInteger n) { return n == 7 ? &numbered : nullptr; }});
    NSEvent click;
    click.type = NSEventTypeLeftMouseDown;
    click.windowNumber = 7;
    macos::testing::inject_event(click);
    NSEvent first;
    first.type = NSEventTypeMouseMoved;
    app->postEvent(first, true);

    app->run();

    EXPECT_EQ(g_launched, 1);
    EXPECT_EQ(g_sent, (std::vector<NSEventType>{NSEventTypeMouseMoved, NSEventTypeLeftMouseDown, NSEventTypeKeyDown}));
    EXPECT_EQ(numbered.got, (std::vector<NSEventType>{NSEventTypeLeftMouseDown}));
    EXPECT_EQ(key.got, (std::vector<NSEventType>{NSEventTypeKeyDown}));
    EXPECT_FALSE(app->isRunning());
    // The last event taken off the queue stays the current event after it was sent.
    ASSERT_TRUE(app->currentEvent().has_value());
    EXPECT_EQ(app->currentEvent()->data1, 1);
}

TEST_F(ApplicationTest, TheCurrentEventIsTheOneBeingSentThenTheLastOneTakenOffTheQueue) {
    auto* app = NSApplication::sharedApplication();
    EXPECT_FALSE(app->currentEvent().has_value());
    NSEvent queued;
    queued.type = NSEventTypeLeftMouseDown;
    queued.data1 = 5;
    app->postEvent(queued, false);
    EXPECT_FALSE(app->currentEvent().has_value()) << "posting does not make an event current";
    ASSERT_TRUE(app->nextEventMatchingMask(NSEventMaskAny, 0, kCFRunLoopDefaultMode, false).has_value());
    EXPECT_FALSE(app->currentEvent().has_value()) << "a peek does not either";
    ASSERT_TRUE(app->nextEventMatchingMask(NSEventMaskAny, 0, kCFRunLoopDefaultMode, true).has_value());
    ASSERT_TRUE(app->currentEvent().has_value());
    EXPECT_EQ(app->currentEvent()->data1, 5);

    struct Seen : NSResponder {
        std::optional<NSInteger> current;
        void sendEvent(const NSEvent&) override { current = NSApplication::sharedApplication()->currentEvent()->data1; }
    } window;
    NSApplication::setWindowDirectory({nullptr, [&](NSInteger) { return &window; }});
    NSEvent direct;
    direct.type = NSEventTypeLeftMouseUp;
    direct.windowNumber = 1;
    direct.data1 = 6;
    app->sendEvent(direct);
    EXPECT_EQ(window.current, 6);
    EXPECT_EQ(app->currentEvent()->data1, 5);
}

TEST_F(ApplicationTest, AFreedDelegateIsNoLongerTold) {
    g_launched = 0;
    auto* app = NSApplication::sharedApplication();
    auto delegate = new_delegate();
    app->setDelegate(delegate.get());
    EXPECT_EQ(app->delegate().get(), delegate.get());
    delegate.reset();
    EXPECT_FALSE(app->delegate());
    app->finishLaunching();
    EXPECT_EQ(g_launched, 0);
}

TEST_F(ApplicationTest, NextEventTimesOutOnTheVirtualClock) {
    auto* app = NSApplication::sharedApplication();
    auto start = CFAbsoluteTimeGetCurrent();
    EXPECT_FALSE(app->nextEventMatchingMask(NSEventMaskAny, 2.0, kCFRunLoopDefaultMode, true).has_value());
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - start, 2.0, 1e-6);
}

TEST(ExceptionTrapDeathTest, AnEscapingExceptionStopsTheProgram) {
    EXPECT_DEATH(exception_trap([] {
                     raise_exception(std::make_shared<NSException>(
                         NSException{"NSInvalidArgumentException", "bad index", {"0 frame-zero", "1 frame-one"}}));
                 }),
                 "uncaught NSInvalidArgumentException: bad index\n0 frame-zero\n1 frame-one");
    EXPECT_DEATH(exception_trap([] { raise_exception(nullptr); }), "uncaught exception nil");
}

TEST(ExceptionTrap, AStepThatDoesNotRaiseRuns) {
    int ran = 0;
    exception_trap([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

}  // namespace
