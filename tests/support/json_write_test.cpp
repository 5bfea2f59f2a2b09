#include "support/json_write.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

// A value holding surrogate code units, as one read the way the page reads texts may, in strings
// and in member names: its text parses as strict JSON, each unit written as its escape's text.
TEST(JsonWrite, AValueWithSurrogateUnitsIsWrittenAsStrictJson) {
    const nlohmann::json value = {{"k\xed\xa0\x80", {"x\xed\xb0\x80", {{"n", 1}}}}, {"ok", "h\xc3\xa9"}};
    EXPECT_THROW((void)value.dump(), nlohmann::json::type_error);  // what the plain writer does
    const std::string text = support::json_write::dump_well_formed(value);
    const auto read = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << text;
    EXPECT_EQ(read, (nlohmann::json{{"k\\ud800", {"x\\udc00", {{"n", 1}}}}, {"ok", "h\xc3\xa9"}}));

    // A body whose members keep their order, such as the metrics' labels.
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
    labels.push_back({{"key", "action"}, {"value", "\xed\xa0\x80"}});
    labels.push_back({{"key", "OS"}, {"value", "macos"}});
    EXPECT_EQ(support::json_write::dump_well_formed(labels),
              R"([{"key":"action","value":"\\ud800"},{"key":"OS","value":"macos"}])");
    labels.erase(0);
    EXPECT_EQ(support::json_write::dump_well_formed(labels), labels.dump());
}
