#include "support/setting_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SettingNotice, TheValueStaysOnOneLineAndNoByteThatIsNotUtf8IsWrittenRaw) {
    struct Case {
        std::string value;
        std::string written;
    };
    const Case cases[] = {
        {"3abc", R"("3abc")"},
        {"a\"b\n", R"("a\"b\n")"},
        {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
        {"\xff", R"("\xff")"},
        {"3\xff"
         "4",
         R"("3\xff4")"},
        {"\xc3\xa9\xc3", "\"\xc3\xa9\\xc3\""},      // cut off
        {"\xed\xa0\x80\n", R"("\xed\xa0\x80\n")"},  // a surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(support::unreadable_setting_line("PELLORY_WORKER_THREADS", c.value, "a count", "using 8"),
                  "pellory-host: PELLORY_WORKER_THREADS=" + c.written + " is not a count; using 8");
    }
}

}  // namespace
