#include "native/window_exchange.h"

#include <mutex>
#include <string>

#include "native/focus_policy.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/foundation/foundation_objects.h"
#include "platform/macos/objc/objc_blocks.h"

namespace native {
namespace {

using objc::BOOL;
using objc::id;
using objc::NO;
using objc::SEL;
using objc::YES;

constexpr const char* kInitializer = "initWithContentRect:styleMask:backing:defer:";
constexpr const char* kExchangedInitializer = "swizzled_initWithContentRect:styleMask:backing:defer:";
constexpr const char* kKeshWindow = "KeshWindow";
constexpr const char* kInspectorWindow = "_WKInspectorWindow";

// The selectors of one class's exchanged answers: each class has its own.
struct AnswerSelectors {
    const char* can_become_key;
    const char* can_become_main;
    const char* is_nonactivating_panel;
};
constexpr AnswerSelectors kKeshAnswers{"swizzled_kesh_canBecomeKeyWindow", "swizzled_kesh_canBecomeMainWindow",
                                       "swizzled_kesh__isNonactivatingPanel"};
constexpr AnswerSelectors kInspectorAnswers{"swizzled_inspector_canBecomeKeyWindow",
                                            "swizzled_inspector_canBecomeMainWindow",
                                            "swizzled_inspector__isNonactivatingPanel"};

std::string class_name_of(id self) { return objc::NSStringFromClass(objc::object_getClass(self)); }

// The forwarding entry: the target selector sent as to an instance of the captured class's
// superclass (a message to super).
std::optional<objc::IMP> forwarding_implementation(objc::Class* cls, SEL target, std::string_view types) {
    if (types == "c@:") {
        return objc::imp_implementationWithBlock<BOOL>(
            std::function<BOOL(id)>([cls, target](id self) { return objc::send_super<BOOL>(self, cls, target); }));
    }
    if (types == "v@:") {
        return objc::imp_implementationWithBlock<void>(
            std::function<void(id)>([cls, target](id self) { objc::send_super<void>(self, cls, target); }));
    }
    if (types == "@@:") {
        return objc::imp_implementationWithBlock<id>(
            std::function<id(id)>([cls, target](id self) { return objc::send_super<id>(self, cls, target); }));
    }
    return std::nullopt;
}

// The answer methods of one class: each asks the class's previous answer through its own
// exchanged selector (which now holds that answer) only when the policy leaves it the decision.
template <const AnswerSelectors& S>
struct Answers {
    static BOOL can_become_key(id self, SEL) {
        auto keep = objc::Strong<objc::Object>::retain(self);
        FallbackBlock own = [keep] { return objc::send<BOOL>(keep.get(), S.can_become_key); };
        return objc::send<BOOL, FallbackBlock>(self, "vl_canBecomeKeyWindowWithFallback:", std::move(own));
    }
    static BOOL can_become_main(id self, SEL) {
        auto keep = objc::Strong<objc::Object>::retain(self);
        FallbackBlock own = [keep] { return objc::send<BOOL>(keep.get(), S.can_become_main); };
        return objc::send<BOOL, FallbackBlock>(self, "vl_canBecomeMainWindowWithFallback:", std::move(own));
    }
    static BOOL is_nonactivating_panel(id self, SEL) { return objc::send<BOOL>(self, "vl__isNonactivatingPanel"); }
};

void swizzle_answers(const char* class_name, const AnswerSelectors& selectors) {
    objc::Class* cls = objc::NSClassFromString(class_name);
    const std::pair<const char*, const char*> pairs[] = {
        {"canBecomeKeyWindow", selectors.can_become_key},
        {"canBecomeMainWindow", selectors.can_become_main},
        {"_isNonactivatingPanel", selectors.is_nonactivating_panel},
    };
    for (const auto& [target, exchanged] : pairs) {
        if (!swapInstanceMethods(cls, objc::sel(target), objc::sel(exchanged))) {
            macos::NSLog(std::string("[NativePellory_Plugin] Failed to swizzle ") + class_name + " '" + target + "'");
        }
    }
}

id swizzled_init(id self, SEL, macos::NSRect content, macos::NSWindowStyleMask mask, macos::NSBackingStoreType backing,
                 BOOL defer) {
    std::string name = objc::send<std::string>(self, "vl_className");
    if (name == kKeshWindow) {
        swizzle_keshWindow_methods();
    } else if (name == kInspectorWindow) {
        swizzle_wkInspectorWindow_methods();
    }
    id result = objc::send<id, macos::NSRect, macos::NSWindowStyleMask, macos::NSBackingStoreType, BOOL>(
        self, kExchangedInitializer, content, mask, backing, defer);
    if (name == kInspectorWindow && result) {
        objc::send<void, BOOL>(result, "setPreventsActivationSafe:", YES);
        objc::send<void, BOOL>(result, "setAllowsCursorRectsWhenInactiveSafe:", YES);
        objc::send<void, BOOL>(result, "setHidesOnDeactivate:", NO);
        objc::send<void, BOOL>(result, "setSetsCursorInBackgroundSafe:", YES);
        objc::send<void, std::int64_t>(result,
                                       "setVLFocusPolicy:", static_cast<std::int64_t>(VLWindowFocusPolicy::KeyOnly));
    }
    return result;
}

std::string vl_class_name(id self, SEL) { return class_name_of(self); }

// The category NSWindow(Swizzling): the exchanged methods live on NSWindow itself.
void load_swizzling_category() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace objc;
        load_focus_policy_category();
        Class* window = macos::NSWindow::class_object();
        class_addMethod(window, sel("vl_className"), imp(&vl_class_name), "@@:");
        class_addMethod(window, sel(kExchangedInitializer), imp(&swizzled_init), "@@:{CGRect=dddd}QQc");
        class_addMethod(window, sel(kKeshAnswers.can_become_key), imp(&Answers<kKeshAnswers>::can_become_key), "c@:");
        class_addMethod(window, sel(kKeshAnswers.can_become_main), imp(&Answers<kKeshAnswers>::can_become_main), "c@:");
        class_addMethod(window, sel(kKeshAnswers.is_nonactivating_panel),
                        imp(&Answers<kKeshAnswers>::is_nonactivating_panel), "c@:");
        class_addMethod(window, sel(kInspectorAnswers.can_become_key), imp(&Answers<kInspectorAnswers>::can_become_key),
                        "c@:");
        class_addMethod(window, sel(kInspectorAnswers.can_become_main),
                        imp(&Answers<kInspectorAnswers>::can_become_main), "c@:");
        class_addMethod(window, sel(kInspectorAnswers.is_nonactivating_panel),
                        imp(&Answers<kInspectorAnswers>::is_nonactivating_panel), "c@:");
    });
}

}  // namespace

