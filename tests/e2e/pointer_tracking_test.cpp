// Click-through as the page and the user meet it: the page makes a clickable tracking area on
// its window, the user moves the pointer into it and out again, and the window takes clicks
// exactly while the pointer is inside.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/desktop_channel.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

using nlohmann::json;

struct TrackingHost : e2e::PlayedHost {
    json call_ok(const std::string& command, json args) {
        auto answer = main->call(command, std::move(args));
        EXPECT_TRUE(answer);
        if (!answer) return nullptr;
        EXPECT_EQ((*answer)["status"], "ok") << answer->dump();
        return (*answer)["data"];
    }

    json read_main_window() {
        auto reply = user->call("read_window", {{"label", "main"}});
        EXPECT_TRUE(reply);
        if (!reply) return nullptr;
        EXPECT_EQ((*reply)["ok"], true) << reply->dump();
        return (*reply)["result"];
    }

    // Reads the window back until it ignores mouse events as expected (the switch is queued
    // after the page's events); false at the deadline.
    bool await_ignores_mouse_events(bool expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            json window = read_main_window();
            if (!window.is_object()) return false;
            if (window["ignoresMouseEvents"] == expected) return true;
        }
        return false;
    }

    // The next pointer event of the area, skipping events of other kinds.
    std::optional<json> pointer_event(const std::string& kind, const std::string& area) {
        return main->read_matching([&](const json& line) {
            return line.value("kind", "") == "event" && line.value("event", "") == "pointer-event-did-emit" &&
                   line["payload"].value("kind", "") == kind && line["payload"].value("window_label", "") == area;
        });
    }
};

TEST(ClickThrough, FollowsThePointerIntoAndOutOfAClickableArea) {
    TrackingHost h;
    ASSERT_TRUE(h.user);
    ASSERT_TRUE(h.main);

    const json area = h.call_ok("tracking_area_create", {{"options", {{"emitEnterLeave", true}, {"clickable", true}}}});
    ASSERT_EQ(area, "main/0");
    h.call_ok("tracking_area_set_rect",
              {{"trackingAreaId", area}, {"rect", {{"x", 10}, {"y", 10}, {"width", 100}, {"height", 50}}}});

    // The user shows the window at a known place: its top-left corner at desktop point (100, 200)
    // (AppKit frames count from the bottom of the 900-point-high main display).
    const double left = 100, top = 200, width = 800, height = 600;
    auto arranged = h.user->call(
        "arrange_window", {{"label", "main"},
                           {"visible", true},
                           {"frame", {{"x", left}, {"y", 900 - top - height}, {"width", width}, {"height", height}}}});
    ASSERT_TRUE(arranged);
    ASSERT_EQ((*arranged)["ok"], true) << arranged->dump();

    // The page lets clicks through its window; the pointer starts outside the area.
    h.call_ok("set_ignore_cursor_events", {{"ignore", true}});
    ASSERT_TRUE(h.await_ignores_mouse_events(true));
    ASSERT_TRUE(h.user->pointer("mouse_moved", left + 300, top + 300));
    ASSERT_TRUE(h.user->pointer("mouse_moved", left + 40, top + 40));
    auto enter = h.pointer_event("pointerenter", "main/0");
    ASSERT_TRUE(enter) << "the page hears the pointer enter its area";
    ASSERT_TRUE(h.pointer_event("pointermove", "main/0"));
    EXPECT_TRUE(h.await_ignores_mouse_events(false)) << "inside the area the window takes clicks";

    ASSERT_TRUE(h.user->pointer("left_mouse_down", left + 41, top + 41));
    ASSERT_TRUE(h.pointer_event("pointerdown", "main/0"));

    ASSERT_TRUE(h.user->pointer("left_mouse_up", left + 41, top + 41));
    ASSERT_TRUE(h.user->pointer("mouse_moved", left + 300, top + 300));
    auto leave = h.pointer_event("pointerleave", "main/0");
    ASSERT_TRUE(leave) << "the page hears the pointer leave";
    EXPECT_TRUE(h.await_ignores_mouse_events(true)) << "outside, clicks pass through again";

    // The pointer's monitor, in physical pixels, for any window's page.
    const json monitor = h.call_ok("get_pointer_monitor", json::object());
    EXPECT_EQ(monitor["scaleFactor"], 2.0);
    EXPECT_EQ(monitor["bounds"]["width"], 2880.0);

    h.host->close_stdin();
    e2e::expect_exit_zero(*h.host);
}

}  // namespace
