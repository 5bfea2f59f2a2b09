#pragma once
// The values the host writes to pages about the pointer: the position and kind of a pointer
// event, the monitor under the pointer, and the payloads of the two pointer events.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "overlay/page_types.h"

namespace pellory_host::pointer_events {

using overlay::EdgeInsets;
using overlay::Rect;

inline constexpr const char* kPointerEventDidEmit = "pointer-event-did-emit";
inline constexpr const char* kPointerMonitorDidChange = "pointer-monitor-did-change";

// Numbers 0 to 2 equal the kinds of the pointer pipeline's mouse events.
enum class PointerEventKind : std::uint8_t {
    pointermove = 0,
    pointerdown = 1,
    pointerup = 2,
    pointerenter = 3,
    pointerleave = 4
};
std::string_view to_string(PointerEventKind kind);

// Whole physical pixels from the top-left corner of a window's content.
struct Position {
    std::int32_t x = 0, y = 0;
};

// A physical offset as a whole pixel: NaN gives 0, values are clamped to the signed 32-bit
// range, the fraction is dropped.
std::int32_t whole_pixel(double offset);

struct PointerEventDidEmit {
    PointerEventKind kind = PointerEventKind::pointermove;
    Position position;
    std::string window_label;  // the tracking area's id
};

// A display: position and size in physical pixels, and physical pixels per point.
struct Monitor {
    Rect bounds;
    double scale_factor = 1;
};

struct PointerMonitorDidChange {
    std::optional<Monitor> monitor;
};

// Compact JSON, keys in declaration order.
nlohmann::ordered_json to_json(const PointerEventDidEmit& event);
// null for no monitor; a double that is not finite is written as null.
nlohmann::ordered_json to_json(const std::optional<Monitor>& monitor);
nlohmann::ordered_json to_json(const PointerMonitorDidChange& change);

}  // namespace pellory_host::pointer_events
