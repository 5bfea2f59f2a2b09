#pragma once
// Source file names as reports show them: from the top of the source tree ("src/app/entry.cpp"),
// whatever path the compiler was given.

#include <string_view>

namespace support {

// `file` as std::source_location gives it, without the part before the source tree's top; a
// file outside the tree is given unchanged.
std::string_view source_path(std::string_view file);

}  // namespace support
