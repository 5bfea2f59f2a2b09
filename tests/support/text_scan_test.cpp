#include "support/text_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace text_scan = support::text_scan;

size_t first(const std::string& text, size_t from, bool (*stops)(unsigned char)) {
    for (size_t i = from; i < text.size(); ++i)
        if (stops(static_cast<unsigned char>(text[i]))) return i;
    return text.size();
}

}  // namespace

// One byte of each kind placed at every offset of texts of several lengths, the scan started at
// every offset before it: the word-wide checks must stop exactly where a byte-wise check would,
// also for bytes next to the boundaries of their classes and for several in one word.
TEST(TextScan, StopsAtTheFirstByteOfItsKindWhereverItLies) {
    const unsigned char bytes[] = {0x00, 0x01, 0x09, 0x0a, 0x1f, 0x20, 0x21, '"',  '#', '[',
                                   '\\', ']',  0x7e, 0x7f, 0x80, 0x81, 0xc3, 0xfe, 0xff};
    auto not_ascii = [](unsigned char c) { return c >= 0x80; };
    auto escaped = [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; };
    auto escaped_or_not_ascii = [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; };
    for (size_t length : {0, 1, 7, 8, 9, 16, 23, 33}) {
        for (size_t at = 0; at <= length; ++at) {
            for (unsigned char b : bytes) {
                for (bool second : {false, true}) {
                    std::string text(length, 'x');
                    if (at < length) text[at] = static_cast<char>(b);
                    if (second && at + 3 < length) text[at + 3] = '"';
                    for (size_t from = 0; from <= std::min(at, length); from += 3) {
                        SCOPED_TRACE("length " + std::to_string(length) + ", byte " + std::to_string(b) + " at " +
                                     std::to_string(at) + ", from " + std::to_string(from));
                        EXPECT_EQ(text_scan::ascii_end(text, from), first(text, from, not_ascii));
                        EXPECT_EQ(text_scan::json_plain_end(text, from, false), first(text, from, escaped));
                        EXPECT_EQ(text_scan::json_plain_end(text, from, true), first(text, from, escaped_or_not_ascii));
                    }
                }
            }
        }
    }
}
