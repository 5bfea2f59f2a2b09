#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off
// sequence.

#include <cstddef>
#include <string_view>

namespace support::utf8 {

// Length of the well-formed sequence starting at text[i] (i < text.size()), or 0 when there is
// none.
size_t sequence_length(std::string_view text, size_t i);

bool is_valid(std::string_view text);

}  // namespace support::utf8
