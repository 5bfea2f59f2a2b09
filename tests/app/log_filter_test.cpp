#include "app/log_filter.h"

#include <gtest/gtest.h>

namespace pellory_host::logging_setup {
namespace {

using support::log::Level;

struct Probe {
    Level level;
    const char* target;
    bool enabled;
};

TEST(LevelFilter, FromTheVariablesValue) {
    struct Case {
        const char* value;  // nullptr: unset
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases{
        {nullptr,
         {{Level::Info, "pellory_host", true}, {Level::Warn, "x", true}, {Level::Debug, "pellory_host", false}}},
        {"warn",
         {{Level::Info, "pellory_host", false}, {Level::Warn, "pellory_host", true}, {Level::Error, "a", true}}},
        {"debug", {{Level::Debug, "pellory_host", true}, {Level::Trace, "pellory_host", false}}},
        {"", {{Level::Error, "pellory_host", false}, {Level::Info, "x", false}}},
        {",,", {{Level::Error, "pellory_host", false}}},
        {"off", {{Level::Error, "pellory_host", false}}},
        {"ERROR", {{Level::Error, "pellory_host", true}, {Level::Warn, "pellory_host", false}}},
        // One unparsable directive makes the whole value "info"; the valid ones are not used.
        {"debug,pellory_host=loud", {{Level::Info, "pellory_host", true}, {Level::Debug, "pellory_host", false}}},
        {"=info", {{Level::Info, "a", true}, {Level::Debug, "a", false}}},
        {"a b=info", {{Level::Info, "a b", true}, {Level::Debug, "a b", false}}},
        // Not UTF-8: as if unset.
        {"\xff\xfe", {{Level::Info, "x", true}, {Level::Debug, "x", false}}},
        // The most specific target wins; a target covers the module paths below it only.
        {"warn,pellory_host::document_api=trace",
         {{Level::Trace, "pellory_host::document_api", true},
          {Level::Trace, "pellory_host::document_api::router", true},
          {Level::Info, "pellory_host::document_api_x", false},
          {Level::Info, "pellory_host", false},
          {Level::Warn, "pellory_host", true}}},
        {"pellory_host=info,pellory_host::logging::api=off",
         {{Level::Error, "pellory_host::logging::api", false},
          {Level::Info, "pellory_host", true},
          {Level::Error, "other", false}}},
        // A target alone enables every level of it.
        {"pellory_host", {{Level::Trace, "pellory_host::x", true}, {Level::Error, "other", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::string("value '") + c.value + "'" : std::string("unset"));
        LevelFilter filter = filter_from_env_value(c.value);
        for (const auto& p : c.probes)
            EXPECT_EQ(filter.enabled(p.level, p.target), p.enabled)
                << support::log::level_name(p.level) << " " << p.target;
    }
}

TEST(LevelFilter, SpanDirectivesAdmitRecordsWrittenInsideAMatchingSpan) {
    const char* kApi = "pellory_host::logging::api";
    LevelFilter filter = filter_from_env_value("warn,pellory_host::logging::api[write_log{label=ma.*}]=debug");
    EXPECT_FALSE(filter.enabled(Level::Debug, kApi));
    {
        support::log::Span span(kApi, "write_log", {{"label", "main"}});
        EXPECT_TRUE(filter.enabled(Level::Debug, kApi));
        EXPECT_TRUE(filter.enabled(Level::Debug, "pellory_host"));  // any record inside the span
        EXPECT_FALSE(filter.enabled(Level::Trace, kApi));
    }
    {
        support::log::Span span(kApi, "write_log", {{"label", "debug"}});
        EXPECT_FALSE(filter.enabled(Level::Debug, kApi));
        EXPECT_TRUE(filter.enabled(Level::Warn, kApi));
    }
    {
        support::log::Span span("pellory_host", "write_log", {{"label", "main"}});  // target not covered
        EXPECT_FALSE(filter.enabled(Level::Info, kApi));
    }

    // A span name alone, or a field alone; without a level every level is admitted.
    LevelFilter by_name = filter_from_env_value("[get_message_for_webview]=info");
    LevelFilter by_field = filter_from_env_value("pellory_host[{worker_id}]");
    {
        support::log::Span span("pellory_host::document_api::get_message_for_webview", "get_message_for_webview",
                                {{"worker_id", "w1"}});
        EXPECT_TRUE(by_name.enabled(Level::Info, "x"));
        EXPECT_FALSE(by_name.enabled(Level::Debug, "x"));
        EXPECT_TRUE(by_field.enabled(Level::Trace, "x"));
    }
    EXPECT_FALSE(by_name.enabled(Level::Error, "x"));

    // A malformed span directive is an unparsable piece: the whole value becomes "info".
    for (const char* value : {"debug,a[b=debug", "debug,a[b{c]=debug", "debug,a[b{x=(}]=debug", "debug,a[b]x"}) {
        SCOPED_TRACE(value);
        LevelFilter info = filter_from_env_value(value);
        EXPECT_TRUE(info.enabled(Level::Info, "a"));
        EXPECT_FALSE(info.enabled(Level::Debug, "a"));
    }
}

TEST(LevelFilter, PageControlledFieldValuesCannotStallOrCrashThePatternMatch) {
    // A long value against a pattern that backtracking engines recurse on, and nested quantifiers
    // that take them exponential time on a near-miss: both are decided at once.
    LevelFilter filter = filter_from_env_value("warn,[write_log{label=(a|b)*c}]=debug,[x{v=(a+)+$}]=debug");
    std::string long_value(30000, 'a');
    {
        support::log::Span span("pellory_host", "write_log", {{"label", long_value}});
        EXPECT_FALSE(filter.enabled(Level::Debug, "pellory_host"));
    }
    {
        support::log::Span span("pellory_host", "write_log", {{"label", long_value + "c"}});
        EXPECT_TRUE(filter.enabled(Level::Debug, "pellory_host"));
    }
    {
        support::log::Span span("pellory_host", "x", {{"v", std::string(64, 'a') + "!"}});
        EXPECT_FALSE(filter.enabled(Level::Debug, "pellory_host"));
    }
    // A pattern the engine refuses (a back-reference) makes the directive, and so the value, invalid.
    LevelFilter info = filter_from_env_value("debug,a[b{x=(a)\\1}]=debug");
    EXPECT_FALSE(info.enabled(Level::Debug, "a"));
    EXPECT_TRUE(info.enabled(Level::Info, "a"));
}

}  // namespace
}  // namespace pellory_host::logging_setup
