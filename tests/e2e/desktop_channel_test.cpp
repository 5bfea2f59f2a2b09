// The desktop around the host as a test plays it: the host connects to the desktop channel,
// answers every message with one reply, and takes pointer events of the whole desktop.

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

struct DesktopHost {
    e2e::PageChannel pages;
    e2e::DesktopChannel desktop;
    std::unique_ptr<e2e::HostProcess> host;
    std::unique_ptr<e2e::DesktopConnection> connection;

    DesktopHost() {
        auto options = e2e::page_host_options(pages, {});
        options.env.emplace_back("PELLORY_DESKTOP_CHANNEL", desktop.path());
        host = std::make_unique<e2e::HostProcess>(std::move(options));
        connection = desktop.accept();
    }
};

}  // namespace

TEST(DesktopChannel, HostConnectsAndSaysWhoItIs) {
    DesktopHost h;
    ASSERT_TRUE(h.connection);
    EXPECT_EQ(h.connection->pid(), h.host->pid());
    h.host->close_stdin();
    e2e::expect_exit_zero(*h.host);
}

TEST(DesktopChannel, EveryMessageGetsOneReplyAndBadOnesAnError) {
    DesktopHost h;
    ASSERT_TRUE(h.connection);
    auto& c = *h.connection;

    struct Case {
        std::string line;
        json id;
        std::string error;
    };
    const std::vector<Case> bad = {
        {"not json", nullptr, "a desktop message must be one JSON object on one line"},
        {"[1,2]", nullptr, "a desktop message must be one JSON object on one line"},
        {R"({"id":"a"})", "a", "a desktop message needs a \"kind\" text"},
        {R"({"id":"b","kind":7})", "b", "a desktop message needs a \"kind\" text"},
        {R"({"id":"c","kind":"no_such_kind"})", "c", "no handler for desktop message kind \"no_such_kind\""},
        {R"({"id":"d","kind":"pointer","type":"wiggle","x":1,"y":2})", "d", "pointer: unknown type \"wiggle\""},
        {R"({"id":"e","kind":"pointer","type":"mouse_moved","x":"1","y":2})", "e",
         "pointer: \"x\" and \"y\" must be numbers"},
        {R"({"id":"f","kind":"pointer","type":"mouse_moved","x":1,"y":2,"user_data":1.5})", "f",
         "pointer: \"user_data\" must be an integer"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.line);
        ASSERT_TRUE(c.send_raw(b.line + "\n"));
        auto reply = c.await_reply(b.id);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["ok"], false);
        EXPECT_EQ((*reply)["error"], b.error);
    }

    // The channel still works after bad lines.
    for (const char* type : {"mouse_moved", "left_mouse_down", "left_mouse_dragged", "left_mouse_up"}) {
        SCOPED_TRACE(type);
        auto reply = c.pointer(type, 100, 200, {{"user_data", 0}});
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["ok"], true) << reply->dump();
        EXPECT_TRUE((*reply)["result"]["taps"].is_number_integer());
    }
    auto timeout = c.call("tap_timeout");
    ASSERT_TRUE(timeout);
    EXPECT_EQ((*timeout)["ok"], true);

    h.host->close_stdin();
    e2e::expect_exit_zero(*h.host);
}

TEST(DesktopChannel, TheUserChangesTheDisplaysAndReadsTheCursor) {
    DesktopHost h;
    ASSERT_TRUE(h.connection);
    auto& c = *h.connection;
    auto display = [](int id, double x, double y, double width, double height, double scale) {
        return json{{"display", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", scale}};
    };
    const json main = display(1, 0, 0, 1440, 900, 2);

    struct Step {
        const char* name;
        json message;
        json displays;      // the active displays after the step; null when it is refused
        std::string error;  // when refused
    };
    const std::vector<Step> steps{
        {"a display added to the right",
         {{"action", "add"}, {"display", 2}, {"x", 1440}, {"y", 0}, {"width", 1920}, {"height", 1080}},
         {main, display(2, 1440, 0, 1920, 1080, 1)},
         ""},
        {"moved to the left",
         {{"action", "move"}, {"display", 2}, {"x", -1920}, {"y", 0}},
         {main, display(2, -1920, 0, 1920, 1080, 1)},
         ""},
        {"its scale doubled",
         {{"action", "scale"}, {"display", 2}, {"scale", 2}},
         {main, display(2, -1920, 0, 1920, 1080, 2)},
         ""},
        {"removed", {{"action", "remove"}, {"display", 2}}, json::array({main}), ""},
        {"a display that is gone cannot move",
         {{"action", "move"}, {"display", 2}, {"x", 0}, {"y", 0}},
         nullptr,
         "display: no active display with that id"},
        {"no such action", {{"action", "spin"}, {"display", 1}}, nullptr, "display: unknown action \"spin\""},
        {"an added display needs a size",
         {{"action", "add"}, {"display", 3}, {"x", 0}, {"y", 0}},
         nullptr,
         "display: add needs numbers x, y and a positive width and height"},
        {"display ids start at 1",
         {{"action", "remove"}, {"display", 0}},
         nullptr,
         "display: \"display\" must be a display id from 1"},
        {"a scale must be positive",
         {{"action", "scale"}, {"display", 1}, {"scale", 0}},
         nullptr,
         "display: scale needs a positive \"scale\""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        auto reply = c.call("display", s.message);
        ASSERT_TRUE(reply);
        if (s.displays.is_null()) {
            EXPECT_EQ((*reply)["ok"], false) << reply->dump();
            EXPECT_EQ((*reply)["error"], s.error);
        } else {
            EXPECT_EQ((*reply)["ok"], true) << reply->dump();
            EXPECT_EQ((*reply)["result"]["displays"], s.displays);
        }
    }

    // Away from every window the cursor is shown and no window sets it.
    ASSERT_TRUE(c.pointer("mouse_moved", 700, 450));
    auto cursor = c.call("read_cursor");
    ASSERT_TRUE(cursor);
    EXPECT_EQ((*cursor)["result"], json({{"hidden", false}, {"cursor", nullptr}})) << cursor->dump();

    h.host->close_stdin();
    e2e::expect_exit_zero(*h.host);
}
