// The window method exchange: KeshWindow and inspector windows answer from their focus policy.

#include "native/window_exchange.h"

#include <gtest/gtest.h>

#include "native_test_child.h"
#include "native_test_windows.h"
#include "platform/macos/appkit/application.h"
#include "platform/macos/objc/objc_blocks.h"
#include "platform/macos/testing/testing_objc.h"
#include "platform/macos/testing/testing_system_log.h"

namespace {

using namespace native_test;
using objc::BOOL;
using objc::NO;
using objc::YES;

class WindowExchange : public ::testing::Test {
protected:
    void SetUp() override {
        swizzle_nswindow_initializer();
        swizzle_nswindow_initializer();  // a second call changes nothing
        macos::testing::reset_window_server();
    }
    void TearDown() override { macos::testing::take_system_log(); }
};

TEST_F(WindowExchange, KeshWindowsAnswerFromTheirPolicyAndTheirFocusableFlagFromTheFirstWindowOn) {
    struct Case {
        std::int64_t policy;
        bool focusable;
        Answers expected;
    };
    const Case cases[] = {
        {0, true, {YES, YES, NO}},  {0, false, {NO, NO, NO}},    {1, true, {NO, NO, NO}},
        {2, false, {YES, NO, YES}}, {3, false, {YES, YES, YES}}, {-1, true, {YES, YES, NO}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("policy " + std::to_string(c.policy) + (c.focusable ? " focusable" : ""));
        auto window = make_kesh_window(c.focusable);
        set_policy(window.get(), c.policy);
        EXPECT_EQ(answers_of(window.get()), c.expected);
    }
    EXPECT_TRUE(macos::testing::take_system_log().empty()) << "every exchange succeeded, once";
}

TEST_F(WindowExchange, ThePolicyReachesAppKitsOwnQuestionsWhenAWindowIsMadeKey) {
    auto window = make_kesh_window(true);
    set_policy(window.get(), 1);
    window->makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(window->isKeyWindow());
    set_policy(window.get(), 2);
    window->makeKeyWindow();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isMainWindow());
    window->orderOut(nullptr);
}

TEST_F(WindowExchange, AWindowThatReportsItselfANonActivatingPanelTakesAClickWithoutActivating) {
    auto* app = macos::NSApplication::sharedApplication();
    auto window = make_kesh_window(true);
    const std::pair<std::int64_t, bool> activates_by_policy[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const auto& [policy, activates] : activates_by_policy) {
        SCOPED_TRACE("policy " + std::to_string(policy));
        set_policy(window.get(), policy);
        app->deactivate();
        macos::NSEvent down;
        down.type = macos::NSEventTypeLeftMouseDown;
        window->sendEvent(down);
        EXPECT_EQ(app->isActive(), activates);
    }
    app->deactivate();
}

TEST_F(WindowExchange, OnlyTheExchangedClassesChangeAndNSWindowKeepsItsOwnPanelAnswer) {
    make_kesh_window(true);  // installs KeshWindow's answers
    auto plain = make_window(macos::NSWindow::class_object());
    set_policy(plain.get(), 2);
    EXPECT_EQ(answers_of(plain.get()), (Answers{YES, YES, NO})) << "NSWindow's own answers, policy or not";
    EXPECT_EQ(plain->frame(), macos::NSMakeRect(0, 0, 100, 128)) << "initialised as before the exchange";

    // A subclass of another name is not KeshWindow.
    objc::Class* child = objc::objc_allocateClassPair(kesh_window_class(), "KeshWindowChild");
    objc::objc_registerClassPair(child);
    auto other = make_window(child);
    set_policy(other.get(), 1);
    EXPECT_EQ(objc::send<BOOL>(other.get(), "_isNonactivatingPanel"), NO);

    // The inherited panel answer got a forwarding entry of KeshWindow's own.
    objc::Class* kesh = kesh_window_class();
    objc::Method* own = objc::class_getInstanceMethod(kesh, objc::sel("_isNonactivatingPanel"));
    EXPECT_NE(own, objc::class_getInstanceMethod(macos::NSWindow::class_object(), objc::sel("_isNonactivatingPanel")));
    EXPECT_STREQ(objc::method_getTypeEncoding(own), "c@:");
}

TEST_F(WindowExchange, EveryInspectorWindowGetsKeyOnlyAndItsSettings) {
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first inspector window" : "second inspector window");
        auto inspector = make_window(objc::NSClassFromString("_WKInspectorWindow"));
        EXPECT_EQ(objc::send<std::int64_t>(inspector.get(), "vlFocusPolicy"), 2);
        EXPECT_EQ(answers_of(inspector.get()), (Answers{YES, NO, YES}));
        EXPECT_TRUE(inspector->preventsActivation());
        EXPECT_TRUE(inspector->allowsCursorRectsWhenInactive());
        EXPECT_FALSE(inspector->hidesOnDeactivate());
        EXPECT_EQ(macos::testing::window_tags(static_cast<std::int32_t>(inspector->windowNumber())), 0x20u);
    }
}

