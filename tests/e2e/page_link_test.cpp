// The main window's page as the host starts it and as it calls the host: the address it loads
// for a command line, and the answers of the eighteen commands and their argument errors.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

void expect_clean_exit(e2e::HostProcess& host) {
    host.close_stdin();
    e2e::expect_exit_zero(host);
}

constexpr const char* kBase = "vellorane://localhost/index.html?id=main";

}  // namespace

TEST(MainWindow, AddressCarriesTheCommandLineChoices) {
    struct Case {
        std::vector<std::string> args;
        std::string query;
    };
    const std::vector<Case> cases = {
        {{}, "&backgroundWorkerMode=iframe&backendEnvironment=prod&devToolsMode=disable&sorvel=false"},
        {{"--transport", "tcp", "-b", "shared-worker", "--backend-environment", "local-preprod", "-d", "enable", "-m"},
         "&backgroundWorkerMode=shared-worker&backendEnvironment=local-preprod&devToolsMode=enable&sorvel=true"},
        {{"-f", "plugin-host-text-decoration", "-f", "plugin-vund-inline-card", "-f", "plugin-host-text-decoration"},
         "&backgroundWorkerMode=iframe&backendEnvironment=prod&devToolsMode=disable&sorvel=false"
         "&features=PluginHostTextDecoration,PluginVundInlineCard,PluginHostTextDecoration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        e2e::PageChannel channel;
        e2e::HostProcess host(e2e::page_host_options(channel, c.args));
        auto main = channel.accept_label("main");
        ASSERT_TRUE(main);
        auto load = main->read_load();
        ASSERT_TRUE(load);
        EXPECT_EQ((*load)["url"], std::string(kBase) + c.query);
        expect_clean_exit(host);
    }
}

TEST(CommandTable, MainPageGetsEveryCommandsAnswerOrError) {
    e2e::PageChannel channel;
    e2e::HostProcess host(e2e::page_host_options(channel, {"--transport", "tcp", "-d", "enable"}));
    auto main = channel.accept_label("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->read_load());

    struct Case {
        std::string command;
        json args;
        bool ok;
        json expected;  // the success value, or the whole error text (prefix when `prefix`)
        bool prefix = false;
    };
    auto invalid = [](const std::string& key, const std::string& command, const std::string& reason) {
        return "invalid args `" + key + "` for command `" + command + "`: " + reason;
    };
    auto missing = [&](const std::string& key, const std::string& command) {
        return invalid(key, command, "command " + command + " missing required key " + key);
    };
    const json config_ok = {{"prevents_activation", true}, {"focus_policy", "keyOnly"}};
    const std::vector<Case> cases = {
        // Names.
        {"no_such_command", json::object(), false, "Command no_such_command not found"},
        {"Get_Platform_Type", json::object(), false, "Command Get_Platform_Type not found"},
        {"", json::object(), false, "Command  not found"},
        // Page log records.
        {"write_log", {{"message", {{"level", "info"}, {"text", "hello from the page"}}}}, true, nullptr},
        {"write_log", {{"message", json::array({"lg", nullptr, "warn", "t"})}, {"extra", 1}}, true, nullptr},
        {"write_log", json::object(), false, missing("message", "write_log")},
        {"write_log", {{"message", {{"text", "t"}}}}, false, invalid("message", "write_log", "missing field `level`")},
        {"write_log",
         {{"message", {{"level", "debug"}, {"text", "t"}}}},
         false,
         invalid("message", "write_log",
                 "unknown variant `debug`, expected one of `error`, `warn`, `info`, `verbose`")},
        // Developer tools and the window switch.
        {"open_devtools", json::object(), true, nullptr},
        {"open_devtools_by_label", {{"label", "nobody"}}, true, nullptr},
        {"open_devtools_by_label",
         {{"label", 3}},
         false,
         invalid("label", "open_devtools_by_label", "invalid type: integer `3`, expected a string")},
        {"set_ignore_cursor_events", {{"ignore", true}}, true, nullptr},
        {"set_ignore_cursor_events", {{"ignore", false}}, true, nullptr},
        {"set_ignore_cursor_events",
         {{"ignore", "no"}},
         false,
         invalid("ignore", "set_ignore_cursor_events", "invalid type: string \"no\", expected a boolean")},
        // Tracking areas: argument checks.
        {"tracking_area_create",
         {{"options", {{"emitEnterLeave", true}}}},
         false,
         invalid("options", "tracking_area_create", "missing field `clickable`")},
        {"tracking_area_delete",
         {{"tracking_area_id", "main/0"}},
         false,
         missing("trackingAreaId", "tracking_area_delete")},
        {"tracking_area_delete", {{"trackingAreaId", "main/0"}}, true, nullptr},
        {"tracking_area_set_rect", {{"trackingAreaId", "main/0"}}, false, missing("rect", "tracking_area_set_rect")},
        {"tracking_area_set_rect",
         {{"trackingAreaId", "main/9"}, {"rect", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}}},
         true,
         nullptr},
        {"tracking_area_set_insets",
         {{"trackingAreaId", "x"}, {"insets", {{"top", 1}}}},
         false,
         invalid("insets", "tracking_area_set_insets", "missing field `left`")},
        {"tracking_area_set_insets",
         {{"trackingAreaId", "x"}, {"insets", {{"top", 1}, {"left", 2}, {"bottom", 3}, {"right", 4}}}},
         true,
         nullptr},
        // Shortcuts: argument checks.
        {"register_shortcut", {{"shortcutString", "CMD+K"}}, false, missing("eventName", "register_shortcut")},
        {"unregister_shortcut", {{"event_name", "open"}}, false, missing("eventName", "unregister_shortcut")},
        // Inline commands.
        {"get_platform_type", json::object(), true, "macos"},
        {"get_platform_type", {{"anything", 1}}, true, "macos"},
        {"window_apply_additional_configuration", {{"config", config_ok}}, true, nullptr},
        {"webview_window_apply_additional_configuration", {{"config", json::object()}}, true, nullptr},
        {"webview_window_apply_additional_configuration",
         {{"config", {{"focus_policy", "sideways"}}}},
         false,
         invalid(
             "config", "webview_window_apply_additional_configuration",
             "unknown variant `sideways`, expected one of `default`, `disallowKeyAndMain`, `keyOnly`, `keyAndMain`")},
        {"webview_window_apply_additional_configuration_by_label",
         {{"label", "x"}, {"config", json::object()}},
         false,
         "Window with label 'x' not found"},
        {"webview_window_apply_additional_configuration_by_label",
         {{"label", "main"}, {"config", json::object()}},
         true,
         nullptr},
        {"webview_window_apply_additional_configuration_by_label",
         {{"label", "main"}},
         false,
         missing("config", "webview_window_apply_additional_configuration_by_label")},
        {"window_apply_additional_configuration",
         {{"config", json::array({true})}},
         false,
         invalid("config", "window_apply_additional_configuration",
                 "invalid length 1, expected struct AdditionalWindowConfiguration with 4 elements")},
        // The rest.
        {"reset_webviews", json::object(), false, "[reset_webviews] is only available in debug builds"},
        {"get_dock_position", json::object(), true, "unknown"},
        {"get_message_for_webview", json::object(), false, missing("workerId", "get_message_for_webview")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump());
        auto answer = main->call(c.command, c.args);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ((*answer)["status"], c.ok ? "ok" : "error");
        EXPECT_EQ((*answer)[c.ok ? "data" : "error"], c.expected);
    }

    // A key of the configuration given twice in the page's text is refused (a parsed object
    // would keep only one of them).
    ASSERT_TRUE(main->send_text(
        R"({"kind":"invoke","id":"twice","label":"main","origin":"vellorane://localhost",)"
        R"("command":"window_apply_additional_configuration",)"
        R"("args":{"config":{"prevents_activation":true,"shadow":1,"shadow":2,"prevents_activation":false}}})"));
    auto twice =
        main->read_matching([](const json& j) { return j.value("kind", "") == "answer" && j["id"] == "twice"; });
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ((*twice)["status"], "error");
    EXPECT_EQ((*twice)["error"],
              invalid("config", "window_apply_additional_configuration", "duplicate field `prevents_activation`"));

    // A long poll stays open and holds up nothing else.
    auto poll = main->invoke("get_message_for_webview", {{"workerId", "w"}});
    auto log = main->call("write_log", {{"message", {{"level", "info"}, {"text", "while polling"}}}});
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ((*log)["status"], "ok");
    EXPECT_FALSE(main->await_answer(poll, 200ms).has_value());

    expect_clean_exit(host);
}

TEST(CommandTable, OnlyTheMainPageTakesCompanionMessagesAndEveryPageWritesLines) {
    e2e::PageChannel channel;
    // "open-all" builds the "debug" window beside the main one: a second page.
    e2e::HostProcess host(e2e::page_host_options(channel, {"--transport", "tcp", "-d", "open-all"}));
    auto main = channel.accept_label("main");
    auto debug = channel.accept_label("debug");
    ASSERT_TRUE(main && debug);
    ASSERT_TRUE(main->read_load() && debug->read_load());

    auto poll = debug->call("get_message_for_webview", {{"workerId", "w"}});
    ASSERT_TRUE(poll.has_value());
    EXPECT_EQ((*poll)["status"], "error");
    EXPECT_EQ((*poll)["error"], "command get_message_for_webview is only allowed from the main webview");

    // Each page of the application writes to standard output.
    ASSERT_TRUE(debug->emit("line-for-stdout", "from the debug page"));
    ASSERT_TRUE(main->emit("line-for-stdout", "from the main page"));
    std::set<std::string> lines;
    while (lines.size() < 2) {
        auto line = host.read_stdout_line();
        ASSERT_TRUE(line.has_value());
        if (line->starts_with("from the ")) lines.insert(*line);
    }
    EXPECT_EQ(lines, (std::set<std::string>{"from the debug page", "from the main page"}));
    expect_clean_exit(host);
}

TEST(PageLines, MalformedOrDeepLinesAreDroppedAndTheHostKeepsAnswering) {
    e2e::PageChannel channel;
    e2e::HostProcess host(e2e::page_host_options(channel, {}));
    auto main = channel.accept_label("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->read_load());
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    const std::vector<std::string> lines = {
        R"({"kind":5,"id":1,"command":"get_platform_type"})",
        R"({"kind":"invoke","id":2,"origin":5,"command":"get_platform_type"})",
        R"({"kind":"invoke","id":3,"command":"get_platform_type","args":[1]})",
        R"({"kind":"invoke","id":4.5,"command":"get_platform_type"})",
        R"({"kind":"emit","event":"e","label":[]})",
        R"({"kind":"fetch","id":6,"uri":7})",
        R"({"kind":"fetch","id":7,"uri":"vellorane://localhost/index.html","headers":[[1,2]]})",
        R"({"kind":"emit","event":"e","payload":)" + deep + "}",
        deep,
        "not json",
    };
    for (const auto& line : lines) ASSERT_TRUE(main->send_text(line));
    // None of them is answered; the next well-formed invoke is, by the same host.
    auto answer = main->call("get_platform_type");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["status"], "ok");
    EXPECT_EQ((*answer)["data"], "macos");
    expect_clean_exit(host);
}

// A line's members, and the members of its object arguments, are read in time that grows with
// their number only: a page that sends hundreds of thousands of them is answered at once (the
// wait is a hang guard), and so is its next line.
TEST(PageLines, LinesWithVeryManyMembersAreAnswered) {
    e2e::PageChannel channel;
    e2e::HostProcess host(e2e::page_host_options(channel, {}));
    auto main = channel.accept_label("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->read_load());
    constexpr size_t kMany = 300000;
    // {"<prefix>0":<value>,"<prefix>1":<value>,...}, without the braces.
    auto members = [](const std::string& prefix, const std::string& value) {
        std::string out;
        for (size_t i = 0; i < kMany; ++i) {
            if (i) out += ',';
            out += '"' + prefix + std::to_string(i) + "\":" + value;
        }
        return out;
    };
    // Ids of their own, far from those the channel gives its calls.
    const std::string invoke = R"({"kind":"invoke","origin":"vellorane://localhost","command":"get_platform_type",)";
    struct Case {
        const char* what;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"members of the line", invoke + R"("args":{},"id":1001,)" + members("m", "0") + "}"},
        {"members of an argument", invoke + R"("id":1002,"args":{"a":{)" + members("m", "0") + "}}}"},
        {"arguments that repeat a member", invoke + R"("id":1003,"args":{)" + members("a", R"({"x":1,"x":2})") + "}}"},
    };
    int64_t id = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(main->send_text(c.line));
        // Read in linear time, the three lines take about a second in the plain build and six
        // under the address sanitizer, several times that on a busy machine; in time that grew
        // with the square of their members they would take hours.
        auto answer = main->await_answer(++id, 120s);
        ASSERT_TRUE(answer) << "no answer within the hang guard";
        EXPECT_EQ((*answer)["data"], "macos");
        auto next = main->call("get_platform_type");
        ASSERT_TRUE(next);
        EXPECT_EQ((*next)["data"], "macos");
    }
    expect_clean_exit(host);
}
