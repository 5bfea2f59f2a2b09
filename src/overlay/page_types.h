#pragma once
// Page-facing argument types of the overlay commands and their JSON readers.

#include <string>

#include "support/json_read.h"

namespace pellory_host::overlay {

// Logical points relative to a window's content (a tracking area) or physical pixels (a
// monitor's bounds).
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Logical points from the content's edges.
struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

struct TrackingAreaOptions {
    bool emitEnterLeave = false;
    bool clickable = false;
};

// How the types appear as fields of a logging span: the type's name and its fields in
// declaration order, Rect { x: 10.0, y: 20.0, width: 300.0, height: 40.0 }.
std::string log_text(const Rect& rect);
std::string log_text(const EdgeInsets& insets);
std::string log_text(const TrackingAreaOptions& options);

support::json_read::Result<Rect> read_rect(const support::json_read::Json& value);
support::json_read::Result<EdgeInsets> read_edge_insets(const support::json_read::Json& value);
support::json_read::Result<TrackingAreaOptions> read_tracking_area_options(const support::json_read::Json& value);

}  // namespace pellory_host::overlay
