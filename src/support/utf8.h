#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off
// sequence.

#include <cstddef>
#include <string>
#include <string_view>

namespace support::utf8 {

// Length of the well-formed sequence starting at text[i] (i < text.size()), or 0 when there is
// none.
size_t sequence_length(std::string_view text, size_t i);

bool is_valid(std::string_view text);

// The text with each byte that is not part of a well-formed sequence written as \xHH (two
// lower-case hex digits), for messages that must carry nothing but UTF-8.
std::string escape_ill_formed(std::string_view text);

// The text as well-formed UTF-8, for a writer that refuses anything else: a surrogate code unit
// in its three-byte form (which a text read as the page reads it may hold) is written as the six
// characters of its escape, \ud800 (lower-case hex digits), and any other byte that is not part of
// a well-formed sequence as \xHH. A well-formed text comes back unchanged.
std::string well_formed(std::string_view text);

// The code point of the well-formed sequence of `length` bytes at text[i].
char32_t decode(std::string_view text, size_t i, size_t length);

// Appends the code point's UTF-8 bytes.
void append(std::string& out, char32_t c);

}  // namespace support::utf8
