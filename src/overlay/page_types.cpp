#include "overlay/page_types.h"

#include <nlohmann/json.hpp>

namespace pellory_host::overlay {

namespace jr = support::json_read;

namespace {

// A double as a number literal that reads back the same; a whole value keeps its ".0".
std::string number(double v) { return nlohmann::json(v).dump(); }

std::string fields(const char* type, std::initializer_list<std::pair<const char*, std::string>> values) {
    std::string out = std::string(type) + " {";
    const char* sep = " ";
    for (const auto& [name, value] : values) {
        out += sep + std::string(name) + ": " + value;
        sep = ", ";
    }
    return out + " }";
}

}  // namespace

std::string log_text(const Rect& r) {
    return fields("Rect",
                  {{"x", number(r.x)}, {"y", number(r.y)}, {"width", number(r.width)}, {"height", number(r.height)}});
}
std::string log_text(const EdgeInsets& i) {
    return fields(
        "EdgeInsets",
        {{"top", number(i.top)}, {"left", number(i.left)}, {"bottom", number(i.bottom)}, {"right", number(i.right)}});
}
std::string log_text(const TrackingAreaOptions& o) {
    return fields("TrackingAreaOptions", {{"emit_enter_leave", o.emitEnterLeave ? "true" : "false"},
                                          {"clickable", o.clickable ? "true" : "false"}});
}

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
