#include "platform/macos/appkit/application.h"

#include <gtest/gtest.h>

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

struct Delegate : NSApplicationDelegate {
    int launched = 0;
    void applicationDidFinishLaunching() override {
        ++launched;
        NSEvent stop_after;
        stop_after.type = NSEventTypeKeyDown;
        stop_after.data1 = 1;
        NSApplication::sharedApplication()->postEvent(stop_after, false);
    }
};

class StoppingApp : public NSApplication {
public:
    std::vector<NSEventType> sent;
    void sendEvent(const NSEvent& e) override {
        sent.push_back(e.type);
        NSApplication::sendEvent(e);
        if (e.data1 == 1) stop(nullptr);
    }
};

TEST_F(ApplicationTest, TheFirstClassToAskMakesTheSharedApplication) {
    auto* app = NSApplication::sharedApplication([] { return std::make_unique<StoppingApp>(); });
    EXPECT_NE(dynamic_cast<StoppingApp*>(app), nullptr);
    EXPECT_EQ(NSApplication::sharedApplication(), app);
}

TEST_F(ApplicationTest, RunLaunchesThenSendsQueuedEventsUntilStopped) {
    auto* app =
        static_cast<StoppingApp*>(NSApplication::sharedApplication([] { return std::make_unique<StoppingApp>(); }));
    auto delegate = std::make_shared<Delegate>();
    app->setDelegate(delegate);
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

    EXPECT_EQ(delegate->launched, 1);
    EXPECT_EQ(app->sent,
              (std::vector<NSEventType>{NSEventTypeMouseMoved, NSEventTypeLeftMouseDown, NSEventTypeKeyDown}));
    EXPECT_EQ(numbered.got, (std::vector<NSEventType>{NSEventTypeLeftMouseDown}));
    EXPECT_EQ(key.got, (std::vector<NSEventType>{NSEventTypeKeyDown}));
    EXPECT_FALSE(app->isRunning());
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
