// The user's pointer and keyboard reaching the host's own windows through the desktop channel:
// the window's view traces what it takes, so the test reads the trace on standard error.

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

    json data(const char* command) {
        auto answer = main->call(command);
        EXPECT_TRUE(answer) << command;
        return answer ? (*answer)["data"] : json();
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

TEST(DesktopInput, PointerGoesToTheWindowUnderItAndKeysToTheKeyWindow) {
    InputHost h;
    ASSERT_TRUE(h.connection && h.main);
    auto& c = *h.connection;

    // The middle of the main window, in desktop points.
    const double scale = h.data("plugin:window|scale_factor").get<double>();
    const json position = h.data("plugin:window|inner_position");
    const json size = h.data("plugin:window|inner_size");
    ASSERT_GT(scale, 0);
    const double x = (position["x"].get<double>() + size["width"].get<double>() / 2) / scale;
    const double y = (position["y"].get<double>() + size["height"].get<double>() / 2) / scale;

    json moved = ok_result(c, "window_pointer", {{"type", "mouse_moved"}, {"x", x}, {"y", y}});
    ASSERT_TRUE(moved["window"].is_number_integer()) << moved.dump();
    json wheel = ok_result(c, "window_pointer",
                           {{"type", "scroll_wheel"}, {"x", x}, {"y", y}, {"delta_y", -3}, {"precise", true}});
    EXPECT_EQ(wheel["window"], moved["window"]);
    EXPECT_TRUE(h.await_trace("Triggered `scrollWheel`"));
    // Far off every display there is no window to take it.
    EXPECT_EQ(ok_result(c, "window_pointer", {{"type", "mouse_moved"}, {"x", -100000}, {"y", -100000}})["window"],
              nullptr);

    // A key press, then text typed key by key, reach the key window's view.
    ok_result(c, "window_pointer", {{"type", "left_mouse_down"}, {"x", x}, {"y", y}, {"click_count", 1}});
    ok_result(c, "window_pointer", {{"type", "left_mouse_up"}, {"x", x}, {"y", y}, {"click_count", 1}});
    ok_result(c, "key", {{"type", "down"}, {"key_code", 0}});
    ok_result(c, "key", {{"type", "up"}, {"key_code", 0}});
    EXPECT_TRUE(h.await_trace("Triggered `keyDown`"));
    ok_result(c, "input_source", {{"source", "german"}});
    ok_result(c, "type", {{"text", "zä"}});
    EXPECT_TRUE(h.await_trace("Triggered `insertText`"));
    // Through the composing input method the text is marked before it is committed.
    ok_result(c, "input_source", {{"source", "composing"}});
    ok_result(c, "type", {{"text", "a"}});
    EXPECT_TRUE(h.await_trace("Triggered `setMarkedText`"));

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
        {"window_pointer", {{"type", "scroll_wheel"}, {"x", 1}, {"y", 1}, {"precise", 1}},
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
