#include "context/percent_decode.h"

#include <gtest/gtest.h>

#include "context/asset_server.h"

namespace {

TEST(PercentDecodeTest, DecodesBytesAndRepairsInvalidUtf8) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a%20b", "a b"},
        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"%2F", "/"},
        {"%ff", "\xEF\xBF\xBD"},
        {"x%FFy", "x\xEF\xBF\xBDy"},
        {"%E2%82", "\xEF\xBF\xBD"},  // a cut-off sequence is one replacement
        {"%E2%82x", "\xEF\xBF\xBDx"},
        {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                // overlong form
        {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // surrogate
        {"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"100%", "100%"},
        {"%2", "%2"},
        {"%zz", "%zz"},
        {"%%41", "%A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(context::percent_decode_lossy(c.in), c.out);
    }
}

TEST(PercentDecodeTest, NormalizedPathsKeepEncodedSlashesAndDropOneLeadingSlash) {
    struct Case {
        const char* path;
        const char* normalized;
    };
    const Case cases[] = {
        {"", "index.html"}, {"/", "index.html"}, {"//", ""},    {"/index.html", "index.html"},
        {"/sub/", "sub"},   {"/a%2F", "a/"},     {"//x", "/x"}, {"/assets/a%20b.js", "assets/a b.js"},
        {"%2F", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pellory_host::normalize_asset_path(c.path), c.normalized);
    }
}

TEST(PercentDecodeTest, LogTextHasNoControlCharacters) {
    EXPECT_EQ(context::escape_for_log("a\nb\rc\td\x1b\\e\x7f"), "a\\nb\\rc\\td\\x1b\\\\e\\x7f");
    EXPECT_EQ(context::escape_for_log("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
