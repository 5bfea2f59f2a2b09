#include "native/focus_policy.h"

#include <cstdint>
#include <mutex>

#include "platform/macos/appkit/window.h"
#include "platform/macos/foundation/foundation_objects.h"
#include "platform/macos/window_server/window_server_calls.h"

namespace native {
namespace {

using objc::BOOL;
using objc::id;
using objc::NO;
using objc::SEL;
using objc::YES;

// Only its address matters: the key of the policy's association.
char kVLFocusPolicyKey;

constexpr std::uint64_t kSetsCursorInBackgroundTag = 0x20;

std::int64_t focus_policy(id self, SEL) {
    auto* number = objc::cast<macos::NSNumber>(objc::objc_getAssociatedObject(self, &kVLFocusPolicyKey));
    return number ? number->integerValue() : 0;
}

void set_focus_policy(id self, SEL, std::int64_t policy) {
    auto number = macos::NSNumber::numberWithInteger(policy);
    objc::objc_setAssociatedObject(self, &kVLFocusPolicyKey, number.get(), objc::AssociationPolicy::RetainNonatomic);
}

std::int64_t policy_of(id window) { return objc::send<std::int64_t>(window, "vlFocusPolicy"); }

BOOL can_become_key_with_fallback(id self, SEL, FallbackBlock fallback) {
    switch (policy_of(self)) {
        case 1:
            return NO;
        case 2:
        case 3:
            return YES;
        default:
            return fallback ? fallback() : NO;
    }
}

BOOL can_become_main_with_fallback(id self, SEL, FallbackBlock fallback) {
    switch (policy_of(self)) {
        case 1:
        case 2:
            return NO;
        case 3:
            return YES;
        default:
            return fallback ? fallback() : NO;
    }
}

BOOL is_nonactivating_panel(id self, SEL) {
    auto policy = policy_of(self);
    return policy == 2 || policy == 3;
}

// Class method: the process-wide connection property.
void class_set_sets_cursor_in_background(id, SEL, BOOL flag) {
    auto main_connection = macos::weak_CGSMainConnectionID();
    auto set_property = macos::weak_CGSSetConnectionProperty();
    if (!main_connection || !set_property) return;
    auto cid = main_connection();
    auto target = main_connection();
    (void)set_property(cid, target, "SetsCursorInBackground", flag);
}

void set_prevents_activation(id self, SEL, BOOL flag) {
    SEL call = objc::sel("_setPreventsActivation:");
    if (objc::object_respondsToSelector(self, call)) objc::send<void, BOOL>(self, call, flag);
}

BOOL prevents_activation(id self, SEL) {
    SEL call = objc::sel("_preventsActivation");
    return objc::object_respondsToSelector(self, call) ? objc::send<BOOL>(self, call) : NO;
}

// Instance method: the window's tag bit, read, changed and written back.
void set_sets_cursor_in_background(id self, SEL, BOOL flag) {
    auto main_connection = macos::weak_CGSMainConnectionID();
    auto get_tags = macos::weak_CGSGetWindowTags();
    auto set_tags = macos::weak_CGSSetWindowTags();
    if (!main_connection || !get_tags || !set_tags) return;
    const auto window = static_cast<macos::CGSWindowID>(objc::send<std::int64_t>(self, "windowNumber"));
    std::uint64_t tags = 0;
    (void)get_tags(main_connection(), window, &tags, 64);
    if (flag) {
        tags |= kSetsCursorInBackgroundTag;
    } else {
        tags &= ~kSetsCursorInBackgroundTag;
    }
    (void)set_tags(main_connection(), window, &tags, 64);
}

void set_allows_cursor_rects_when_inactive(id self, SEL, BOOL flag) {
    SEL call = objc::sel("setAllowsCursorRectsWhenInactive:");
    if (objc::object_respondsToSelector(self, call)) objc::send<void, BOOL>(self, call, flag);
}

void load() {
    using namespace objc;
    Class* window = macos::NSWindow::class_object();
    class_addMethod(window, sel("vlFocusPolicy"), imp(&focus_policy), "q@:");
    class_addMethod(window, sel("setVLFocusPolicy:"), imp(&set_focus_policy), "v@:q");
    class_addMethod(window, sel("vl_canBecomeKeyWindowWithFallback:"), imp(&can_become_key_with_fallback), "c@:@?");
    class_addMethod(window, sel("vl_canBecomeMainWindowWithFallback:"), imp(&can_become_main_with_fallback), "c@:@?");
    class_addMethod(window, sel("vl__isNonactivatingPanel"), imp(&is_nonactivating_panel), "c@:");
    class_addMethod(object_getClass(window), sel("setSetsCursorInBackgroundSafe:"),
                    imp(&class_set_sets_cursor_in_background), "v@:c");
    class_addMethod(window, sel("setPreventsActivationSafe:"), imp(&set_prevents_activation), "v@:c");
    class_addMethod(window, sel("preventsActivationSafe"), imp(&prevents_activation), "c@:");
    class_addMethod(window, sel("setSetsCursorInBackgroundSafe:"), imp(&set_sets_cursor_in_background), "v@:c");
    class_addMethod(window, sel("setAllowsCursorRectsWhenInactiveSafe:"), imp(&set_allows_cursor_rects_when_inactive),
                    "v@:c");
}

}  // namespace

void load_focus_policy_category() {
    static std::once_flag once;
    std::call_once(once, load);
}

}  // namespace native
