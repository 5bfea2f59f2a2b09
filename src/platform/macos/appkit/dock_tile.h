#pragma once
// The application's Dock tile and what draws into it: the tile (badge, content view, size,
// display), the image and progress-indicator views, colours and rounded paths filled in the
// current colour, the process transformation that shows or hides the Dock icon, and the uptime
// clock. What is drawn is recorded (testing_dock.h reads it back).

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/macos/appkit/cursor.h"
#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/carbon/carbon_keyboard.h"  // OSStatus and its codes
#include "platform/macos/core_graphics/display_geometry.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

// ---- ApplicationServices -------------------------------------------------------------------
struct ProcessSerialNumber {
    std::uint32_t highLongOfPSN = 0;
    std::uint32_t lowLongOfPSN = 0;
};
inline constexpr std::uint32_t kCurrentProcess = 2;
using ProcessApplicationTransformState = std::uint32_t;
inline constexpr ProcessApplicationTransformState kProcessTransformToForegroundApplication = 1;
inline constexpr ProcessApplicationTransformState kProcessTransformToUIElementApplication = 4;

// Moves the process to the state; only the current process can be moved.
OSStatus TransformProcessType(const ProcessSerialNumber* psn, ProcessApplicationTransformState state);

// ---- clocks --------------------------------------------------------------------------------
enum class ClockId { UptimeRaw };
inline constexpr ClockId CLOCK_UPTIME_RAW = ClockId::UptimeRaw;
// The uptime clock (the platform's monotonic clock: virtual under test). Answers 0.
int clock_gettime(ClockId clock, timespec* out);

// ---- images and views ----------------------------------------------------------------------
class NSImageView : public NSView {
public:
    static objc::Class* class_object();
    static objc::Strong<NSImageView> imageViewWithImage(NSImage* image);
    NSImage* image() const { return image_.get(); }

private:
    friend objc::Object* make_image_view_instance(objc::Class*);
    explicit NSImageView(objc::Class* cls) : NSView(cls) {}
    objc::Strong<NSImage> image_;
};

class NSProgressIndicator : public NSView {
public:
    static objc::Class* class_object();
    double doubleValue() const { return value_; }
    void setDoubleValue(double value) {
        objc::message_sent("setDoubleValue:");
        value_ = value;
    }

private:
    friend objc::Object* make_progress_indicator_instance(objc::Class*);
    explicit NSProgressIndicator(objc::Class* cls) : NSView(cls) {}
    double value_ = 0;
};

// ---- drawing -------------------------------------------------------------------------------
NSRect NSInsetRect(NSRect rect, CGFloat dx, CGFloat dy);

struct NSBezierPath {
    NSRect rect;
    CGFloat x_radius = 0;
    CGFloat y_radius = 0;

    static NSBezierPath bezierPathWithRoundedRect_xRadius_yRadius(NSRect rect, CGFloat x_radius, CGFloat y_radius) {
        objc::message_sent("bezierPathWithRoundedRect:xRadius:yRadius:");
        return {rect, x_radius, y_radius};
    }
    // Fills the path with the current colour.
    void fill() const;
};

// ---- the Dock tile -------------------------------------------------------------------------
class NSDockTile {
public:
    const std::optional<std::string>& badgeLabel() const { return badge_label_; }
    // nullopt (nil) removes the badge.
    void setBadgeLabel(std::optional<std::string> label) {
        objc::message_sent("setBadgeLabel:");
        badge_label_ = std::move(label);
    }
    NSView* contentView() const { return content_view_.get(); }
    void setContentView(NSView* view) { content_view_ = objc::Strong<NSView>::retain(view); }
    NSSize size() const {
        objc::message_sent("size");
        return {128, 128};
    }
    // Draws the content view (and its visible subviews) into the tile now.
    void display();

private:
    std::optional<std::string> badge_label_;
    objc::Strong<NSView> content_view_;
};

// The application's tile; nullptr when the Dock has none for it.
NSDockTile* application_dock_tile();
// The application's icon.
objc::Strong<NSImage> application_icon_image();

// One filled path: its rectangle, radii and the colour it was filled with.
struct DockFill {
    NSRect rect;
    CGFloat x_radius;
    CGFloat y_radius;
    NSColor color;
};

namespace detail {
void register_dock_classes();
}

}  // namespace macos
