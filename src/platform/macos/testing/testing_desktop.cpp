#include "platform/macos/testing/testing_desktop.h"

#include "platform/macos/desktop/desktop_internal.h"

namespace macos::testing {

void set_accessibility_trusted(bool trusted) { internal::set_accessibility_trusted(trusted); }
std::optional<bool> last_accessibility_prompt() { return internal::last_accessibility_prompt(); }
void refuse_tap_creation(bool refuse) { internal::set_tap_creation_refused(refuse); }

int post_pointer_event(CGEventType type, CGPoint location, std::int64_t user_data) {
    CGMouseButton button =
        type == kCGEventRightMouseDown || type == kCGEventRightMouseUp || type == kCGEventRightMouseDragged
            ? kCGMouseButtonRight
            : kCGMouseButtonLeft;
    CGEventRef event = CGEventCreateMouseEvent(nullptr, type, location, button);
    CGEventSetIntegerValueField(event, kCGEventSourceUserData, user_data);
    int taken = CGEventPost(kCGSessionEventTap, event);
    CFRelease(static_cast<CFTypeRef>(event));
    return taken;
}

int raise_tap_timeout() { return desktop::disable_taps_by_timeout(); }

std::vector<bool> tap_enable_calls(CFMachPortRef tap) { return internal::tap_enable_calls(tap); }
bool tap_is_enabled(CFMachPortRef tap) { return CGEventTapIsEnabled(tap); }
int live_tap_count() { return internal::live_tap_count(); }

void set_operating_system_version(NSOperatingSystemVersion version) { internal::set_operating_system_version(version); }

}  // namespace macos::testing
