#pragma once
// The process-wide state of every window's tracking areas and the operations that evaluate an
// area against the pointer: the hit test, the emission rule and the click-through switch.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "overlay/pointer_events/pointer_events.h"
#include "shell/error.h"
#include "shell/window.h"

namespace pellory_host::mouse_tracking {

using pointer_events::EdgeInsets;
using pointer_events::PointerEventKind;
using pointer_events::Rect;

enum class MouseEventKind : std::uint8_t { move = 0, down = 1, up = 2 };

inline PointerEventKind pointer_kind(MouseEventKind kind) { return static_cast<PointerEventKind>(kind); }

// A pointer event in desktop points, origin at the primary screen's top-left corner, y down.
struct MouseEvent {
    double x = 0, y = 0;
    MouseEventKind kind = MouseEventKind::move;
};

// No region, a rectangle, or the content less insets (logical points of the window's content).
using TrackingAreaRegion = std::variant<std::monostate, Rect, EdgeInsets>;

// What the tracking code needs of one window: its queries (each may fail), the pointer event
// for its page and its click-through switch (queued; a failure is dropped).
class TrackedWindow {
public:
    virtual ~TrackedWindow() = default;
    virtual shell::Result<bool> is_visible() = 0;
    virtual shell::Result<shell::PhysicalPosition> inner_position() = 0;
    virtual shell::Result<shell::PhysicalSize> inner_size() = 0;
    virtual shell::Result<double> scale_factor() = 0;
    virtual void emit_pointer_event(const pointer_events::PointerEventDidEmit& event) = 0;
    virtual void set_ignore_cursor_events(bool ignore) = 0;
};

// Finds the window that bears a webview label; null when it is gone.
class WindowDirectory {
public:
    virtual ~WindowDirectory() = default;
    virtual std::unique_ptr<TrackedWindow> find(const std::string& label) = 0;
};

struct LogicalPoint {
    double x = 0, y = 0;
};

struct TrackingArea {
    TrackingAreaRegion region;
    std::string id;
    bool emit_enter_leave = false;
    bool clickable = false;
    bool inside = false;

    // The hit test: stores the region and, given a point, recomputes `inside` (bounds inclusive,
    // NaN outside) for the logical content size w × h.
    void handle_update_region(TrackingAreaRegion new_region, std::optional<LogicalPoint> point, double w, double h);
    // The emission rule, with `inside` already holding the new answer.
    void emit_events(bool previous, TrackedWindow& window, PointerEventKind kind, double ox, double oy) const;
};

struct WindowForwardingState {
    std::string label;
    std::optional<MouseEvent> last_event;
    std::map<std::string, TrackingArea> tracking_areas;
    std::uint32_t next_id = 0;

    // Whether some area is clickable and holds the pointer.
    bool clickable_under_pointer() const;
};

// The window takes clicks exactly when a clickable area holds the pointer.
inline void switch_click_through(TrackedWindow& window, bool clickable_under_pointer) {
    window.set_ignore_cursor_events(!clickable_under_pointer);
}

struct ForwardingState {
    std::map<std::string, WindowForwardingState> windows;

    // Replaces one area's region and re-evaluates it against the window's last pointer event.
    void tracking_area_set_region(const std::string& label, TrackedWindow& window, const std::string& id,
                                  TrackingAreaRegion region);
};

// One lock around the forwarding state. A holder that ends by an exception poisons it for good.
class PluginState {
public:
    // Runs `work` with the state locked; false (nothing run) when the lock is poisoned.
    template <class Work>
    bool with_state(Work&& work) {
        std::lock_guard lock(mutex_);
        if (poisoned_) return false;
        try {
            work(state_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
        return true;
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    ForwardingState state_;
};

// One pass over every window with tracking areas for one pointer event.
void send_mouse_event(PluginState& plugin_state, WindowDirectory& directory, const MouseEvent& event);

}  // namespace pellory_host::mouse_tracking
