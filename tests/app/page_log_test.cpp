#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/logging/api.h"

using namespace pellory_host::logging::api;
using nlohmann::json;

namespace {

// Expected: the error text contains `error` (empty: read succeeds).
struct ReadCase {
    json value;
    std::string error;
};

class Capture : public support::log::Layer {
public:
    void on_record(const support::log::Record& r) override {
        std::lock_guard lock(mutex);
        records.push_back(r);
    }
    std::mutex mutex;
    std::vector<support::log::Record> records;
};

}  // namespace

TEST(PageLog, ReadersAcceptTheSpecifiedFormsAndNameTheExpectation) {
    const std::vector<ReadCase> cases = {
        {{{"level", "info"}, {"text", "t"}}, ""},
        {{{"logger", nullptr}, {"context", "c"}, {"level", "verbose"}, {"text", "t"}}, ""},
        {{{"level", {{"error", nullptr}}}, {"text", "t"}, {"extra", 1}}, ""},
        {json::array({"lg", nullptr, "warn", "t"}), ""},
        {{{"level", "debug"}, {"text", "t"}},
         "unknown variant `debug`, expected one of `error`, `warn`, `info`, `verbose`"},
        {{{"level", "Info"}, {"text", "t"}}, "unknown variant `Info`"},
        {{{"level", {{"warn", nullptr}, {"info", nullptr}}}, {"text", "t"}}, "map with a single key"},
        {{{"level", json::object()}, {"text", "t"}}, "map with a single key"},
        {{{"level", 2}, {"text", "t"}}, "invalid type: integer `2`, expected string or map"},
        {{{"text", "t"}}, "missing field `level`"},
        {{{"level", "info"}}, "missing field `text`"},
        {json::object(), "missing field `level`"},
        {{{"level", "info"}, {"text", 5}}, "invalid type: integer `5`, expected a string"},
        {json::array({"lg", nullptr, "warn"}), "invalid length 3, expected struct LogMessage with 4 elements"},
        {json::array({"lg", nullptr, "warn", "t", "x"}), "invalid length 5, expected fewer elements in array"},
        {"text", "invalid type: string \"text\", expected struct LogMessage"},
    };
    for (const auto& c : cases) {
        auto r = read_log_message(c.value);
        if (c.error.empty()) {
            EXPECT_TRUE(r.has_value()) << c.value.dump() << ": " << (r ? "" : r.error());
        } else {
            ASSERT_FALSE(r.has_value()) << c.value.dump();
            EXPECT_NE(r.error().find(c.error), std::string::npos) << c.value.dump() << ": " << r.error();
        }
    }
    auto array_form = read_log_message(json::array({"lg", nullptr, "warn", "t"}));
    ASSERT_TRUE(array_form);
    EXPECT_EQ(array_form->logger, "lg");
    EXPECT_EQ(array_form->context, std::nullopt);
    EXPECT_EQ(array_form->level, LogLevel::Warn);
}

TEST(PageLog, RecordIsOneEventAtItsLevelInsideAWriteLogSpan) {
    auto capture = std::make_shared<Capture>();
    support::log::install([](support::log::Level l, std::string_view) { return l >= support::log::Level::Info; },
                          {capture});
    write_log("main", *read_log_message(json::array({"lg", nullptr, "warn", "hello"})));
    write_log("w-1", *read_log_message({{"level", "verbose"}, {"text", "dropped"}}));
    write_log("w-1", *read_log_message({{"level", {{"error", nullptr}}}, {"text", "bad"}, {"context", "ctx"}}));
    support::log::reset();

    ASSERT_EQ(capture->records.size(), 2u);
    const auto& warn = capture->records[0];
    EXPECT_EQ(warn.level, support::log::Level::Warn);
    EXPECT_EQ(warn.target, "pellory_host::logging::api");
    EXPECT_EQ(warn.message, "hello");
    ASSERT_EQ(warn.spans.size(), 1u);
    EXPECT_EQ(warn.spans[0]->name, "write_log");
    EXPECT_EQ(warn.spans[0]->fields, (support::log::Fields{{"label", "main"}, {"logger", "lg"}}));
    const auto& err = capture->records[1];
    EXPECT_EQ(err.level, support::log::Level::Error);
    EXPECT_EQ(err.spans[0]->fields, (support::log::Fields{{"label", "w-1"}, {"context", "ctx"}}));
    EXPECT_TRUE(support::log::current_spans().empty());
}
