#pragma once
// Upper-casing of UTF-8 text by the full Unicode mapping, the same whatever the locale: "ß"
// becomes "SS", "ﬁ" "FI", "ı" "I".

#include <string>
#include <string_view>

namespace support::unicode {

// Every well-formed code point replaced by its upper case; a byte that starts no well-formed
// sequence is kept as it is.
std::string to_upper(std::string_view utf8);

}  // namespace support::unicode
