// The user's pointer and keyboard reaching the host's own windows through the desktop channel:
// the window's view traces the pointer input it takes, so the test reads the trace on standard
// error.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/desktop_channel.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

using nlohmann::json;

struct InputHost {
    e2e::PageChannel pages;
    e2e::DesktopChannel desktop;
    std::unique_ptr<e2e::HostProcess> host;
    std::unique_ptr<e2e::PageConnection> main;
    std::unique_ptr<e2e::DesktopConnection> connection;

    InputHost() {
        auto options = e2e::page_host_options(pages, {});
        options.env.emplace_back("PELLORY_DESKTOP_CHANNEL", desktop.path());
        options.env.emplace_back("PELLORY_LOG", "kesh::platform_impl::platform::view=trace");
        options.env.emplace_back("PELLORY_LOG_TEXT", "1");
        host = std::make_unique<e2e::HostProcess>(std::move(options));
        connection = desktop.accept();
        main = pages.accept_label("main");
    }

    // Reads standard error until a line holds `text`; false when the host writes none in time.
    bool await_trace(const std::string& text) {
        while (auto line = host->read_stderr_line())
            if (line->find(text) != std::string::npos) return true;
        return false;
    }
};

json ok_result(e2e::DesktopConnection& c, const std::string& kind, json fields) {
    auto reply = c.call(kind, fields);
    EXPECT_TRUE(reply);
    if (!reply) return nullptr;
    EXPECT_EQ((*reply)["ok"], true) << reply->dump();
    return (*reply)["result"];
}

}  // namespace

TEST(DesktopInput, PointerGoesToTheWindowUnderItAndKeysAreTaken) {
    InputHost h;
    ASSERT_TRUE(h.connection && h.main);
    auto& c = *h.connection;

    // The main window shown at a known place; the pointer goes to its middle (desktop points).
    for (const auto& [command, args] : std::vector<std::pair<std::string, json>>{
             {"plugin:window|set_size", {{"value", {{"Logical", {{"width", 300}, {"height", 200}}}}}}},
             {"plugin:window|set_position", {{"value", {{"Logical", {{"x", 100}, {"y", 100}}}}}}},
             {"plugin:window|show", json::object()},
         }) {
        auto answer = h.main->call(command, args);
        ASSERT_TRUE(answer && !answer->contains("error")) << command << (answer ? answer->dump() : "");
    }
    const double x = 250;
    const double y = 200;

    // The window's monitor is the display under its middle: the primary one, at the origin.
    auto monitor = h.main->call("plugin:window|current_monitor");
    ASSERT_TRUE(monitor && (*monitor)["status"] == "ok") << (monitor ? monitor->dump() : "");
    EXPECT_EQ((*monitor)["data"]["position"], json({{"x", 0}, {"y", 0}})) << monitor->dump();
    EXPECT_GT((*monitor)["data"]["size"]["width"].get<double>(), 0) << monitor->dump();
    EXPECT_GT((*monitor)["data"]["scaleFactor"].get<double>(), 0) << monitor->dump();

    json moved = ok_result(c, "window_pointer", {{"type", "mouse_moved"}, {"x", x}, {"y", y}});
    ASSERT_TRUE(moved["window"].is_number_integer()) << moved.dump();
    json wheel = ok_result(c, "window_pointer",
                           {{"type", "scroll_wheel"}, {"x", x}, {"y", y}, {"delta_y", -3}, {"precise", true}});
    EXPECT_EQ(wheel["window"], moved["window"]);
    EXPECT_TRUE(h.await_trace("Triggered `scrollWheel`"));
    // Far off every display there is no window to take it.
    EXPECT_EQ(ok_result(c, "window_pointer", {{"type", "mouse_moved"}, {"x", -100000}, {"y", -100000}})["window"],
              nullptr);

    // Keys, typed text and the input source are taken in order; a key's answer names the window
    // that is key (null when none is).
    for (const auto& [kind, fields] : std::vector<std::pair<std::string, json>>{
             {"key", {{"type", "flags_changed"}, {"key_code", 0x38}, {"modifier_flags", 1 << 17}}},
             {"key", {{"type", "down"}, {"key_code", 0}, {"modifier_flags", 1 << 17}, {"repeat", true}}},
             {"key", {{"type", "up"}, {"key_code", 0}}},
             {"input_source", {{"source", "german"}}},
             {"type", {{"text", "zä"}}},
             {"input_source", {{"source", "composing"}}},
             {"type", {{"text", "a"}}},
             {"input_source", {{"source", "us"}}},
         }) {
        SCOPED_TRACE(kind + " " + fields.dump());
        json result = ok_result(c, kind, fields);
        if (kind == "key") {
            EXPECT_TRUE(result.contains("window")) << result.dump();
        }
    }

    // Off every display the window has no monitor.
    auto moved_away =
        h.main->call("plugin:window|set_position", {{"value", {{"Logical", {{"x", -100000}, {"y", -100000}}}}}});
    ASSERT_TRUE(moved_away && (*moved_away)["status"] == "ok");
    // The move lands on the main queue; read until it shows.
    json none;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        auto answer = h.main->call("plugin:window|current_monitor");
        ASSERT_TRUE(answer && (*answer)["status"] == "ok") << (answer ? answer->dump() : "");
        none = (*answer)["data"];
        if (none.is_null()) break;
    }
    EXPECT_TRUE(none.is_null()) << none.dump();

    h.host->close_stdin();
    e2e::expect_exit_zero(*h.host);
}

TEST(DesktopInput, BadInputMessagesAreRefusedWithTheReason) {
    InputHost h;
    ASSERT_TRUE(h.connection);
    auto& c = *h.connection;
    struct Case {
        std::string kind;
        json fields;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"window_pointer", {{"type", "wiggle"}, {"x", 1}, {"y", 1}}, "window_pointer: unknown type \"wiggle\""},
        {"window_pointer", {{"type", "mouse_moved"}, {"x", 1}}, "window_pointer: \"x\" and \"y\" must be numbers"},
        {"window_pointer",
         {{"type", "scroll_wheel"}, {"x", 1}, {"y", 1}, {"precise", 1}},
         "window_pointer: \"precise\" must be true or false"},
        {"key", {{"type", "down"}, {"key_code", 128}}, "key: \"key_code\" must be an integer from 0 to 127"},
        {"key", {{"type", "sideways"}, {"key_code", 0}}, "key: unknown type \"sideways\""},
        {"key", {{"type", "down"}, {"key_code", 0}, {"repeat", "yes"}}, "key: \"repeat\" must be true or false"},
        {"type", {{"text", 5}}, "type: \"text\" must be a text"},
        {"type", {{"text", "a\u2603"}}, "type: no key types character U+2603 on the current input source"},
        {"input_source", {{"source", "klingon"}}, "input_source: unknown source \"klingon\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind + " " + k.fields.dump());
        auto reply = c.call(k.kind, k.fields);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["ok"], false);
        EXPECT_EQ((*reply)["error"], k.error);
    }
    h.host->close_stdin();
    e2e::expect_exit_zero(*h.host);
}