BOOL swapInstanceMethods(objc::Class* cls, SEL target, SEL exchanged) {
    if (!cls) return NO;
    objc::Method* target_method = objc::class_getInstanceMethod(cls, target);
    objc::Method* exchanged_method = objc::class_getInstanceMethod(cls, exchanged);
    if (!target_method || !exchanged_method) return NO;
    std::string types = objc::method_getTypeEncoding(target_method);
    // An entry of the class's own, forwarding to the superclass, where the class only inherits
    // the target; a class that implements it keeps its entry and this add does nothing.
    if (objc::class_getInstanceMethod(objc::class_getSuperclass(cls), target) == target_method) {
        auto forwarding = forwarding_implementation(cls, target, types);
        if (!forwarding) return NO;
        if (objc::class_addMethod(cls, target, *forwarding, types)) {
            target_method = objc::class_getInstanceMethod(cls, target);
        }
    }
    objc::method_exchangeImplementations(target_method, exchanged_method);
    return YES;
}

void swizzle_keshWindow_methods() {
    static std::once_flag once;
    std::call_once(once, [] { swizzle_answers(kKeshWindow, kKeshAnswers); });
}

void swizzle_wkInspectorWindow_methods() {
    static std::once_flag once;
    std::call_once(once, [] { swizzle_answers(kInspectorWindow, kInspectorAnswers); });
}

}  // namespace native

extern "C" void swizzle_nswindow_initializer() {
    static std::once_flag once;
    std::call_once(once, [] {
        native::load_swizzling_category();
        if (!native::swapInstanceMethods(macos::NSWindow::class_object(), objc::sel(native::kInitializer),
                                         objc::sel(native::kExchangedInitializer))) {
            macos::NSLog("[NativePellory_Plugin] Failed to swizzle NSWindow initializer");
        }
    });
}
