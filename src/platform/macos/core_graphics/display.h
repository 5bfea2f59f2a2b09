#pragma once
// CoreGraphics display services and AppKit screens over one locked registry of displays. Every
// function here may be called from any thread. By default there is one display, id 1, 1440 × 900
// points at scale 2. A change of the displays posts the application's screen-parameters
// notification.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/macos/core_graphics/display_geometry.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

using CGDirectDisplayID = std::uint32_t;
using CGError = std::int32_t;
inline constexpr CGError kCGErrorSuccess = 0;
inline constexpr CGError kCGErrorFailure = 1000;
inline constexpr CGError kCGErrorIllegalArgument = 1001;

inline constexpr std::string_view NSApplicationDidChangeScreenParametersNotification =
    "NSApplicationDidChangeScreenParametersNotification";

// The UUID by which displays are told apart (ColorSync).
struct CFUUID {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const CFUUID&) const = default;
};

// With max_displays 0 and no buffer: the number of active displays in count. Otherwise fills the
// buffer with at most max_displays ids, main display first, and their number in count.
CGError CGGetActiveDisplayList(std::uint32_t max_displays, CGDirectDisplayID* active_displays,
                               std::uint32_t* display_count);
CGDirectDisplayID CGMainDisplayID();
// Bounds in points in the global display space (origin at the main display's top-left, y down).
// An unknown id gives the empty rectangle.
CGRect CGDisplayBounds(CGDirectDisplayID display);
std::size_t CGDisplayPixelsWide(CGDirectDisplayID display);
std::size_t CGDisplayPixelsHigh(CGDirectDisplayID display);
std::uint32_t CGDisplayModelNumber(CGDirectDisplayID display);
// None for an id the system never had.
std::optional<CFUUID> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display);

// Holds the display registry still while it lives, so that several calls from one thread see one
// configuration. The lock is re-entrant; posting the screen-parameters notification happens
// outside it.
class DisplayRegistryLock {
public:
    DisplayRegistryLock();
    ~DisplayRegistryLock();
    DisplayRegistryLock(const DisplayRegistryLock&) = delete;
    DisplayRegistryLock& operator=(const DisplayRegistryLock&) = delete;
};

// A display mode: reference-counted, created with one reference.
struct CGDisplayMode {
    std::size_t width = 0;
    std::size_t height = 0;
    double refresh_rate = 0;
    std::atomic<long> refs{1};
};
using CGDisplayModeRef = CGDisplayMode*;
CGDisplayModeRef CGDisplayModeCreate(std::size_t width, std::size_t height, double refresh_rate);
CGDisplayModeRef CGDisplayModeRetain(CGDisplayModeRef mode);
void CGDisplayModeRelease(CGDisplayModeRef mode);

// What NSScreen's deviceDescription holds: the display id under "NSScreenNumber".
struct NSDeviceDescription {
    std::optional<std::uint64_t> screen_number;
    std::optional<std::uint64_t> objectForKey(std::string_view key) const {
        return key == "NSScreenNumber" ? screen_number : std::nullopt;
    }
};

// One AppKit screen: a view of one display of the registry, answered afresh on every call.
class NSScreen : public objc::Object {
public:
    // The screens of the active displays that have one, the main display's first.
    static std::vector<objc::Strong<NSScreen>> screens();
    // The main display's screen; none when there is no display with a screen.
    static objc::Strong<NSScreen> mainScreen();
    static objc::Class* class_object();

    // In AppKit screen coordinates (origin at the main display's bottom-left, y up).
    NSRect frame() const;
    // The frame less the menu bar (on the main display) and the Dock (at the bottom).
    NSRect visibleFrame() const;
    CGFloat backingScaleFactor() const;
    NSDeviceDescription deviceDescription() const;
    CGDirectDisplayID display_id() const { return display_; }

    static objc::Strong<NSScreen> make(CGDirectDisplayID display);

private:
    explicit NSScreen(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_screen_instance(objc::Class*);
    CGDirectDisplayID display_ = 0;
};

// The menu bar's and the Dock's height in points, which visibleFrame leaves out.
inline constexpr CGFloat kMenuBarHeight = 25;
inline constexpr CGFloat kDockHeight = 70;

namespace detail {
void register_screen_classes();
}

}  // namespace macos
