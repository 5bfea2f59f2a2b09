#include "support/unicode_case.h"

#include <algorithm>
#include <iterator>

#include "support/unicode_upper_table.h"
#include "support/utf8.h"

namespace support::unicode {
namespace {

char32_t decode(std::string_view text, size_t i, size_t length) {
    auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
    switch (length) {
        case 1:
            return byte(0);
        case 2:
            return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default:
            return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_upper(char32_t c, std::string& out) {
    using detail::kUpperRanges;
    using detail::kUpperSpecials;
    auto special = std::lower_bound(std::begin(kUpperSpecials), std::end(kUpperSpecials), c,
                                    [](const detail::UpperSpecial& s, char32_t v) { return s.from < v; });
    if (special != std::end(kUpperSpecials) && special->from == c) {
        for (char32_t to : special->to)
            if (to != 0) encode(to, out);
        return;
    }
    // The last range that starts at or before c.
    auto range = std::upper_bound(std::begin(kUpperRanges), std::end(kUpperRanges), c,
                                  [](char32_t v, const detail::UpperRange& r) { return v < r.first; });
    if (range != std::begin(kUpperRanges)) {
        --range;
        if (c <= range->last && (c - range->first) % range->stride == 0) {
            encode(static_cast<char32_t>(static_cast<std::int32_t>(c) + range->delta), out);
            return;
        }
    }
    encode(c, out);
}

}  // namespace

std::string to_upper(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 'a' + 'A') : static_cast<char>(lead);
            ++i;
            continue;
        }
        size_t length = utf8::sequence_length(utf8, i);
        if (length == 0) {
            out += utf8[i++];
            continue;
        }
        append_upper(decode(utf8, i, length), out);
        i += length;
    }
    return out;
}

}  // namespace support::unicode
