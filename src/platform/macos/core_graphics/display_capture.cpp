#include "platform/macos/core_graphics/display_capture.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/macos/desktop/display_capture_control.h"

namespace macos {
namespace {

struct Captures {
    std::mutex mu;
    std::set<CGDirectDisplayID> captured;
    std::map<CGDirectDisplayID, internal::ModeSeen> modes;
    std::set<CGDisplayFadeReservationToken> reservations;
    CGDisplayFadeReservationToken next_token = 1;
    // Errors the next calls answer (tests only); success when zero.
    CGError capture_error = kCGErrorSuccess;
    CGError mode_error = kCGErrorSuccess;
    CGError fade_reservation_error = kCGErrorSuccess;
    int fades = 0;
};

Captures& captures() {
    static auto* c = new Captures();
    return *c;
}

bool known(CGDirectDisplayID display) { return CGDisplayCreateUUIDFromDisplayID(display).has_value(); }

}  // namespace

CGError CGDisplayCapture(CGDirectDisplayID display) {
    if (!known(display)) return kCGErrorIllegalArgument;
    std::lock_guard lock(captures().mu);
    if (captures().capture_error != kCGErrorSuccess) return captures().capture_error;
    captures().captured.insert(display);
    return kCGErrorSuccess;
}

CGError CGDisplayRelease(CGDirectDisplayID display) {
    std::lock_guard lock(captures().mu);
    return captures().captured.erase(display) ? kCGErrorSuccess : kCGErrorIllegalArgument;
}

CGError CGDisplaySetDisplayMode(CGDirectDisplayID display, CGDisplayModeRef mode, const void*) {
    if (!mode || !known(display)) return kCGErrorIllegalArgument;
    std::lock_guard lock(captures().mu);
    if (!captures().captured.count(display)) return kCGErrorFailure;  // only a captured display switches
    if (captures().mode_error != kCGErrorSuccess) return captures().mode_error;
    captures().modes[display] = internal::ModeSeen{mode->width, mode->height, mode->refresh_rate};
    return kCGErrorSuccess;
}

void CGRestorePermanentDisplayConfiguration() {
    std::lock_guard lock(captures().mu);
    captures().modes.clear();
}

CGError CGAcquireDisplayFadeReservation(CGDisplayReservationInterval, CGDisplayFadeReservationToken* token) {
    if (!token) return kCGErrorIllegalArgument;
    std::lock_guard lock(captures().mu);
    if (captures().fade_reservation_error != kCGErrorSuccess) {
        *token = kCGDisplayFadeReservationInvalidToken;
        return captures().fade_reservation_error;
    }
    *token = captures().next_token++;
    captures().reservations.insert(*token);
    return kCGErrorSuccess;
}

CGError CGDisplayFade(CGDisplayFadeReservationToken token, CGDisplayFadeInterval, CGDisplayBlendFraction,
                      CGDisplayBlendFraction, float, float, float, bool) {
    std::lock_guard lock(captures().mu);
    ++captures().fades;
    return captures().reservations.count(token) ? kCGErrorSuccess : kCGErrorIllegalArgument;
}

CGError CGReleaseDisplayFadeReservation(CGDisplayFadeReservationToken token) {
    std::lock_guard lock(captures().mu);
    return captures().reservations.erase(token) ? kCGErrorSuccess : kCGErrorIllegalArgument;
}

std::int32_t CGShieldingWindowLevel() { return 2147483628; }

namespace internal {
bool is_captured(CGDirectDisplayID display) {
    std::lock_guard lock(captures().mu);
    return captures().captured.count(display) != 0;
}
std::optional<ModeSeen> switched_mode(CGDirectDisplayID display) {
    std::lock_guard lock(captures().mu);
    auto it = captures().modes.find(display);
    if (it == captures().modes.end()) return std::nullopt;
    return it->second;
}
int open_fade_reservations() {
    std::lock_guard lock(captures().mu);
    return static_cast<int>(captures().reservations.size());
}
void reset_display_capture() {
    std::lock_guard lock(captures().mu);
    captures().captured.clear();
    captures().modes.clear();
    captures().reservations.clear();
    captures().capture_error = captures().mode_error = captures().fade_reservation_error = kCGErrorSuccess;
    captures().fades = 0;
}
}  // namespace internal

namespace testing {
void set_display_capture_error(CGError error) {
    std::lock_guard lock(captures().mu);
    captures().capture_error = error;
}
void set_display_mode_error(CGError error) {
    std::lock_guard lock(captures().mu);
    captures().mode_error = error;
}
void set_fade_reservation_error(CGError error) {
    std::lock_guard lock(captures().mu);
    captures().fade_reservation_error = error;
}
int display_fades() {
    std::lock_guard lock(captures().mu);
    return captures().fades;
}
}  // namespace testing
}  // namespace macos
