#include "windowing/icon.h"

namespace kesh::icon {
namespace {
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::string dims(std::uint64_t w, std::uint64_t h) { return std::to_string(w) + "x" + std::to_string(h); }
}  // namespace

std::string BadIcon::to_string() const {
    using namespace bad_icon;
    return std::visit(
        Overload{
            [](const ByteCountNotDivisibleBy4& e) {
                return "The length of the `rgba` argument (" + std::to_string(e.byte_count) +
                       ") isn't divisible by 4, making it impossible to interpret as 32bpp RGBA pixels.";
            },
            [](const DimensionsVsPixelCount& e) {
                return "The specified dimensions (" + dims(e.width, e.height) +
                       ") don't match the number of pixels supplied by the `rgba` argument (" +
                       std::to_string(e.pixel_count) + "). For those dimensions, the expected pixel count is " +
                       std::to_string(e.width_x_height) + ".";
            },
            [](const DimensionsZero& e) {
                return "The specified dimensions (" + dims(e.width, e.height) + ") must be greater than zero.";
            },
            [](const DimensionsMultiplyOverflow& e) {
                return "The specified dimensions multiplication has overflowed (" + dims(e.width, e.height) + ").";
            },
            [](const OsError& e) { return "OS error when instantiating the icon: " + e.error; },
        },
        value);
}

support::Expected<Icon, BadIcon> Icon::from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                 std::uint32_t height) {
    using namespace bad_icon;
    if (width == 0 || height == 0) return support::unexpected(BadIcon{DimensionsZero{width, height}});
    if (rgba.size() % 4 != 0) return support::unexpected(BadIcon{ByteCountNotDivisibleBy4{rgba.size()}});
    std::uint64_t pixel_count = rgba.size() / 4;
    std::uint64_t expected = static_cast<std::uint64_t>(width) * height;
    if (pixel_count != expected)
        return support::unexpected(BadIcon{DimensionsVsPixelCount{width, height, expected, pixel_count}});
    Icon icon;
    icon.rgba_ = std::move(rgba);
    icon.width_ = width;
    icon.height_ = height;
    return icon;
}

}  // namespace kesh::icon
