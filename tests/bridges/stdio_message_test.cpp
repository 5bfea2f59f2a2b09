#include "bridges/stdio_api/stdio_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace pellory_host::stdio_api;

TEST(StdioMessage, WrittenFormIsCompactAndEscapesOnlyWhatJsonNeeds) {
    EXPECT_EQ(serialize(StdioMessage::port("40123")), R"({"type":"port","value":"40123"})");
    EXPECT_EQ(serialize(StdioMessage::port("40123")).size() + 1, 32u);
    EXPECT_EQ(serialize(StdioMessage::log("say \"hi\"\nback\\slash")),
              R"({"type":"log","value":"say \"hi\"\nback\\slash"})");
    EXPECT_EQ(serialize({StdioMessageType::CertThumbprint, std::string("\b\t\f\r\x01\x1f/\x7f", 8)}),
              "{\"type\":\"cert_thumbprint\",\"value\":\"\\b\\t\\f\\r\\u0001\\u001f/\x7f\"}");
    EXPECT_EQ(serialize(StdioMessage::nonce("h\xc3\xa9llo")), "{\"type\":\"nonce\",\"value\":\"h\xc3\xa9llo\"}");
    EXPECT_EQ(serialize({StdioMessageType::ApiKey, ""}), R"({"type":"api_key","value":""})");
}

TEST(StdioMessage, ReadFormAcceptsBothShapesAndRejectsEverythingElse) {
    struct Case {
        std::string line;
        std::optional<StdioMessage> expected;
    };
    const std::vector<Case> cases = {
        {R"({"type":"nonce","value":"abc"})", StdioMessage::nonce("abc")},
        {R"( { "value" : "abc" , "type":"nonce", "extra": [[{"deep": [1,2,{"x":null}]}]] } )",
         StdioMessage::nonce("abc")},
        {"\t[\"nonce\",\"xyz\"]\r", StdioMessage::nonce("xyz")},
        {R"({"type":"api_key","value":"k"})", StdioMessage{StdioMessageType::ApiKey, "k"}},
        {R"({"type":"Nonce","value":"abc"})", std::nullopt},
        {R"({"type":"nonce","value":5})", std::nullopt},
        {R"({"type":"nonce","value":null})", std::nullopt},
        {R"({"type":"nonce"})", std::nullopt},
        {R"({"value":"abc"})", std::nullopt},
        {R"({"type":"nonce","type":"nonce","value":"abc"})", std::nullopt},
        {R"({"type":"nonce","value":"a","value":"b"})", std::nullopt},
        {R"(["nonce"])", std::nullopt},
        {R"(["nonce","a","b"])", std::nullopt},
        {R"({"type":"nonce","value":"abc"} x)", std::nullopt},
        {R"({"type":"nonce","value":"abc"}{})", std::nullopt},
        {"nonce abc", std::nullopt},
        {"", std::nullopt},
        {R"("nonce")", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_stdio_message(c.line), c.expected) << c.line;
    }
}

TEST(StdioMessage, NestedIgnoredMemberDoesNotDisturbReading) {
    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    EXPECT_EQ(parse_stdio_message(R"({"x":)" + deep + R"(,"type":"nonce","value":"n"})"), StdioMessage::nonce("n"));
}
