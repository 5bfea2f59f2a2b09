#pragma once
// Window icons: RGBA bytes (4 per pixel, row by row) with a width and a height in pixels.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "support/expected.h"

namespace kesh::icon {

namespace bad_icon {
struct ByteCountNotDivisibleBy4 {
    std::size_t byte_count = 0;
};
struct DimensionsVsPixelCount {
    std::uint32_t width = 0, height = 0;
    std::uint64_t width_x_height = 0;
    std::uint64_t pixel_count = 0;
};
struct DimensionsZero {
    std::uint32_t width = 0, height = 0;
};
struct DimensionsMultiplyOverflow {
    std::uint32_t width = 0, height = 0;
};
struct OsError {
    std::string error;
};
}  // namespace bad_icon

struct BadIcon {
    std::variant<bad_icon::ByteCountNotDivisibleBy4, bad_icon::DimensionsVsPixelCount, bad_icon::DimensionsZero,
                 bad_icon::DimensionsMultiplyOverflow, bad_icon::OsError>
        value;
    std::string to_string() const;
};

class Icon {
public:
    // Checks the dimensions against the bytes; the first check that fails gives its error.
    static support::Expected<Icon, BadIcon> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height);
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

private:
    std::vector<std::uint8_t> rgba_;
    std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace kesh::icon
