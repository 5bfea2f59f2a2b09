// Reading the lines a page sends: typed fields, the depth limit and what makes a line no line.
#include <gtest/gtest.h>

#include "shell/page_line.h"

namespace shell {
namespace {

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(PageLine, ReadsEachKindWithItsFields) {
    auto invoke =
        parse_page_line(R"({"kind":"invoke","id":"a","label":"w","origin":"o://x","command":"c","args":{"k":1}})");
    ASSERT_TRUE(invoke);
    EXPECT_EQ(invoke->kind, PageLineKind::invoke);
    EXPECT_EQ(invoke->id, "a");
    EXPECT_EQ(invoke->command, "c");
    EXPECT_EQ(invoke->origin, "o://x");
    EXPECT_EQ(invoke->args, nlohmann::json({{"k", 1}}));

    auto no_command = parse_page_line(R"({"kind":"invoke","id":3})");
    ASSERT_TRUE(no_command);
    EXPECT_FALSE(no_command->command);  // answered with an error, not dropped

    auto emit = parse_page_line(R"({"kind":"emit","event":"e","payload":[1,{"a":null}]})");
    ASSERT_TRUE(emit);
    EXPECT_EQ(emit->event, "e");
    EXPECT_EQ(emit->payload, R"([1,{"a":null}])");

    // The payload's text as the page wrote it; a repeated member counts once, the last one.
    auto spaced = parse_page_line(R"({"kind":"emit","event":"a","event":"b","payload": { "x" : "\u00e9" } })");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->event, "b");
    EXPECT_EQ(spaced->payload, R"({ "x" : "\u00e9" })");
    EXPECT_EQ(parse_page_line(R"({"kind":"emit","event":"e"})")->payload, "null");

    auto fetch = parse_page_line(R"({"kind":"fetch","uri":"s://localhost/a","method":"POST","body":"eA==",)"
                                 R"("headers":[["A","1"]]})");
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->kind, PageLineKind::fetch);
    EXPECT_TRUE(fetch->id.is_null());
    EXPECT_EQ(fetch->method, "POST");
    EXPECT_EQ(fetch->headers, (std::vector<std::pair<std::string, std::string>>{{"A", "1"}}));
}

TEST(PageLine, AnInvokeNotesTheMemberNamesEachObjectArgumentRepeats) {
    struct Case {
        const char* name;
        std::string args;
        RepeatedMembers repeated;
    };
    const std::vector<Case> cases = {
        {"none repeated", R"({"config":{"a":1,"b":2},"label":"x"})", {}},
        {"one name twice, another three times",
         R"({"config":{"a":1,"b":true,"a":null,"b":2,"b":3,"c":{}}})",
         {{"config", {"a", "b"}}}},
        {"only the argument's own members count", R"({"config":{"inner":{"a":1,"a":2}},"x":[{"a":1,"a":2}]})", {}},
        {"an argument given twice: the later one counts",
         R"({"config":{"a":1,"a":2},"config":{"b":1,"b":2}})",
         {{"config", {"b"}}}},
        {"an argument given again without repeats: none counts", R"({"config":{"a":1,"a":2},"config":{"b":1}})", {}},
        {"arguments in the order of their last occurrence",
         R"({"one":{"k":1,"k":2},"two":{"j":1,"j":2},"one":{"k":1,"k":2}})",
         {{"two", {"j"}}, {"one", {"k"}}}},
        {"each argument its own",
         R"({"one":{"k":1,"k":2},"two":{"k":1},"three":{"j":0,"j":0}})",
         {{"one", {"k"}}, {"three", {"j"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = parse_page_line(R"({"kind":"invoke","id":1,"command":"c","args":)" + c.args + "}");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->repeated_members, c.repeated);
    }
}

TEST(PageLine, AFieldOfTheWrongTypeMakesNoLine) {
    const char* bad[] = {
        R"([])",
        R"("invoke")",
        R"({"id":1,"command":"c"})",
        R"({"kind":null,"id":1})",
        R"({"kind":["invoke"],"id":1})",
        R"({"kind":"other","id":1})",
        R"({"kind":"invoke","command":"c"})",
        R"({"kind":"invoke","id":true,"command":"c"})",
        R"({"kind":"invoke","id":1.5,"command":"c"})",
        R"({"kind":"invoke","id":1,"command":7})",
        R"({"kind":"invoke","id":1,"command":"c","origin":{}})",
        R"({"kind":"invoke","id":1,"command":"c","args":"x"})",
        R"({"kind":"invoke","id":1,"command":"c","label":1})",
        R"({"kind":"emit","payload":1})",
        R"({"kind":"emit","event":2})",
        R"({"kind":"fetch","uri":1})",
        R"({"kind":"fetch","method":false})",
        R"({"kind":"fetch","body":[]})",
        R"({"kind":"fetch","id":{}})",
        R"({"kind":"fetch","headers":{"A":"1"}})",
        R"({"kind":"fetch","headers":[["A"]]})",
        R"({"kind":"fetch","headers":[["A",1]]})",
        R"({"kind":"emit","event":"e"} trailing)",
        "{\"kind\":\"emit\",\"event\":\"e\",\"payload\":\"\xff\"}",
        R"({"kind":"emit","event":"e","payload":[1,]})",
        "",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parse_page_line(line));
    }
}

TEST(PageLine, TheOriginAnEngineNamesIsTheLinesWhateverTheLineSays) {
    struct Case {
        const char* line;
        const char* origin;
    } cases[] = {
        {R"({"kind":"invoke","id":1,"command":"c"})", "vellorane://localhost"},
        {R"({"kind":"invoke","id":1,"command":"c","origin":"vellorane://localhost"})", "https://example.com"},
        {R"({"kind":"emit","event":"e","payload":1,"origin":{}})", "https://example.com"},
        {R"({"kind":"emit","event":"e","origin":"https://example.com"})", "vellorane://localhost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto line = parse_page_line(c.line, std::string_view(c.origin));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->origin, c.origin);
    }
}

TEST(PageLine, AnswersAreCompactJsonWithTheValueOrTheError) {
    EXPECT_EQ(answer_line(7, true, "a \"b\"\n\x01 é"),
              R"({"data":"a \"b\"\n\u0001 é","id":7,"kind":"answer","status":"ok"})");
    EXPECT_EQ(answer_line("x", false, "no"), R"({"error":"no","id":"x","kind":"answer","status":"error"})");
    EXPECT_EQ(answer_line(1, true, nlohmann::json({{"b", 1}, {"a", nullptr}})),
              R"({"data":{"a":null,"b":1},"id":1,"kind":"answer","status":"ok"})");
    // Text that is not UTF-8 is mended, as every line the host writes is.
    EXPECT_EQ(nlohmann::json::parse(answer_line(1, true, "\xff"))["data"], "\xef\xbf\xbd");
}

TEST(PageLine, NestingIsLimitedWhileParsing) {
    // The line itself is one level; its payload may fill the rest.
    auto at_limit = parse_page_line(R"({"kind":"emit","event":"e","payload":)" + nested(kMaxPageLineDepth - 1) + "}");
    EXPECT_TRUE(at_limit);
    EXPECT_FALSE(parse_page_line(R"({"kind":"emit","event":"e","payload":)" + nested(kMaxPageLineDepth) + "}"));
    EXPECT_FALSE(parse_page_line(R"({"kind":"emit","event":"e","payload":)" + nested(200000) + "}"));
    std::string objects;
    for (int i = 0; i < 200000; ++i) objects += R"({"a":)";
    EXPECT_FALSE(parse_page_line(R"({"kind":"invoke","id":1,"command":"c","args":)" + objects));
}

}  // namespace
}  // namespace shell
