#pragma once
// Writing JSON text by hand where the exact bytes matter.

#include <string>
#include <string_view>

namespace support::json_write {

// Appends text as a quoted JSON string: quote, backslash and control characters escaped (the
// short escapes where JSON has one, \u00xx otherwise); every other byte, non-ASCII included, is
// copied as it is.
void write_string(std::string& out, std::string_view text);

}  // namespace support::json_write
