#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ascii \x7f", true},
        {"h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
        {"\xc2\x80 \xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf", true},  // U+0080, U+D7FF, U+E000, U+10FFFF
        {"\x80", false},                                                // continuation without a lead
        {"\xc0\xaf", false},                                            // overlong two-byte form
        {"\xc1\xbf", false},
        {"\xe0\x80\xaf", false},      // overlong three-byte form
        {"\xf0\x8f\xbf\xbf", false},  // overlong four-byte form
        {"\xed\xa0\x80", false},      // surrogate
        {"\xed\xbf\xbf", false},
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xff", false},
        {"a\xc3", false},  // cut off at the end
        {"\xe2\x82", false},
        {"\xf0\x9f\x98", false},
        {"\xc3\x28", false},  // continuation missing
        {"\xe2\x28\xa1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(support::utf8::is_valid(c.text), c.valid) << c.text;
}

TEST(Utf8, EscapingIllFormedBytesKeepsWellFormedTextAndNamesEveryOtherByte) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"plain \\x41 text", "plain \\x41 text"},
        {"h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xff", "\\xff"},
        {"a\xfe\xff"
         "b",
         "a\\xfe\\xffb"},
        {"\xc3", "\\xc3"},                           // cut off at the end
        {"\xc3\x28", "\\xc3("},                      // continuation missing
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},         // a surrogate
        {"\xc0\xaf\xc3\xa9", "\\xc0\\xaf\xc3\xa9"},  // overlong, then well formed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        const std::string escaped = support::utf8::escape_ill_formed(c.text);
        EXPECT_EQ(escaped, c.escaped);
        EXPECT_TRUE(support::utf8::is_valid(escaped));
    }
}

// What a text read as the page reads it may hold, written for a writer that takes UTF-8 only: a
// surrogate code unit as its escape's six characters, any other stray byte as \xHH, the rest kept.
TEST(Utf8, WellFormedWritesSurrogateUnitsAsTheirEscapes) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"", ""},
        {"h\xc3\xa9 \xf0\x9f\x98\x80", "h\xc3\xa9 \xf0\x9f\x98\x80"},
        {"\\ud800", "\\ud800"},                          // the escape's text is kept
        {"\xed\xa0\x80", "\\ud800"},                     // a lone high surrogate
        {"q-\xed\xbf\xbf", "q-\\udfff"},                 // a lone low surrogate
        {"\xed\xa0\xbd\xed\xb8\x80", "\\ud83d\\ude00"},  // a pair, each unit alone
        {"a\xed\xa0\x80\xc3\xa9", "a\\ud800\xc3\xa9"},   // then a well-formed character
        {"\xed\xa0", "\\xed\\xa0"},                      // cut off
        {"\xed\x9f\xbf\xff", "\xed\x9f\xbf\\xff"},       // U+D7FF, then a stray byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(support::utf8::escape_ill_formed(c.text));
        const std::string written = support::utf8::well_formed(c.text);
        EXPECT_EQ(written, c.written);
        EXPECT_TRUE(support::utf8::is_valid(written));
    }
}

TEST(Utf8, SequenceLengthCountsTheSequenceAtTheOffset) {
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xed\xa0\x80";
    EXPECT_EQ(support::utf8::sequence_length(text, 0), 1u);
    EXPECT_EQ(support::utf8::sequence_length(text, 1), 2u);
    EXPECT_EQ(support::utf8::sequence_length(text, 2), 0u);
    EXPECT_EQ(support::utf8::sequence_length(text, 3), 3u);
    EXPECT_EQ(support::utf8::sequence_length(text, 6), 4u);
    EXPECT_EQ(support::utf8::sequence_length(text, 10), 0u);
    EXPECT_EQ(support::utf8::sequence_length(std::string_view(text).substr(0, 8), 6), 0u);
}
