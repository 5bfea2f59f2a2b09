// Global shortcuts and the Dock's position through the binary: the page registers a shortcut
// and hears its presses; the user moves the Dock and the page is told of each move once.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/desktop_channel.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

using nlohmann::json;

struct ShortcutHost : e2e::PlayedHost {
    ~ShortcutHost() {
        host->close_stdin();
        e2e::expect_exit_zero(*host);
    }
    json answer(const std::string& command, json args = json::object()) {
        auto a = main->call(command, std::move(args));
        return a ? *a : json();
    }
    json press(json modifiers, const std::string& code, const char* state = "pressed") {
        auto reply = user->call("hot_key", {{"modifiers", std::move(modifiers)}, {"code", code}, {"state", state}});
        return reply ? *reply : json();
    }
};

TEST(Shortcuts, APressOfARegisteredShortcutReachesThePage) {
    ShortcutHost h;
    ASSERT_TRUE(h.user && h.main);

    auto registered = h.answer("register_shortcut", {{"shortcutString", "Cmd+Shift+K"}, {"eventName", "toggle"}});
    ASSERT_EQ(registered["status"], "ok") << registered.dump();
    EXPECT_EQ(h.press({"command", "shift"}, "KeyK")["result"]["delivered"], true);
    auto event = h.main->read_event("shortcut-event");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["payload"], (json{{"eventName", "toggle"}}));
    EXPECT_EQ(h.press({"command", "shift"}, "KeyK", "released")["ok"], true);

    // A refused new shortcut keeps the old one; a new one frees it.
    auto refused = h.answer("register_shortcut", {{"shortcutString", "Cmd+Shift+Nope"}, {"eventName", "toggle"}});
    EXPECT_EQ(refused["error"], "Unknown key: NOPE");
    ASSERT_EQ(h.answer("register_shortcut", {{"shortcutString", "Alt+J"}, {"eventName", "toggle"}})["status"], "ok");
    EXPECT_EQ(h.press({"command", "shift"}, "KeyK")["result"]["delivered"], false);
    EXPECT_EQ(h.press({"alt"}, "KeyJ")["result"]["delivered"], true);
    ASSERT_TRUE(h.main->read_event("shortcut-event"));

    EXPECT_EQ(h.answer("unregister_shortcut", {{"eventName", "toggle"}})["status"], "ok");
    EXPECT_EQ(h.answer("unregister_shortcut", {{"eventName", "toggle"}})["error"],
              "Shortcut with event name 'toggle' not found");
    EXPECT_EQ(h.press({"alt"}, "KeyJ")["result"]["delivered"], false);
}

TEST(DockPosition, TheDockMovingToTheLeftEdgeIsReportedOnce) {
    ShortcutHost h;
    ASSERT_TRUE(h.user && h.main);
    EXPECT_EQ(h.answer("get_dock_position")["data"], "unknown");

    for (int i = 0; i < 2; ++i) {
        auto moved = h.user->call("dock_preferences", {{"orientation", "left"}});
        ASSERT_TRUE(moved);
        EXPECT_EQ((*moved)["ok"], true) << moved->dump();
    }
    ASSERT_TRUE(h.user->call("dock_preferences", {{"orientation", "right"}}));

    auto first = h.main->read_event("dock-position-did-change");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["payload"], (json{{"position", "left"}}));
    // The second move to the same edge told nothing: the next report is the move to the right.
    auto second = h.main->read_event("dock-position-did-change");
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["payload"], (json{{"position", "right"}}));
    EXPECT_EQ(h.answer("get_dock_position")["data"], "right");
}

}  // namespace
