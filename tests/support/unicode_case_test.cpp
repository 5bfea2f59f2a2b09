#include "support/unicode_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UnicodeUpperCase, FollowsTheFullMappingWhateverTheLocale) {
    struct Case {
        const char* name;
        std::string text, upper;
    };
    const std::vector<Case> cases = {
        {"ASCII", "cmd+Shift+k 0", "CMD+SHIFT+K 0"},
        {"Latin-1 letters", "\u00e4\u00f6\u00fc\u00ff", "\u00c4\u00d6\u00dc\u0178"},
        {"already upper", "\u00c4\u03a9", "\u00c4\u03a9"},
        {"sharp s becomes two letters", "stra\u00dfe", "STRASSE"},
        {"a ligature becomes its letters", "\ufb01\ufb03", "FIFFI"},
        {"dotless i and long s become ASCII", "\u0131\u017f", "IS"},
        {"i stays dotless in every locale", "i", "I"},
        {"micro sign becomes Greek mu", "\u00b5", "\u039c"},
        {"alternating Latin Extended-A", "\u0101\u0100\u0103", "\u0100\u0100\u0102"},
        {"titlecase digraph", "\u01c6\u01c5", "\u01c4\u01c4"},
        {"three code points", "\u0390", "\u0399\u0308\u0301"},
        {"Greek with iota subscript", "\u1ff3", "\u03a9\u0399"},
        {"four-byte letter", "\U00010428", "\U00010400"},
        {"no case", "\u4e2d1+\u3000", "\u4e2d1+\u3000"},
        {"bytes of no well-formed sequence stay",
         "a\xff\xc3"
         "b\xed\xa0\x80",
         "A\xff\xc3"
         "B\xed\xa0\x80"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::unicode::to_upper(c.text), c.upper);
    }
}

}  // namespace
