#include "windowing/platform_impl/macos/monitor.h"

#include <limits>

#include "platform/macos/appkit/window.h"

namespace kesh::platform_impl::platform {
namespace {

using macos::CGDirectDisplayID;

std::optional<macos::CFUUID> uuid_of(CGDirectDisplayID id) { return macos::CGDisplayCreateUUIDFromDisplayID(id); }

// The display behind a screen; a screen number that does not fit a display id names no display
// (cutting it to 32 bits could name another one).
std::optional<CGDirectDisplayID> display_id_of(macos::NSScreen& screen) {
    auto number = screen.deviceDescription().objectForKey("NSScreenNumber");
    if (!number || *number > std::numeric_limits<CGDirectDisplayID>::max()) return std::nullopt;
    return static_cast<CGDirectDisplayID>(*number);
}

}  // namespace

std::vector<MonitorHandle> available_monitors() {
    macos::DisplayRegistryLock hold;
    std::uint32_t n = 0;
    if (macos::CGGetActiveDisplayList(0, nullptr, &n) != macos::kCGErrorSuccess) return {};
    std::vector<CGDirectDisplayID> ids(n, 0);
    std::uint32_t m = 0;
    if (macos::CGGetActiveDisplayList(n, n ? ids.data() : nullptr, &m) != macos::kCGErrorSuccess) return {};
    if (n == 0) return {};
    std::vector<MonitorHandle> out;
    for (std::uint32_t i = 0; i < std::min(n, m); ++i) out.emplace_back(ids[i]);
    return out;
}

MonitorHandle primary_monitor() { return MonitorHandle(macos::CGMainDisplayID()); }

std::optional<MonitorHandle> from_point(double x, double y) {
    macos::DisplayRegistryLock hold;
    for (const MonitorHandle& m : available_monitors())
        if (macos::CGRectContainsPoint(macos::CGDisplayBounds(m.display_id()), macos::CGPoint{x, y})) return m;
    return std::nullopt;
}

std::optional<MonitorHandle> current_monitor_inner(macos::NSWindow* ns_window) {
    macos::DisplayRegistryLock hold;
    auto screen = ns_window->screen();
    if (!screen) return std::nullopt;
    auto id = display_id_of(*screen);
    if (!id) return std::nullopt;
    return MonitorHandle(*id);
}

objc::Strong<macos::NSScreen> MonitorHandle::ns_screen() const {
    macos::DisplayRegistryLock hold;
    auto uuid = uuid_of(display_id_);
    for (auto& screen : macos::NSScreen::screens()) {
        auto id = display_id_of(*screen);
        if (!id) continue;
        if (uuid_of(*id) == uuid) return screen;
    }
    return nullptr;
}

double MonitorHandle::scale_factor() const {
    macos::DisplayRegistryLock hold;
    auto screen = ns_screen();
    return screen ? screen->backingScaleFactor() : 1.0;
}

std::string MonitorHandle::name() const {
    return "Monitor #" + std::to_string(macos::CGDisplayModelNumber(display_id_));
}

dpi::PixelSize<std::uint32_t> MonitorHandle::size() const {
    macos::DisplayRegistryLock hold;
    dpi::PointSize points{static_cast<double>(macos::CGDisplayPixelsWide(display_id_)),
                          static_cast<double>(macos::CGDisplayPixelsHigh(display_id_))};
    return dpi::to_pixels<std::uint32_t>(points, scale_factor());
}

dpi::PixelPosition<std::int32_t> MonitorHandle::position() const {
    macos::DisplayRegistryLock hold;
    macos::CGRect bounds = macos::CGDisplayBounds(display_id_);
    return dpi::to_pixels<std::int32_t>(dpi::PointPosition{bounds.origin.x, bounds.origin.y}, scale_factor());
}

bool operator==(const MonitorHandle& a, const MonitorHandle& b) {
    auto ua = uuid_of(a.display_id_);
    auto ub = uuid_of(b.display_id_);
    if (!ua || !ub) return !ua && !ub && a.display_id_ == b.display_id_;
    return *ua == *ub;
}

VideoMode::VideoMode(dpi::PixelSize<std::uint32_t> size, std::uint16_t bit_depth, std::uint16_t refresh_rate,
                     MonitorHandle monitor, macos::CGDisplayModeRef native_mode)
    : size_(size), bit_depth_(bit_depth), refresh_rate_(refresh_rate), monitor_(monitor), native_mode_(native_mode) {}

VideoMode::VideoMode(const VideoMode& o)
    : size_(o.size_),
      bit_depth_(o.bit_depth_),
      refresh_rate_(o.refresh_rate_),
      monitor_(o.monitor_),
      native_mode_(macos::CGDisplayModeRetain(o.native_mode_)) {}

VideoMode& VideoMode::operator=(const VideoMode& o) {
    if (this == &o) return *this;
    macos::CGDisplayModeRef old = native_mode_;
    size_ = o.size_;
    bit_depth_ = o.bit_depth_;
    refresh_rate_ = o.refresh_rate_;
    monitor_ = o.monitor_;
    native_mode_ = macos::CGDisplayModeRetain(o.native_mode_);
    macos::CGDisplayModeRelease(old);
    return *this;
}

VideoMode::~VideoMode() { macos::CGDisplayModeRelease(native_mode_); }

bool operator==(const VideoMode& a, const VideoMode& b) {
    return a.size_ == b.size_ && a.bit_depth_ == b.bit_depth_ && a.refresh_rate_ == b.refresh_rate_ &&
           a.monitor_ == b.monitor_;
}

}  // namespace kesh::platform_impl::platform
