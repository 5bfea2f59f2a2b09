// A page and its windows as the shell meets them through the built host, with the pages played
// on the page channel and the user on the desktop channel: sizes and positions in the one shape
// the shell takes, each window's own events in physical pixels, events for one window reaching
// only its listeners and those without a target, and the kinds a window is created with.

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

// The main display: 900 points high at scale 2.
constexpr double kMainHeight = 900;

struct WindowHost : e2e::PlayedHost {
    ~WindowHost() {
        host->close_stdin();
        e2e::expect_exit_zero(*host);
    }

    static json answer(e2e::PageConnection& page, const std::string& command, json args) {
        auto a = page.call(command, std::move(args));
        return a ? *a : json();
    }
    static json ok(e2e::PageConnection& page, const std::string& command, json args) {
        json a = answer(page, command, std::move(args));
        EXPECT_EQ(a["status"], "ok") << command << ": " << a.dump();
        return a["data"];
    }
    // The page listens to the event for the label (null: for any target).
    static void listen(e2e::PageConnection& page, const std::string& event, json target) {
        ok(page, "plugin:event|listen", {{"event", event}, {"handler", 1}, {"target", std::move(target)}});
    }
    json window(const std::string& label) {
        auto reply = user->call("read_window", {{"label", label}});
        EXPECT_TRUE(reply);
        if (!reply) return nullptr;
        EXPECT_EQ((*reply)["ok"], true) << reply->dump();
        return (*reply)["result"];
    }
};

