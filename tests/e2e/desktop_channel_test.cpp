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