TEST_F(WindowExchange, ASwapWithAMissingMethodAnswersNoAndChangesNothing) {
    objc::Class* cls = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "SwapProbe");
    objc::class_addMethod(cls, objc::sel("one"), objc::imp(+[](objc::id, objc::SEL) -> BOOL { return YES; }), "c@:");
    objc::class_addMethod(cls, objc::sel("other"), objc::imp(+[](objc::id, objc::SEL) -> BOOL { return NO; }), "c@:");
    objc::objc_registerClassPair(cls);
    EXPECT_FALSE(native::swapInstanceMethods(cls, objc::sel("one"), objc::sel("absent")));
    EXPECT_FALSE(native::swapInstanceMethods(cls, objc::sel("absent"), objc::sel("one")));
    EXPECT_FALSE(native::swapInstanceMethods(nullptr, objc::sel("one"), objc::sel("other")));
    objc::id obj = objc::class_createInstance(cls);
    EXPECT_TRUE(objc::send<BOOL>(obj, "one"));
    EXPECT_TRUE(native::swapInstanceMethods(cls, objc::sel("one"), objc::sel("other")));
    EXPECT_FALSE(objc::send<BOOL>(obj, "one"));
    EXPECT_TRUE(objc::send<BOOL>(obj, "other"));
    obj->release();
}

// The exchanges are installed once per process, so their failures are played in a child.
TEST(WindowExchangeFailure, AnInitializerThatCannotBeExchangedIsLoggedOnceAndNotRetried) {
    native_test::expect_in_child(
        [] {
            objc::testing::class_removeMethod(macos::NSWindow::class_object(),
                                              objc::sel("initWithContentRect:styleMask:backing:defer:"));
            swizzle_nswindow_initializer();
            swizzle_nswindow_initializer();
            return std::string();
        },
        {"[NativePellory_Plugin] Failed to swizzle NSWindow initializer"});
}

TEST(WindowExchangeFailure, EachAnswerThatCannotBeExchangedIsLoggedWithItsClassAndTheOthersStillAre) {
    native_test::expect_in_child(
        [] {
            // A system whose NSWindow lacks the three answers: KeshWindow has key and main
            // answers of its own, so only its panel answer fails; the inspector window inherits
            // all three, so all three fail.
            for (const char* answer : {"canBecomeKeyWindow", "canBecomeMainWindow", "_isNonactivatingPanel"})
                objc::testing::class_removeMethod(macos::NSWindow::class_object(), objc::sel(answer));
            swizzle_nswindow_initializer();
            auto kesh = make_kesh_window(false);
            set_policy(kesh.get(), 2);
            std::string problem;
            if (!objc::send<BOOL>(kesh.get(), "canBecomeKeyWindow"))
                problem += "KeshWindow's key answer is not exchanged; ";
            if (objc::send<BOOL>(kesh.get(), "canBecomeMainWindow"))
                problem += "KeshWindow's main answer is not exchanged; ";
            auto inspector = make_window(objc::NSClassFromString("_WKInspectorWindow"));
            if (objc::send<std::int64_t>(inspector.get(), "vlFocusPolicy") != 2)
                problem += "the inspector window was not configured; ";
            make_kesh_window(true);  // a second window exchanges and logs nothing again
            return problem;
        },
        {
            "[NativePellory_Plugin] Failed to swizzle KeshWindow '_isNonactivatingPanel'",
            "[NativePellory_Plugin] Failed to swizzle _WKInspectorWindow 'canBecomeKeyWindow'",
            "[NativePellory_Plugin] Failed to swizzle _WKInspectorWindow 'canBecomeMainWindow'",
            "[NativePellory_Plugin] Failed to swizzle _WKInspectorWindow '_isNonactivatingPanel'",
        });
}

}  // namespace
