#pragma once
// Text repair for request paths and pages: percent-decoding and lossy UTF-8.

#include <string>
#include <string_view>

namespace context {

// Each maximal ill-formed piece becomes one U+FFFD; well-formed UTF-8 passes unchanged.
std::string utf8_lossy(std::string bytes);

// "%XY" with two hex digits becomes that byte ("%" otherwise stays); the result is made
// well-formed with utf8_lossy.
std::string percent_decode_lossy(std::string_view text);

// Control characters (below U+0020, and U+007F) written as "\n", "\r", "\t" or "\x1b", and "\"
// as "\\", so that a client-controlled text cannot forge a log line.
std::string escape_for_log(std::string_view text);

}  // namespace context
