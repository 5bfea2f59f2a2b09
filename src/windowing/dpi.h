#pragma once
// Positions and sizes in physical pixels and in points, and the conversions between them.
// pixels = points x scale factor (the backingScaleFactor of the window or monitor concerned).

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>

namespace kesh::dpi {

// The factor must be positive and normal; anything else stops the program.
bool validate_scale_factor(double scale_factor);
void check_scale_factor(double scale_factor);

// A double into an integer type: rounded half away from zero, clamped into the type's range,
// NaN giving 0. The clamp happens on the double, so no out-of-range conversion takes place.
template <class P>
P cast_component(double value) {
    if constexpr (std::is_floating_point_v<P>) {
        return static_cast<P>(value);
    } else {
        if (std::isnan(value)) return 0;
        double r = std::round(value);
        constexpr double lo = static_cast<double>(std::numeric_limits<P>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<P>::max());
        if (r <= lo) return std::numeric_limits<P>::min();
        if (r >= hi) return std::numeric_limits<P>::max();
        return static_cast<P>(r);
    }
}

struct PointPosition {
    double x = 0, y = 0;
    friend bool operator==(const PointPosition&, const PointPosition&) = default;
};
struct PointSize {
    double width = 0, height = 0;
    friend bool operator==(const PointSize&, const PointSize&) = default;
};

template <class P>
struct PixelPosition {
    P x{}, y{};
    friend bool operator==(const PixelPosition&, const PixelPosition&) = default;

    PointPosition to_points(double scale_factor) const {
        check_scale_factor(scale_factor);
        return {static_cast<double>(x) / scale_factor, static_cast<double>(y) / scale_factor};
    }
    template <class Q>
    PixelPosition<Q> cast() const {
        return {cast_component<Q>(static_cast<double>(x)), cast_component<Q>(static_cast<double>(y))};
    }
};

template <class P>
struct PixelSize {
    P width{}, height{};
    friend bool operator==(const PixelSize&, const PixelSize&) = default;

    PointSize to_points(double scale_factor) const {
        check_scale_factor(scale_factor);
        return {static_cast<double>(width) / scale_factor, static_cast<double>(height) / scale_factor};
    }
    template <class Q>
    PixelSize<Q> cast() const {
        return {cast_component<Q>(static_cast<double>(width)), cast_component<Q>(static_cast<double>(height))};
    }
};

template <class P>
PixelPosition<P> to_pixels(const PointPosition& p, double scale_factor) {
    check_scale_factor(scale_factor);
    return {cast_component<P>(p.x * scale_factor), cast_component<P>(p.y * scale_factor)};
}
template <class P>
PixelSize<P> to_pixels(const PointSize& s, double scale_factor) {
    check_scale_factor(scale_factor);
    return {cast_component<P>(s.width * scale_factor), cast_component<P>(s.height * scale_factor)};
}

// A value given in either unit. Pixel alternatives convert to pixels without the factor.
struct UnitPosition {
    std::variant<PixelPosition<int32_t>, PointPosition> value;

    template <class P>
    PixelPosition<P> to_pixels(double scale_factor) const {
        if (auto* px = std::get_if<0>(&value)) return px->template cast<P>();
        return dpi::to_pixels<P>(std::get<1>(value), scale_factor);
    }
    PointPosition to_points(double scale_factor) const {
        if (auto* px = std::get_if<0>(&value)) return px->to_points(scale_factor);
        return std::get<1>(value);
    }
    friend bool operator==(const UnitPosition&, const UnitPosition&) = default;
};

struct UnitSize {
    std::variant<PixelSize<uint32_t>, PointSize> value;

    template <class P>
    PixelSize<P> to_pixels(double scale_factor) const {
        if (auto* px = std::get_if<0>(&value)) return px->template cast<P>();
        return dpi::to_pixels<P>(std::get<1>(value), scale_factor);
    }
    PointSize to_points(double scale_factor) const {
        if (auto* px = std::get_if<0>(&value)) return px->to_points(scale_factor);
        return std::get<1>(value);
    }
    friend bool operator==(const UnitSize&, const UnitSize&) = default;
};

struct UnitLength {
    std::variant<int32_t, double> value;

    template <class P>
    P to_pixels(double scale_factor) const {
        if (auto* px = std::get_if<0>(&value)) return cast_component<P>(static_cast<double>(*px));
        check_scale_factor(scale_factor);
        return cast_component<P>(std::get<1>(value) * scale_factor);
    }
    double to_points(double scale_factor) const {
        if (auto* px = std::get_if<0>(&value)) {
            check_scale_factor(scale_factor);
            return static_cast<double>(*px) / scale_factor;
        }
        return std::get<1>(value);
    }
    friend bool operator==(const UnitLength&, const UnitLength&) = default;
};

// A length or factor as the debug forms print it (shortest of fixed and exponent form).
std::string debug_number(double v);
std::string debug_string(const PointPosition& p);
std::string debug_string(const PointSize& s);
template <class P>
std::string debug_string(const PixelPosition<P>& p) {
    return "PixelPosition { x: " + std::to_string(p.x) + ", y: " + std::to_string(p.y) + " }";
}
template <class P>
std::string debug_string(const PixelSize<P>& s) {
    return "PixelSize { width: " + std::to_string(s.width) + ", height: " + std::to_string(s.height) + " }";
}

}  // namespace kesh::dpi