json frame(double x, double y, double width, double height) {
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

TEST(WindowEvents, APageSizesAndPlacesItsWindowInPhysicalPixelsAndHearsItsWindowsEvents) {
    WindowHost h;
    ASSERT_TRUE(h.user && h.main);
    auto& page = *h.main;
    for (const char* event : {"window:resized", "window:moved", "window:scale-changed", "window:close-requested"})
        WindowHost::listen(page, event, "main");

    // 800 × 600 physical pixels at (200, 300) on the scale-2 display are 400 × 300 points at
    // (100, 150) from the top-left; AppKit counts frames from the bottom.
    WindowHost::ok(page, "plugin:window|set_size", {{"value", {{"Physical", {{"width", 800}, {"height", 600}}}}}});
    auto resized = page.read_event("window:resized");
    ASSERT_TRUE(resized);
    EXPECT_EQ((*resized)["payload"], json({{"width", 800}, {"height", 600}}));
    EXPECT_EQ((*resized)["target"], "main");
    WindowHost::ok(page, "plugin:window|set_position", {{"value", {{"Physical", {{"x", 200}, {"y", 300}}}}}});
    auto moved = page.read_matching([](const json& l) {
        return l.value("event", "") == "window:moved" && l["payload"] == json({{"x", 200}, {"y", 300}});
    });
    ASSERT_TRUE(moved) << "the page never heard its window move";
    EXPECT_EQ((*moved)["target"], "main");
    EXPECT_EQ(h.window("main")["frame"], frame(100, kMainHeight - 150 - 300, 400, 300));
    // The webview fills the window: its size and its place on the desktop, physical.
    EXPECT_EQ(WindowHost::ok(page, "plugin:webview|webview_size", json::object()),
              json({{"width", 800}, {"height", 600}}));
    EXPECT_EQ(WindowHost::ok(page, "plugin:webview|webview_position", json::object()), json({{"x", 200}, {"y", 300}}));
    // Logical points stay points.
    WindowHost::ok(page, "plugin:window|set_size", {{"value", {{"Logical", {{"width", 300}, {"height", 200}}}}}});
    EXPECT_EQ(h.window("main")["frame"]["width"], 300);

    // No other shape is taken for a guess.
    const std::string size_shape =
        R"(invalid args `value` for command `set_size`: expected {"Physical": {"width": n, "height": n}} or )"
        R"({"Logical": {"width": n, "height": n}} with numbers of at least 0)";
    struct Refused {
        const char* name;
        const char* command;
        json value;
    };
    const std::vector<Refused> refused{
        {"the front end's old tagged shape",
         "plugin:window|set_size",
         {{"type", "physical"}, {"width", 8}, {"height", 6}}},
        {"a bare size", "plugin:window|set_size", {{"width", 8}, {"height", 6}}},
        {"a size as text", "plugin:window|set_size", {{"Physical", {{"width", "8"}, {"height", 6}}}}},
        {"a negative size", "plugin:window|set_size", {{"Logical", {{"width", -1}, {"height", 6}}}}},
        {"both units at once",
         "plugin:window|set_size",
         {{"Physical", {{"width", 8}, {"height", 6}}}, {"Logical", {{"width", 8}, {"height", 6}}}}},
        {"a position without y", "plugin:window|set_position", {{"Physical", {{"x", 1}}}}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        json a = WindowHost::answer(page, r.command, {{"value", r.value}});
        EXPECT_EQ(a["status"], "error");
        if (std::string(r.command) == "plugin:window|set_size") {
            EXPECT_EQ(a["error"], size_shape);
        }
    }
    EXPECT_EQ(h.window("main")["frame"]["width"], 300) << "a refused size changed the window";

    // The user asks the window to close: the page is told, the window stays.
    auto close = h.user->call("request_close", {{"label", "main"}});
    ASSERT_TRUE(close);
    EXPECT_EQ((*close)["ok"], true) << close->dump();
    EXPECT_EQ((*close)["result"]["closed"], false);
    auto requested = page.read_event("window:close-requested");
    ASSERT_TRUE(requested);
    EXPECT_TRUE((*requested)["payload"].is_null());
    EXPECT_TRUE(h.window("main").is_object());

    // The display's scale factor changes under the window.
    auto rescaled = h.user->call("display", {{"action", "scale"}, {"display", 1}, {"scale", 1}});
    ASSERT_TRUE(rescaled);
    EXPECT_EQ((*rescaled)["ok"], true) << rescaled->dump();
    auto scale = page.read_event("window:scale-changed");
    ASSERT_TRUE(scale);
    EXPECT_EQ((*scale)["payload"]["scaleFactor"], 1.0);
    EXPECT_EQ((*scale)["payload"]["size"], json({{"width", 300}, {"height", 200}}));
}

TEST(WindowEvents, AnEventForOneWindowReachesItsListenersAndThoseWithoutATarget) {
    WindowHost h;
    ASSERT_TRUE(h.user && h.main);
    auto& main = *h.main;

    // A window of the popup kind: left out of the window lists, on every Space, taking the
    // activating click; an option of the wrong type is refused, not guessed.
    json options = {{"label", "w-1"},
                    {"url", "index.html"},
                    {"width", 100},
                    {"height", 80},
                    {"visible", false},
                    {"skipTaskbar", true},
                    {"acceptFirstMouse", true},
                    {"visibleOnAllWorkspaces", true}};
    json bad = options;
    bad["resizable"] = "no";
    EXPECT_EQ(WindowHost::answer(main, "plugin:webview|create_webview_window", {{"options", bad}})["error"],
              "invalid args `options` for command `create_webview_window`: `resizable` must be a boolean");
    WindowHost::ok(main, "plugin:webview|create_webview_window", {{"options", options}});
    auto other = h.pages.accept_label("w-1");
    ASSERT_TRUE(other);
    other->read_load();
    json made = h.window("w-1");
    EXPECT_EQ(made["excludedFromWindowsMenu"], true) << made.dump();
    EXPECT_EQ(made["collectionBehavior"].get<int>() & 1, 1) << made.dump();
    EXPECT_EQ(made["acceptsFirstMouse"], true) << made.dump();
    // The main window starts empty: what takes a click is read once it has a size. The answer to
    // set_size comes before the main thread has applied it; the resize event comes once the
    // window and its web view have their new size.
    WindowHost::listen(main, "window:resized", "main");
    WindowHost::ok(main, "plugin:window|set_size", {{"value", {{"Logical", {{"width", 200}, {"height", 100}}}}}});
    ASSERT_TRUE(main.read_event("window:resized"));
    json plain = h.window("main");
    EXPECT_EQ(plain["excludedFromWindowsMenu"], false);
    EXPECT_EQ(plain["acceptsFirstMouse"], false) << plain.dump();

    // main hears "probe" only for itself; w-1 for any target.
    WindowHost::listen(main, "probe", "main");
    WindowHost::listen(*other, "probe", nullptr);
    WindowHost::ok(main, "plugin:event|emit_to", {{"target", "w-1"}, {"event", "probe"}, {"payload", 1}});
    WindowHost::ok(main, "plugin:event|emit_to", {{"target", "main"}, {"event", "probe"}, {"payload", 2}});
    for (int expected : {1, 2}) {
        auto heard = other->read_event("probe");
        ASSERT_TRUE(heard);
        EXPECT_EQ((*heard)["payload"], expected);
        EXPECT_EQ((*heard)["target"], expected == 1 ? "w-1" : "main");
    }
    auto own = main.read_event("probe");
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)["payload"], 2) << "main heard an event for w-1";

    // w-1's own resize reaches w-1, not main, which listens to its own.
    WindowHost::ok(*other, "plugin:window|set_size", {{"value", {{"Physical", {{"width", 500}, {"height", 250}}}}}});
    auto resized = other->read_event("window:resized");
    ASSERT_TRUE(resized);
    EXPECT_EQ((*resized)["payload"], json({{"width", 500}, {"height", 250}}));
    EXPECT_EQ((*resized)["target"], "w-1");
    WindowHost::ok(main, "plugin:window|set_size", {{"value", {{"Physical", {{"width", 60}, {"height", 40}}}}}});
    for (;;) {
        auto mine = main.read_event("window:resized");
        ASSERT_TRUE(mine) << "main never heard its own resize";
        EXPECT_EQ((*mine)["target"], "main");
        ASSERT_NE((*mine)["payload"], json({{"width", 500}, {"height", 250}})) << "main heard w-1's resize";
        if ((*mine)["payload"] == json({{"width", 60}, {"height", 40}})) break;
    }
}

}  // namespace
