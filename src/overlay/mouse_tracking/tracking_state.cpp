#include "overlay/mouse_tracking/tracking_state.h"

#include <vector>

namespace pellory_host::mouse_tracking {
namespace {

using pointer_events::PointerEventDidEmit;
using pointer_events::whole_pixel;

void emit_pointer_event(const std::string& id, TrackedWindow& window, PointerEventKind kind, double ox, double oy) {
    window.emit_pointer_event(PointerEventDidEmit{kind, {whole_pixel(ox), whole_pixel(oy)}, id});
}

// The window's geometry for one evaluation; none when a query fails.
struct Geometry {
    bool visible = false;
    shell::PhysicalPosition position;
    shell::PhysicalSize size;
    double scale = 1;
};

std::optional<Geometry> query_for_pass(TrackedWindow& window) {
    Geometry g;
    auto visible = window.is_visible();
    if (!visible) return std::nullopt;
    auto position = window.inner_position();
    if (!position) return std::nullopt;
    auto scale = window.scale_factor();
    if (!scale) return std::nullopt;
    auto size = window.inner_size();
    if (!size) return std::nullopt;
    auto scale_again = window.scale_factor();
    if (!scale_again) return std::nullopt;
    g.visible = *visible;
    g.position = *position;
    g.size = *size;
    g.scale = *scale_again;
    return g;
}

}  // namespace

void TrackingArea::handle_update_region(TrackingAreaRegion new_region, std::optional<LogicalPoint> point, double w,
                                        double h) {
    region = std::move(new_region);
    if (!point) return;
    const double px = point->x, py = point->y;
    if (const auto* r = std::get_if<Rect>(&region)) {
        inside = r->x <= px && px <= r->x + r->width && r->y <= py && py <= r->y + r->height;
    } else if (const auto* i = std::get_if<EdgeInsets>(&region)) {
        inside = i->left <= px && px <= w - i->right && i->top <= py && py <= h - i->bottom;
    } else {
        inside = false;
    }
}

void TrackingArea::emit_events(bool previous, TrackedWindow& window, PointerEventKind kind, double ox,
                               double oy) const {
    if (previous != inside && emit_enter_leave) {
        if (inside) {
            emit_pointer_event(id, window, PointerEventKind::pointerenter, ox, oy);
            emit_pointer_event(id, window, kind, ox, oy);
        } else {
            emit_pointer_event(id, window, PointerEventKind::pointerleave, ox, oy);
        }
        return;
    }
    if (inside) emit_pointer_event(id, window, kind, ox, oy);
}

bool WindowForwardingState::clickable_under_pointer() const {
    for (const auto& [id, area] : tracking_areas)
        if (area.clickable && area.inside) return true;
    return false;
}

void ForwardingState::tracking_area_set_region(const std::string& label, TrackedWindow& window, const std::string& id,
                                               TrackingAreaRegion region) {
    auto entry = windows.find(label);
    if (entry == windows.end()) return;
    WindowForwardingState& w = entry->second;
    const bool before = w.clickable_under_pointer();

    [&] {
        auto visible = window.is_visible();
        if (!visible) return;
        auto size = window.inner_size();
        if (!size) return;
        auto scale = window.scale_factor();
        if (!scale) return;
        auto area = w.tracking_areas.find(id);
        if (area == w.tracking_areas.end()) return;
        if (!w.last_event) {
            area->second.region = std::move(region);
            return;
        }
        auto position = window.inner_position();
        if (!position) return;
        auto scale_now = window.scale_factor();
        if (!scale_now) return;
        const double width = static_cast<double>(size->width) / *scale;
        const double height = static_cast<double>(size->height) / *scale;
        const double ox = w.last_event->x * *scale_now - position->x;
        const double oy = w.last_event->y * *scale_now - position->y;
        const bool previous = area->second.inside;
        area->second.handle_update_region(std::move(region), LogicalPoint{ox / *scale, oy / *scale}, width, height);
        if (*visible) area->second.emit_events(previous, window, pointer_kind(w.last_event->kind), ox, oy);
    }();

    if (w.clickable_under_pointer() != before) switch_click_through(window, !before);
}

void send_mouse_event(PluginState& plugin_state, WindowDirectory& directory, const MouseEvent& event) {
    plugin_state.with_state([&](ForwardingState& state) {
        std::vector<std::string> gone;
        for (auto& [label, w] : state.windows) {
            auto window = directory.find(label);
            if (!window) {
                gone.push_back(label);
                continue;
            }
            const bool before = w.clickable_under_pointer();
            if (auto g = query_for_pass(*window)) {
                if (g->visible && !w.tracking_areas.empty()) {
                    const double s = g->scale;
                    const double ox = event.x * s - g->position.x;
                    const double oy = event.y * s - g->position.y;
                    const LogicalPoint point{ox / s, oy / s};
                    const double width = static_cast<double>(g->size.width) / s;
                    const double height = static_cast<double>(g->size.height) / s;
                    for (auto& [id, area] : w.tracking_areas) {
                        const bool previous = area.inside;
                        area.handle_update_region(area.region, point, width, height);
                        area.emit_events(previous, *window, pointer_kind(event.kind), ox, oy);
                    }
                }
                w.last_event = event;
            }
            if (w.clickable_under_pointer() != before) switch_click_through(*window, !before);
        }
        for (const auto& label : gone) state.windows.erase(label);
    });
}

}  // namespace pellory_host::mouse_tracking
