#pragma once
// Monitors: which displays exist, which one lies under a point, which one a window is on, and
// for each its name, size, position, scale factor and screen. A monitor is a display id; every
// answer is asked of the display services again at the call. Each query reads one consistent
// display configuration (it holds the display registry while it reads), and every function here
// may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/macos/core_graphics/display.h"
#include "platform/macos/objc/objc_runtime.h"
#include "windowing/dpi.h"

namespace macos {
class NSWindow;
}

namespace kesh::platform_impl::platform {

class MonitorHandle {
public:
    MonitorHandle() = default;
    explicit MonitorHandle(std::uint32_t display_id) : display_id_(display_id) {}

    std::uint32_t display_id() const { return display_id_; }
    // "Monitor #" and the display's model number.
    std::string name() const;
    dpi::PixelSize<std::uint32_t> size() const;
    dpi::PixelPosition<std::int32_t> position() const;
    // The screen's backing scale factor; 1.0 when no screen shows the display.
    double scale_factor() const;
    // The screen that shows the display (+1 for the caller), or none.
    objc::Strong<macos::NSScreen> ns_screen() const;

    // Equal when the displays have the same UUID; the raw ids are not compared.
    friend bool operator==(const MonitorHandle& a, const MonitorHandle& b);

private:
    std::uint32_t display_id_ = 0;
};

// The active displays in the order the display services give them (the main display first);
// empty when the list cannot be read.
std::vector<MonitorHandle> available_monitors();
MonitorHandle primary_monitor();
// The first monitor whose bounds contain the point (logical points, global display space).
std::optional<MonitorHandle> from_point(double x, double y);
// The monitor of the screen the window is on, or none.
std::optional<MonitorHandle> current_monitor_inner(macos::NSWindow* ns_window);

// One display mode of one monitor; owns a reference to its display mode.
class VideoMode {
public:
    VideoMode(dpi::PixelSize<std::uint32_t> size, std::uint16_t bit_depth, std::uint16_t refresh_rate,
              MonitorHandle monitor, macos::CGDisplayModeRef native_mode);  // takes the reference
    VideoMode(const VideoMode& other);
    VideoMode& operator=(const VideoMode& other);
    ~VideoMode();

    dpi::PixelSize<std::uint32_t> size() const { return size_; }
    std::uint16_t bit_depth() const { return bit_depth_; }
    std::uint16_t refresh_rate() const { return refresh_rate_; }
    const MonitorHandle& monitor() const { return monitor_; }
    macos::CGDisplayModeRef native_mode() const { return native_mode_; }

    // Size, depth and rate equal, then the monitors by UUID; the native mode is not compared.
    friend bool operator==(const VideoMode& a, const VideoMode& b);

private:
    dpi::PixelSize<std::uint32_t> size_;
    std::uint16_t bit_depth_ = 0;
    std::uint16_t refresh_rate_ = 0;
    MonitorHandle monitor_;
    macos::CGDisplayModeRef native_mode_ = nullptr;
};

}  // namespace kesh::platform_impl::platform
