#include "windowing/dpi.h"

#include <cstdio>

#include "support/fatal.h"

namespace kesh::dpi {

std::string debug_number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

bool validate_scale_factor(double scale_factor) {
    return std::signbit(scale_factor) == false && std::isnormal(scale_factor);
}

void check_scale_factor(double scale_factor) {
    if (!validate_scale_factor(scale_factor)) support::fatal("assertion failed: validate_scale_factor(scale_factor)");
}

std::string debug_string(const PointPosition& p) {
    return "PointPosition { x: " + debug_number(p.x) + ", y: " + debug_number(p.y) + " }";
}

std::string debug_string(const PointSize& s) {
    return "PointSize { width: " + debug_number(s.width) + ", height: " + debug_number(s.height) + " }";
}

}  // namespace kesh::dpi
