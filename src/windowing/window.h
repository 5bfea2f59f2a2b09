#pragma once
// The platform-independent window records: the attributes a window is created with, its size
// constraints, the fullscreen request, and the window handle the webview shell keeps.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/macos/objc/objc_runtime.h"
#include "support/expected.h"
#include "windowing/dpi.h"
#include "windowing/error.h"
#include "windowing/icon.h"
#include "windowing/platform_impl/macos/monitor.h"
#include "windowing/window_id.h"

namespace kesh::platform_impl::platform {
class UnownedWindow;
}

namespace kesh::window {

// Minimum and maximum content size; an absent minimum is no lower bound, an absent maximum no
// upper bound.
struct WindowSizeConstraints {
    std::optional<dpi::UnitLength> min_width, min_height, max_width, max_height;

    // The desired size limited by the constraints, in pixels. Where a maximum is below its
    // minimum (after rounding to pixels) the minimum wins.
    dpi::UnitSize clamp(dpi::UnitSize desired, double scale_factor) const;
};

// Exclusive: a video mode of one monitor. Borderless: a monitor, or the window's current one.
struct Fullscreen {
    struct Exclusive {
        platform_impl::platform::VideoMode video_mode;
    };
    struct Borderless {
        std::optional<platform_impl::platform::MonitorHandle> monitor;
    };
    std::variant<Exclusive, Borderless> value;
};

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

enum class UserAttentionType { Critical, Informational };

struct WindowCreationAttributes {
    std::string title;
    std::optional<dpi::UnitSize> inner_size;  // absent: 800 × 600 pixels
    WindowSizeConstraints inner_size_constraints;
    std::optional<dpi::UnitPosition> position;  // absent: centred
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool closable = true;
    std::optional<Fullscreen> fullscreen;
    bool maximized = false;
    bool visible = true;
    bool transparent = false;
    bool decorations = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    std::optional<icon::Icon> window_icon;
    std::optional<Theme> preferred_theme;
    bool focused = true;
    bool focusable = true;
    bool content_protection = false;
    bool visible_on_all_workspaces = false;
    std::optional<Color> background_color;
};

// The handle the shell keeps: the window object and the window's delegate. Releasing the last
// handle closes the window (on the main thread) and frees it.
class Window {
public:
    // Creates a window on the main thread (elsewhere the program stops); `has_shadow` is the
    // platform window's shadow.
    static support::Expected<std::shared_ptr<Window>, error::OsError> create(WindowCreationAttributes attributes,
                                                                             bool has_shadow);

    Window(std::shared_ptr<platform_impl::platform::UnownedWindow> window, objc::Strong<objc::Object> delegate);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    platform_impl::platform::UnownedWindow& operator*() const { return *window_; }
    platform_impl::platform::UnownedWindow* operator->() const { return window_.get(); }
    const std::shared_ptr<platform_impl::platform::UnownedWindow>& window() const { return window_; }
    WindowId id() const;

    // Lets clicks pass through the window to what lies below it, or takes them again (deferred).
    void set_ignore_cursor_events(bool ignore);
    // Joins all Spaces (bit 0 of the collection behaviour) or leaves them.
    void set_visible_on_all_workspaces(bool visible);
    // The window's content view, not retained; valid while the window lives.
    objc::id window_handle() const;

    // Geometry and state, for callers outside the layer (the platform window's own operations,
    // on the same threads and with the same deferral).
    double scale_factor() const;
    dpi::PixelSize<std::uint32_t> inner_size() const;
    dpi::PixelSize<std::uint32_t> outer_size() const;
    std::optional<dpi::PixelPosition<std::int32_t>> inner_position() const;
    std::optional<dpi::PixelPosition<std::int32_t>> outer_position() const;
    void set_inner_size(dpi::UnitSize size);
    void set_outer_position(dpi::UnitPosition position);
    void set_visible(bool visible);
    bool is_visible() const;
    // The window server's number of the window.
    std::int64_t window_number() const;
    void set_always_on_top(bool on_top);
    void set_title(std::string_view title);

private:
    std::shared_ptr<platform_impl::platform::UnownedWindow> window_;
    objc::Strong<objc::Object> delegate_;
};

}  // namespace kesh::window
