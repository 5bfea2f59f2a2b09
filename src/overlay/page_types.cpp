#include "overlay/page_types.h"

namespace pellory_host::overlay {

namespace jr = support::json_read;

jr::Result<Rect> read_rect(const jr::Json& value) {
    static const std::vector<jr::Field<Rect>> fields = {
        jr::f64_field("x", &Rect::x),
        jr::f64_field("y", &Rect::y),
        jr::f64_field("width", &Rect::width),
        jr::f64_field("height", &Rect::height),
    };
    return jr::read_struct(value, "Rect", fields);
}

jr::Result<EdgeInsets> read_edge_insets(const jr::Json& value) {
    static const std::vector<jr::Field<EdgeInsets>> fields = {
        jr::f64_field("top", &EdgeInsets::top),
        jr::f64_field("left", &EdgeInsets::left),
        jr::f64_field("bottom", &EdgeInsets::bottom),
        jr::f64_field("right", &EdgeInsets::right),
    };
    return jr::read_struct(value, "EdgeInsets", fields);
}

jr::Result<TrackingAreaOptions> read_tracking_area_options(const jr::Json& value) {
    static const std::vector<jr::Field<TrackingAreaOptions>> fields = {
        jr::bool_field("emitEnterLeave", &TrackingAreaOptions::emitEnterLeave),
        jr::bool_field("clickable", &TrackingAreaOptions::clickable),
    };
    return jr::read_struct(value, "TrackingAreaOptions", fields);
}

}  // namespace pellory_host::overlay
