#pragma once
// Decompression of one complete brotli stream.

#include <optional>
#include <string>
#include <string_view>

namespace context {

// The decoded bytes, or nullopt when the stream is damaged, cut short or followed by extra
// bytes. The buffer starts at the stream's own size and grows as needed.
std::optional<std::string> brotli_decompress(std::string_view stream);

}  // namespace context
