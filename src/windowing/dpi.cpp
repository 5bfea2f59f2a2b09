#include "windowing/dpi.h"

#include <cstdio>

#include "support/fatal.h"

namespace kesh::dpi {
namespace {

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

bool validate_scale_factor(double scale_factor) {
    return std::signbit(scale_factor) == false && std::isnormal(scale_factor);
}

void check_scale_factor(double scale_factor) {
    if (!validate_scale_factor(scale_factor)) support::fatal("assertion failed: validate_scale_factor(scale_factor)");
}

std::string debug_string(const PointPosition& p) { return "PointPosition { x: " + num(p.x) + ", y: " + num(p.y) + " }"; }

std::string debug_string(const PointSize& s) {
    return "PointSize { width: " + num(s.width) + ", height: " + num(s.height) + " }";
}

}  // namespace kesh::dpi
