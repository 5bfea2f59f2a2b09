// The focus policy kept on each window and the activation and cursor wrappers.

#include "native/focus_policy.h"

#include <gtest/gtest.h>

#include "native_test_windows.h"
#include "platform/macos/appkit/application.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_objc.h"
#include "platform/macos/testing/testing_system_log.h"
#include "platform/macos/window_server/window_server_calls.h"

namespace {

using namespace native_test;
using macos::testing::WindowServerCall;
using objc::BOOL;
using objc::NO;
using objc::YES;

class FocusPolicy : public ::testing::Test {
protected:
    void SetUp() override {
        native::load_focus_policy_category();
        macos::testing::reset_window_server();
        window = make_window(macos::NSWindow::class_object());
    }
    void TearDown() override { macos::testing::reset_window_server(); }

    BOOL key_with(BOOL own, int* asked) {
        native::FallbackBlock fallback = [own, asked] {
            ++*asked;
            return own;
        };
        return objc::send<BOOL, native::FallbackBlock>(window.get(), "vl_canBecomeKeyWindowWithFallback:", fallback);
    }
    BOOL main_with(BOOL own, int* asked) {
        native::FallbackBlock fallback = [own, asked] {
            ++*asked;
            return own;
        };
        return objc::send<BOOL, native::FallbackBlock>(window.get(), "vl_canBecomeMainWindowWithFallback:", fallback);
    }

