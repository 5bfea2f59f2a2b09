// WebKit tuning: the shared pool, the replacement initializer and the private-method wrappers.

#include "native/webkit_tuning.h"

#include <gtest/gtest.h>

#include <mutex>

#include "native_test_child.h"
#include "platform/macos/foundation/foundation_objects.h"
#include "platform/macos/testing/testing_desktop.h"
#include "platform/macos/testing/testing_objc.h"
#include "platform/macos/testing/testing_system_log.h"
#include "platform/macos/webkit/webkit.h"

namespace {

using objc::BOOL;
using objc::NO;
using objc::YES;

// The shell's page class, as the shell declares it.
objc::Class* page_class() {
    static objc::Class* cls = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        cls = objc::objc_allocateClassPair(macos::WKWebView::class_object(), native::kShellPageWebViewClass);
        objc::objc_registerClassPair(cls);
    });
    return cls;
}

std::string display_name(const macos::WKWebView& view) {
    return view.configuration()->process_display_name().value_or("(none)");
}

class WebKitTuning : public ::testing::Test {
protected:
    void SetUp() override {
        swizzle_wkwebview_initializer();
        macos::testing::set_operating_system_version({14, 5, 0});
        macos::testing::take_system_log();
    }
    void TearDown() override {
        macos::testing::set_operating_system_version({14, 0, 0});
        macos::testing::take_system_log();
    }
    static objc::Strong<macos::WKWebView> page() {
        auto config = macos::WKWebViewConfiguration::make();
        return macos::WKWebView::alloc_init(page_class(), macos::NSMakeRect(0, 0, 10, 10), config.get());
    }
    static auto* pool() { return objc::cast<macos::WKProcessPool>(native::shared_process_pool()); }
};

TEST_F(WebKitTuning, PageWebViewsShareTheWarmedPoolRunUnthrottledAndNameTheirProcess) {
    ASSERT_NE(pool(), nullptr);
    EXPECT_EQ(pool()->warm_ups(), 1);
    auto first = page();
    auto second = page();
    for (auto* view : {first.get(), second.get()}) {
        auto* config = view->configuration();
        EXPECT_EQ(config->processPool(), pool());
        EXPECT_FALSE(config->preferences()->app_nap());
        EXPECT_FALSE(config->preferences()->dom_timers_throttling());
        EXPECT_EQ(config->preferences()->inactive_scheduling_policy(), macos::WKInactiveSchedulingPolicyNone);
    }
    EXPECT_EQ(display_name(*first), native::kCoreProcessDisplayName);
    EXPECT_EQ(display_name(*second), native::kWindowProcessDisplayName) << "made while the first is alive";
    EXPECT_TRUE(macos::testing::take_system_log().empty());

    // A second installation replaces neither the pool nor the exchange.
    swizzle_wkwebview_initializer();
    EXPECT_EQ(native::shared_process_pool(), pool());
    EXPECT_EQ(pool()->warm_ups(), 1);
    EXPECT_EQ(page()->configuration()->processPool(), pool());
}

TEST_F(WebKitTuning, OtherWebViewsAreLeftAloneAndOlderSystemsKeepTheSchedulingPolicy) {
    auto config = macos::WKWebViewConfiguration::make();
    auto* own_pool = config->processPool();
    objc::Class* other = objc::objc_allocateClassPair(macos::WKWebView::class_object(), "PelloryWebViewChild");
    objc::objc_registerClassPair(other);
    for (objc::Class* cls : {macos::WKWebView::class_object(), other}) {
        SCOPED_TRACE(objc::class_getName(cls));
        auto view = macos::WKWebView::alloc_init(cls, macos::NSMakeRect(0, 0, 10, 10), config.get());
        EXPECT_EQ(view->configuration()->processPool(), own_pool);
        EXPECT_TRUE(view->configuration()->preferences()->app_nap());
        EXPECT_EQ(display_name(*view), "(none)");
    }
    macos::testing::set_operating_system_version({13, 6, 0});
    auto old = page();
    EXPECT_EQ(old->configuration()->preferences()->inactive_scheduling_policy(),
              macos::WKInactiveSchedulingPolicySuspend);
    EXPECT_FALSE(old->configuration()->preferences()->app_nap());
}

