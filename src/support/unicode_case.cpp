#include "support/unicode_case.h"

#include <algorithm>
#include <iterator>

#include "support/unicode_upper_table.h"
#include "support/utf8.h"

namespace support::unicode {
namespace {

void append_upper(char32_t c, std::string& out) {
    using detail::kUpperRanges;
    using detail::kUpperSpecials;
    auto special = std::lower_bound(std::begin(kUpperSpecials), std::end(kUpperSpecials), c,
                                    [](const detail::UpperSpecial& s, char32_t v) { return s.from < v; });
    if (special != std::end(kUpperSpecials) && special->from == c) {
        for (char32_t to : special->to)
            if (to != 0) utf8::append(out, to);
        return;
    }
    // The last range that starts at or before c.
    auto range = std::upper_bound(std::begin(kUpperRanges), std::end(kUpperRanges), c,
                                  [](char32_t v, const detail::UpperRange& r) { return v < r.first; });
    if (range != std::begin(kUpperRanges)) {
        --range;
        if (c <= range->last && (c - range->first) % range->stride == 0) {
            utf8::append(out, static_cast<char32_t>(static_cast<std::int32_t>(c) + range->delta));
            return;
        }
    }
    utf8::append(out, c);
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
        append_upper(utf8::decode(utf8, i, length), out);
        i += length;
    }
    return out;
}

}  // namespace support::unicode