    objc::Strong<macos::NSWindow> window;
};

TEST_F(FocusPolicy, EachPolicyDecidesKeyMainAndPanelOrLeavesTheWindowItsOwnAnswer) {
    EXPECT_EQ(objc::send<std::int64_t>(window.get(), "vlFocusPolicy"), 0) << "never set";
    struct Case {
        std::int64_t policy;
        // The answers when the window's own answer is YES, then NO; -1: the own answer.
        int key, main;
        BOOL panel;
    };
    const Case cases[] = {
        {0, -1, -1, NO}, {1, NO, NO, NO}, {2, YES, NO, YES}, {3, YES, YES, YES}, {7, -1, -1, NO}, {-1, -1, -1, NO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("policy " + std::to_string(c.policy));
        set_policy(window.get(), c.policy);
        EXPECT_EQ(objc::send<std::int64_t>(window.get(), "vlFocusPolicy"), c.policy);
        for (BOOL own : {YES, NO}) {
            int asked_key = 0, asked_main = 0;
            EXPECT_EQ(key_with(own, &asked_key), c.key == -1 ? own : static_cast<BOOL>(c.key));
            EXPECT_EQ(main_with(own, &asked_main), c.main == -1 ? own : static_cast<BOOL>(c.main));
            EXPECT_EQ(asked_key, c.key == -1 ? 1 : 0) << "the own answer is asked only when it decides";
            EXPECT_EQ(asked_main, c.main == -1 ? 1 : 0);
        }
        EXPECT_EQ(objc::send<BOOL>(window.get(), "vl__isNonactivatingPanel"), c.panel);
    }
}

TEST_F(FocusPolicy, PreventingActivationKeepsAClickFromActivatingTheApplicationUnlessTheSystemLacksTheCall) {
    macos::testing::reset();
    auto* app = macos::NSApplication::sharedApplication();
    auto click = [&] {
        app->deactivate();
        macos::NSEvent down;
        down.type = macos::NSEventTypeLeftMouseDown;
        window->sendEvent(down);
        return app->isActive();
    };
    EXPECT_TRUE(click()) << "a click activates the application by default";
    objc::send<void, BOOL>(window.get(), "setPreventsActivationSafe:", YES);
    EXPECT_TRUE(objc::send<BOOL>(window.get(), "preventsActivationSafe"));
    EXPECT_FALSE(click());
    {
        objc::testing::MethodRemoved missing(macos::NSWindow::class_object(), objc::sel("_setPreventsActivation:"));
        ASSERT_TRUE(missing.was_present());
        objc::send<void, BOOL>(window.get(), "setPreventsActivationSafe:", NO);
        EXPECT_FALSE(click()) << "ignored where the private setter is missing";
    }
    {
        objc::testing::MethodRemoved missing(macos::NSWindow::class_object(), objc::sel("_preventsActivation"));
        EXPECT_FALSE(objc::send<BOOL>(window.get(), "preventsActivationSafe")) << "NO where the getter is missing";
    }
    objc::send<void, BOOL>(window.get(), "setAllowsCursorRectsWhenInactiveSafe:", YES);
    EXPECT_TRUE(window->allowsCursorRectsWhenInactive());
    {
        objc::testing::MethodRemoved missing(macos::NSWindow::class_object(),
                                             objc::sel("setAllowsCursorRectsWhenInactive:"));
        objc::send<void, BOOL>(window.get(), "setAllowsCursorRectsWhenInactiveSafe:", NO);
        EXPECT_TRUE(window->allowsCursorRectsWhenInactive());
    }
}

TEST_F(FocusPolicy, TheCursorTagIsReadChangedAndWrittenBackOrNotTouchedWithoutTheCalls) {
    auto number = static_cast<std::int32_t>(window->windowNumber());
    std::string n = std::to_string(number);
    struct Case {
        const char* name;
        std::vector<WindowServerCall> absent;
        bool read_fails;
        std::uint64_t before;
        BOOL flag;
        std::uint64_t after;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"set keeps the other bits",
         {},
         false,
         0x101,
         YES,
         0x121,
         {"CGSMainConnectionID", "CGSGetWindowTags " + n + " 64", "CGSMainConnectionID",
          "CGSSetWindowTags " + n + " 289 64"}},
        {"clear keeps the other bits",
         {},
         false,
         0x121,
         NO,
         0x101,
         {"CGSMainConnectionID", "CGSGetWindowTags " + n + " 64", "CGSMainConnectionID",
          "CGSSetWindowTags " + n + " 257 64"}},
        {"failed read, set: only the bit",
         {},
         true,
         0x101,
         YES,
         0x20,
         {"CGSMainConnectionID", "CGSGetWindowTags " + n + " 64", "CGSMainConnectionID",
          "CGSSetWindowTags " + n + " 32 64"}},
        {"failed read, clear: zero",
         {},
         true,
         0x121,
         NO,
         0,
         {"CGSMainConnectionID", "CGSGetWindowTags " + n + " 64", "CGSMainConnectionID",
          "CGSSetWindowTags " + n + " 0 64"}},
        {"no tag read: no call at all", {WindowServerCall::GetWindowTags}, false, 0x101, YES, 0x101, {}},
        {"no connection: no call at all", {WindowServerCall::MainConnectionID}, false, 0x101, YES, 0x101, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        macos::testing::reset_window_server();
        std::uint64_t seed = c.before;
        macos::weak_CGSSetWindowTags()(macos::weak_CGSMainConnectionID()(), number, &seed, 64);
        macos::testing::take_window_server_calls();
        for (auto call : c.absent) macos::testing::set_window_server_call_present(call, false);
        macos::testing::set_window_tags_read_fails(c.read_fails);
        objc::send<void, BOOL>(window.get(), "setSetsCursorInBackgroundSafe:", c.flag);
        EXPECT_EQ(macos::testing::window_tags(number), c.after);
        EXPECT_EQ(macos::testing::take_window_server_calls(), c.calls);
    }
}

TEST_F(FocusPolicy, TheClassWideCursorSettingSetsTheConnectionPropertyWhenBothCallsExist) {
    objc::id cls = macos::NSWindow::class_object();
    objc::send<void, BOOL>(cls, "setSetsCursorInBackgroundSafe:", YES);
    EXPECT_EQ(macos::testing::take_window_server_calls(),
              (std::vector<std::string>{"CGSMainConnectionID", "CGSMainConnectionID",
                                        "CGSSetConnectionProperty 23811 23811 SetsCursorInBackground true"}));
    macos::testing::set_window_server_call_present(WindowServerCall::SetConnectionProperty, false);
    objc::send<void, BOOL>(cls, "setSetsCursorInBackgroundSafe:", NO);
    EXPECT_TRUE(macos::testing::take_window_server_calls().empty());
}

}  // namespace
