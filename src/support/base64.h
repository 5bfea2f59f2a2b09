#pragma once
// Standard Base64 (RFC 4648, with padding).

#include <optional>
#include <string>
#include <string_view>

namespace support::base64 {

std::string encode(std::string_view bytes);
// nullopt when the text is not padded standard Base64.
std::optional<std::string> decode(std::string_view text);

}  // namespace support::base64
