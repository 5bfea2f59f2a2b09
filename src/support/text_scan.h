#pragma once
// Finding where a run of plain bytes ends, eight bytes at a time: large messages are mostly
// such runs, and checking them a byte at a time was the slowest part of reading and writing
// them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace support::text_scan {
namespace detail {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t load(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Nonzero when a byte of the word is below n (n at most 128).
constexpr uint64_t has_less(uint64_t word, uint64_t n) { return (word - kOnes * n) & ~word & kHighs; }
// Nonzero when a byte of the word equals c.
constexpr uint64_t has_byte(uint64_t word, unsigned char c) {
    uint64_t x = word ^ (kOnes * c);
    return (x - kOnes) & ~x & kHighs;
}

// Whole words first, then the word that holds the byte, one byte at a time.
template <class WordPlain, class BytePlain>
size_t run_end(std::string_view text, size_t from, WordPlain word_plain, BytePlain byte_plain) {
    size_t i = from;
    while (i + 8 <= text.size() && word_plain(load(text.data() + i))) i += 8;
    while (i < text.size() && byte_plain(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

}  // namespace detail

// The first offset at or after `from` whose byte is not ASCII (0x80 or above); text.size() when none is.
inline size_t ascii_end(std::string_view text, size_t from) {
    return detail::run_end(
        text, from, [](uint64_t w) { return (w & detail::kHighs) == 0; }, [](unsigned char c) { return c < 0x80; });
}

// The first offset at or after `from` whose byte a JSON string must escape: a control
// character, a quote or a backslash; with `ascii_only`, also any byte of 0x80 or above.
inline size_t json_plain_end(std::string_view text, size_t from, bool ascii_only) {
    const uint64_t highs = ascii_only ? detail::kHighs : 0;
    return detail::run_end(
        text, from,
        [highs](uint64_t w) {
            return ((w & highs) | detail::has_less(w, 0x20) | detail::has_byte(w, '"') | detail::has_byte(w, '\\')) ==
                   0;
        },
        [ascii_only](unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && (!ascii_only || c < 0x80); });
}

}  // namespace support::text_scan
