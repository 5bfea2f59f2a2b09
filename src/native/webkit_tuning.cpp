#include "native/webkit_tuning.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "native/window_exchange.h"
#include "platform/macos/foundation/foundation_objects.h"
#include "platform/macos/foundation/invocation.h"
#include "platform/macos/foundation/process_info.h"
#include "platform/macos/objc/objc_blocks.h"
#include "platform/macos/webkit/webkit.h"

namespace native {
namespace {

using objc::BOOL;
using objc::id;
using objc::NO;
using objc::SEL;

objc::Strong<objc::Object> g_shared_process_pool;

void log_missing(id self, SEL private_method) {
    macos::NSLog("[NativePellory_Plugin] " + objc::NSStringFromClass(objc::object_getClass(self)) +
                 " does not respond to " + private_method.name());
}

// A getter through the private method when the object has it; the neutral value otherwise.
template <class T>
T private_get(id self, const char* name, T neutral) {
    SEL p = objc::sel(name);
    auto signature = macos::methodSignatureForSelector(self, p);
    if (!signature) {
        log_missing(self, p);
        return neutral;
    }
    auto invocation = macos::NSInvocation::invocationWithMethodSignature(*signature);
    invocation.setTarget(self);
    invocation.setSelector(p);
    invocation.invoke();
    T out = neutral;
    invocation.getReturnValue(&out);
    return out;
}

// A setter through the private method when the object has it; nothing otherwise.
template <class T>
void private_set(id self, const char* name, T value) {
    SEL p = objc::sel(name);
    auto signature = macos::methodSignatureForSelector(self, p);
    if (!signature) {
        log_missing(self, p);
        return;
    }
    auto invocation = macos::NSInvocation::invocationWithMethodSignature(*signature);
    invocation.retainArguments();
    invocation.setTarget(self);
    invocation.setSelector(p);
    invocation.setArgument(value, 2);
    invocation.invoke();
}

template <const char* P>
BOOL bool_getter(id self, SEL) {
    return private_get<BOOL>(self, P, NO);
}
template <const char* P>
void bool_setter(id self, SEL, BOOL value) {
    private_set<BOOL>(self, P, value);
}
template <const char* P>
std::uint64_t count_getter(id self, SEL) {
    return private_get<std::uint64_t>(self, P, 0);
}

constexpr char kHiddenGet[] = "_hiddenPageDOMTimerThrottlingEnabled";
constexpr char kHiddenSet[] = "_setHiddenPageDOMTimerThrottlingEnabled:";
constexpr char kTreeGet[] = "_accessibilityIsolatedTreeEnabled";
constexpr char kTreeSet[] = "_setAccessibilityIsolatedTreeEnabled:";
constexpr char kTimersGet[] = "_domTimersThrottlingEnabled";
constexpr char kTimersSet[] = "_setDOMTimersThrottlingEnabled:";
constexpr char kAppNapGet[] = "_appNapEnabled";
constexpr char kAppNapSet[] = "_setAppNapEnabled:";
constexpr char kProcessCount[] = "_webProcessCount";
constexpr char kProcessCountIgnoringPrewarmed[] = "_webProcessCountIgnoringPrewarmed";

void warm_initial_process(id self, SEL) {
    SEL p = objc::sel("_warmInitialProcess");
    if (objc::object_respondsToSelector(self, p)) {
        macos::performSelector(self, p);
    } else {
        log_missing(self, p);
    }
}

void set_cpu_limit(id self, SEL, double limit) { private_set<double>(self, "_setCPULimit:", limit); }
double cpu_limit(id self, SEL) { return private_get<double>(self, "_cpuLimit", 0.0); }
void set_process_display_name(id self, SEL, id name) { private_set<id>(self, "_setProcessDisplayName:", name); }
// The configuration keeps owning the string.
id process_display_name(id self, SEL) { return private_get<id>(self, "_processDisplayName", nullptr); }

// The replacement of WebKit's initWithFrame:configuration:.
id swizzled_init_with_frame(id self, SEL, macos::NSRect frame, id configuration) {
    if (objc::NSStringFromClass(objc::object_getClass(self)) == kShellPageWebViewClass && configuration) {
        id pool = g_shared_process_pool.get();
        objc::send<void, id>(configuration, "setProcessPool:", pool);
        id preferences = objc::send<id>(configuration, "preferences");
        objc::send<void, BOOL>(preferences, "setAppNapEnabledSafe:", NO);
        objc::send<void, BOOL>(preferences, "setDOMTimersThrottlingEnabledSafe:", NO);
        if (macos::NSProcessInfo::isOperatingSystemAtLeastVersion({14, 0, 0})) {
            objc::send<void, std::uint64_t>(preferences,
                                            "setInactiveSchedulingPolicy:", macos::WKInactiveSchedulingPolicyNone);
        }
        auto running = objc::send<std::uint64_t>(pool, "webProcessCountIgnoringPrewarmedSafe");
        auto name =
            macos::NSString::stringWithUTF8String(running == 0 ? kCoreProcessDisplayName : kWindowProcessDisplayName);
        objc::send<void, id>(configuration, "setProcessDisplayNameSafe:", name.get());
    }
    return objc::send<id, macos::NSRect, id>(self, "swizzled_initWithFrame:configuration:", frame, configuration);
}

void load_categories() {
    using namespace objc;
    Class* prefs = macos::WKPreferences::class_object();
    class_addMethod(prefs, sel("hiddenPageDOMTimerThrottlingEnabledSafe"), imp(&bool_getter<kHiddenGet>), "c@:");
    class_addMethod(prefs, sel("setHiddenPageDOMTimerThrottlingEnabledSafe:"), imp(&bool_setter<kHiddenSet>), "v@:c");
    class_addMethod(prefs, sel("accessibilityIsolatedTreeEnabledSafe"), imp(&bool_getter<kTreeGet>), "c@:");
    class_addMethod(prefs, sel("setAccessibilityIsolatedTreeEnabledSafe:"), imp(&bool_setter<kTreeSet>), "v@:c");
    class_addMethod(prefs, sel("domTimersThrottlingEnabledSafe"), imp(&bool_getter<kTimersGet>), "c@:");
    class_addMethod(prefs, sel("setDOMTimersThrottlingEnabledSafe:"), imp(&bool_setter<kTimersSet>), "v@:c");
    class_addMethod(prefs, sel("appNapEnabledSafe"), imp(&bool_getter<kAppNapGet>), "c@:");
    class_addMethod(prefs, sel("setAppNapEnabledSafe:"), imp(&bool_setter<kAppNapSet>), "v@:c");

    Class* pool = macos::WKProcessPool::class_object();
    class_addMethod(pool, sel("warmInitialProcessSafe"), imp(&warm_initial_process), "v@:");
    class_addMethod(pool, sel("webProcessCountSafe"), imp(&count_getter<kProcessCount>), "Q@:");
    class_addMethod(pool, sel("webProcessCountIgnoringPrewarmedSafe"),
                    imp(&count_getter<kProcessCountIgnoringPrewarmed>), "Q@:");

    Class* config = macos::WKWebViewConfiguration::class_object();
    class_addMethod(config, sel("setCPULimitSafe:"), imp(&set_cpu_limit), "v@:d");
    class_addMethod(config, sel("cpuLimitSafe"), imp(&cpu_limit), "d@:");
    class_addMethod(config, sel("setProcessDisplayNameSafe:"), imp(&set_process_display_name), "v@:@");
    class_addMethod(config, sel("processDisplayNameSafe"), imp(&process_display_name), "@@:");

    // The category Swizzling on WKWebView.
    class_addMethod(macos::WKWebView::class_object(), sel("swizzled_initWithFrame:configuration:"),
                    imp(&swizzled_init_with_frame), "@@:{CGRect=dddd}@");
}

}  // namespace

objc::id shared_process_pool() { return g_shared_process_pool.get(); }

void load_webkit_private_safe_categories() {
    static std::once_flag once;
    std::call_once(once, load_categories);
}

}  // namespace native

extern "C" void swizzle_wkwebview_initializer() {
    static std::once_flag once;
    std::call_once(once, [] {
        native::load_webkit_private_safe_categories();
        auto pool = macos::WKProcessPool::make();
        native::g_shared_process_pool = objc::Strong<objc::Object>(std::move(pool));
        objc::send<void>(native::g_shared_process_pool.get(), "warmInitialProcessSafe");
        if (!native::swapInstanceMethods(macos::WKWebView::class_object(), objc::sel("initWithFrame:configuration:"),
                                         objc::sel("swizzled_initWithFrame:configuration:"))) {
            macos::NSLog("[NativePellory_Plugin] Failed to swizzle WKWebView initializer");
        }
    });
}