TEST_F(WebKitTuning, AMissingPrivateMethodLogsItsNameAndAnswersTheNeutralValue) {
    auto config = macos::WKWebViewConfiguration::make();
    objc::id prefs = config->preferences();
    objc::id pool_obj = config->processPool();
    objc::id conf = config.get();
    struct Getter {
        objc::id target;
        const char* wrapper;
        const char* private_method;
        std::function<bool()> neutral;  // asks the wrapper and checks the neutral answer
    };
    auto as_bool = [](objc::id t, const char* w) { return [t, w] { return objc::send<BOOL>(t, w) == NO; }; };
    const std::vector<Getter> getters = {
        {prefs, "hiddenPageDOMTimerThrottlingEnabledSafe", "_hiddenPageDOMTimerThrottlingEnabled",
         as_bool(prefs, "hiddenPageDOMTimerThrottlingEnabledSafe")},
        {prefs, "appNapEnabledSafe", "_appNapEnabled", as_bool(prefs, "appNapEnabledSafe")},
        {prefs, "domTimersThrottlingEnabledSafe", "_domTimersThrottlingEnabled",
         as_bool(prefs, "domTimersThrottlingEnabledSafe")},
        {pool_obj, "webProcessCountSafe", "_webProcessCount",
         [pool_obj] { return objc::send<std::uint64_t>(pool_obj, "webProcessCountSafe") == 0; }},
        {conf, "cpuLimitSafe", "_cpuLimit", [conf] { return objc::send<double>(conf, "cpuLimitSafe") == 0.0; }},
        {conf, "processDisplayNameSafe", "_processDisplayName",
         [conf] { return objc::send<objc::id>(conf, "processDisplayNameSafe") == nullptr; }},
    };
    objc::send<void, objc::id>(conf, "_setProcessDisplayName:", macos::NSString::stringWithUTF8String("set").get());
    objc::send<void, double>(conf, "_setCPULimit:", 0.25);
    for (const auto& g : getters) {
        SCOPED_TRACE(g.wrapper);
        objc::Class* cls = objc::object_getClass(g.target);
        objc::testing::MethodRemoved missing(cls, objc::sel(g.private_method));
        ASSERT_TRUE(missing.was_present());
        EXPECT_TRUE(g.neutral());
        EXPECT_EQ(macos::testing::take_system_log(),
                  std::vector<std::string>{"[NativePellory_Plugin] " + std::string(objc::class_getName(cls)) +
                                           " does not respond to " + g.private_method});
    }
    {
        objc::testing::MethodRemoved missing(macos::WKPreferences::class_object(), objc::sel("_setAppNapEnabled:"));
        objc::send<void, BOOL>(prefs, "setAppNapEnabledSafe:", NO);
        EXPECT_TRUE(config->preferences()->app_nap()) << "no effect";
        EXPECT_EQ(
            macos::testing::take_system_log(),
            std::vector<std::string>{"[NativePellory_Plugin] WKPreferences does not respond to _setAppNapEnabled:"});
    }
}

TEST_F(WebKitTuning, PresentPrivateMethodsAreReachedWithTheirValues) {
    auto config = macos::WKWebViewConfiguration::make();
    objc::id conf = config.get();
    EXPECT_EQ(objc::send<objc::id>(conf, "processDisplayNameSafe"), nullptr) << "no name yet";
    objc::send<void, double>(conf, "setCPULimitSafe:", 0.5);
    EXPECT_EQ(config->cpu_limit(), 0.5);
    EXPECT_EQ(objc::send<double>(conf, "cpuLimitSafe"), 0.5);
    objc::send<void, objc::id>(conf, "setProcessDisplayNameSafe:", macos::NSString::stringWithUTF8String("Name").get());
    for (int i = 0; i < 3; ++i) {
        auto* name = objc::cast<macos::NSString>(objc::send<objc::id>(conf, "processDisplayNameSafe"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->UTF8String(), "Name");
    }
    objc::id prefs = config->preferences();
    objc::send<void, BOOL>(prefs, "setAccessibilityIsolatedTreeEnabledSafe:", YES);
    EXPECT_TRUE(objc::send<BOOL>(prefs, "accessibilityIsolatedTreeEnabledSafe"));
    EXPECT_TRUE(macos::testing::take_system_log().empty());
}

TEST_F(WebKitTuning, AShellWebViewOnASystemWithoutThePrivateMethodsIsStillBuiltWithFourLogLines) {
    using objc::testing::MethodRemoved;
    MethodRemoved nap(macos::WKPreferences::class_object(), objc::sel("_setAppNapEnabled:"));
    MethodRemoved timers(macos::WKPreferences::class_object(), objc::sel("_setDOMTimersThrottlingEnabled:"));
    MethodRemoved count(macos::WKProcessPool::class_object(), objc::sel("_webProcessCountIgnoringPrewarmed"));
    MethodRemoved name(macos::WKWebViewConfiguration::class_object(), objc::sel("_setProcessDisplayName:"));
    auto view = page();
    EXPECT_EQ(view->configuration()->processPool(), pool());
    EXPECT_EQ(macos::testing::take_system_log().size(), 4u);
    EXPECT_EQ(display_name(*view), "(none)");
}

// The installation runs once per process, so its failures are played in a child.
TEST(WebKitTuningFailure, AColdPoolAndAMissingInitializerAreLoggedAndThePoolStaysCreated) {
    native_test::expect_in_child(
        [] {
            objc::testing::class_removeMethod(macos::WKProcessPool::class_object(), objc::sel("_warmInitialProcess"));
            objc::testing::class_removeMethod(macos::WKWebView::class_object(),
                                              objc::sel("initWithFrame:configuration:"));
            swizzle_wkwebview_initializer();
            swizzle_wkwebview_initializer();
            auto* pool = objc::cast<macos::WKProcessPool>(native::shared_process_pool());
            if (!pool) return std::string("no shared pool; ");
            return std::string(pool->warm_ups() == 0 ? "" : "the pool was warmed; ");
        },
        {
            "[NativePellory_Plugin] WKProcessPool does not respond to _warmInitialProcess",
            "[NativePellory_Plugin] Failed to swizzle WKWebView initializer",
        });
}

}  // namespace
