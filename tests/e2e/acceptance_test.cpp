// The front end and the host meeting in the real engine: the tests' build of the host, whose
// front end carries the acceptance app, is started as its parent starts it; a companion client
// asks for the assistant, the background places the acceptance app in a popup window of the
// real front end, and the app drives the window-host adapter while the test plays the user on
// the desktop channel. The app tells what it observes through its page's log records
// (frontend/acceptance/app.ts), which the host writes to standard error.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/front_end_host.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;

constexpr const char* kMarker = "acceptance {";
// AppKit's modifier flags and the virtual key codes of the keys the test types.
constexpr int kShift = 1 << 17;
constexpr int kCommand = 1 << 20;
constexpr int kKeyL = 0x25, kKeyF = 0x03, kKeyH = 0x04, kKeyX = 0x07, kKeyR = 0x0F, kKeyD = 0x02;
// The main display: 1440 × 900 points at scale 2.
constexpr double kMainHeight = 900;

struct AcceptanceHost : FrontEndHost {
    std::string label;  // the window the app runs in

    // Starts the host with the background realm in `mode`, asks for the assistant and waits for
    // the app's "ready".
    void open(const std::string& display, const std::string& mode, std::vector<std::string> extra_args = {}) {
        ASSERT_NO_FATAL_FAILURE(start(display, mode, std::move(extra_args), PELLORY_ACCEPTANCE_BINARY));
        ASSERT_EQ(handshake_answer["data"]["status"], "success") << handshake_answer;
        Json opened = ask("open", "openAssistant");
        ASSERT_EQ(opened["data"]["status"], "success") << opened;
        static const std::regex loaded(R"(Page loaded label=(w-\S+) )");
        auto line = take<std::string>(lines_, [](const std::string& l) { return std::regex_search(l, loaded); });
        ASSERT_TRUE(line) << "no window was created";
        std::smatch m;
        std::regex_search(*line, m, loaded);
        label = m[1].str();
        auto ready = report("ready");
        ASSERT_TRUE(ready) << "the acceptance app never started";
        ASSERT_EQ((*ready)["global"], Json({{"status", "ok"}, {"data", nullptr}})) << *ready;
    }

    // The first report of this type, not taken before, for which `also` holds; reports are taken
    // in any order, each once.
    std::optional<Json> report(const std::string& type, const std::function<bool(const Json&)>& also = nullptr) {
        auto fits = [&](const Json& r) { return r.value("type", "") == type && (!also || also(r)); };
        return take<Json>(reports_, fits);
    }
    // The first standard-error line, not taken before, that holds `text`.
    bool line_with(const std::string& text) {
        return take<std::string>(lines_, [&](const std::string& l) { return l.find(text) != std::string::npos; })
            .has_value();
    }
    // The next adapter report of this type; `also` sees the report itself.
    std::optional<Json> adapter_report(const std::string& type, const std::function<bool(const Json&)>& also) {
        auto r = report(type, [&](const Json& r) { return also(r["report"]); });
        if (!r) return std::nullopt;
        return (*r)["report"];
    }

    Json window() {
        auto reply = user->call("read_window", {{"label", label}});
        EXPECT_TRUE(reply);
        if (!reply) return nullptr;
        EXPECT_EQ((*reply)["ok"], true) << *reply;
        return (*reply)["result"];
    }
    // Reads the window back until `holds`; the last reading.
    Json window_when(const std::function<bool(const Json&)>& holds) {
        Json w;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            w = window();
            if (!w.is_object() || holds(w)) break;
        } while (std::chrono::steady_clock::now() < end);
        return w;
    }

    // Every report read so far, for a failure's message.
    std::string seen() const {
        std::string out;
        for (const auto& [r, taken] : reports_) out += (taken ? "  taken " : "  ") + r.dump() + "\n";
        return out;
    }

    std::vector<std::pair<Json, bool>> reports_;  // each with whether it was taken
    std::vector<std::pair<std::string, bool>> lines_;

    // Reads standard error for up to 20 s, keeping every line and every report, until one fits.
    template <class T>
    std::optional<T> take(std::vector<std::pair<T, bool>>& kept, const std::function<bool(const T&)>& fits) {
        size_t next = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            for (; next < kept.size(); ++next) {
                if (kept[next].second || !fits(kept[next].first)) continue;
                kept[next].second = true;
                return kept[next].first;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto line = host->read_stderr_line(left);
            if (!line) return std::nullopt;
            lines_.emplace_back(*line, false);
            if (auto at = line->find(kMarker); at != std::string::npos) {
                std::istringstream in(line->substr(at + std::string(kMarker).size() - 1));
                Json r;
                try {
                    in >> r;
                    reports_.emplace_back(std::move(r), false);
                } catch (const Json::exception&) {}
            }
        }
    }

    void key(int code, int flags) {
        for (const char* type : {"down", "up"}) {
            auto reply = user->call("key", {{"type", type}, {"key_code", code}, {"modifier_flags", flags}});
            ASSERT_TRUE(reply);
            ASSERT_EQ((*reply)["ok"], true) << *reply;
        }
    }
    void pointer(double x, double y) { ASSERT_TRUE(user->pointer("mouse_moved", x, y)); }
    void call_ok(const std::string& kind, Json fields) {
        auto reply = user->call(kind, std::move(fields));
        ASSERT_TRUE(reply);
        ASSERT_EQ((*reply)["ok"], true) << *reply;
    }
};

Json frame(double x, double y, double width, double height) {
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

TEST(Acceptance, TheAppsWindowFollowsItsGeometryTakesClicksOverItsAreaAndHearsItsOwnEvents) {
    PELLORY_VIRTUAL_DISPLAY(display);
    AcceptanceHost h;
    ASSERT_NO_FATAL_FAILURE(h.open(display, "iframe"));

    // 800 × 600 physical pixels at (200, 300) on the scale-2 display: 400 × 300 points at (100, 150)
    // from the top-left, which AppKit counts from the bottom.
    Json w = h.window_when([](const Json& w) { return w["frame"]["width"] == 400 && w["visible"] == true; });
    EXPECT_EQ(w["frame"], frame(100, kMainHeight - 150 - 300, 400, 300)) << w;
    EXPECT_EQ(w["visible"], true);
    // A popup: left out of the window lists, on every Space, taking the activating click.
    EXPECT_EQ(w["excludedFromWindowsMenu"], true) << w;
    EXPECT_EQ(w["collectionBehavior"].get<int>() & 1, 1) << w;
    EXPECT_EQ(w["acceptsFirstMouse"], true) << w;
    EXPECT_EQ(w["fullscreen"], false);
    EXPECT_EQ(w["ignoresMouseEvents"], true) << "the app lets clicks through until the pointer is over its area";

    // The page hears its window's resize and move and reports the rectangle it asked for.
    auto rect = h.adapter_report("windowRectUpdated", [](const Json& r) {
        return r["size"] == Json({{"width", 800}, {"height", 600}}) && r["position"] == Json({{"x", 200}, {"y", 300}});
    });
    ASSERT_TRUE(rect) << "the app never learned its window's rectangle";

    // The pointer enters the area (10, 10, 100 × 50 points of the content): the window takes
    // clicks and the app hears "pointerenter" where the pointer is, in physical pixels.
    ASSERT_NO_FATAL_FAILURE(h.pointer(100 + 300, 150 + 200));
    ASSERT_NO_FATAL_FAILURE(h.pointer(100 + 40, 150 + 30));
    auto enter = h.report("pointer", [](const Json& r) { return r["event"]["kind"] == "pointerenter"; });
    ASSERT_TRUE(enter);
    EXPECT_EQ((*enter)["event"]["position"], Json({{"x", 80}, {"y", 60}}));
    // What the page keeps of its window: place, size and screen, physical.
    EXPECT_EQ((*enter)["dataset"]["position"], "200,300");
    EXPECT_EQ((*enter)["dataset"]["size"], "800x600");
    EXPECT_EQ((*enter)["dataset"]["bounds"], "0,0 - 2880,1800");
    EXPECT_EQ(h.window_when([](const Json& w) { return w["ignoresMouseEvents"] == false; })["ignoresMouseEvents"],
              false);
    ASSERT_NO_FATAL_FAILURE(h.pointer(100 + 300, 150 + 200));
    ASSERT_TRUE(h.report("pointer", [](const Json& r) { return r["event"]["kind"] == "pointerleave"; }));
    EXPECT_EQ(h.window_when([](const Json& w) { return w["ignoresMouseEvents"] == true; })["ignoresMouseEvents"], true);

    // The close button: the app is told, the window stays.
    auto close = h.user->call("request_close", {{"label", h.label}});
    ASSERT_TRUE(close);
    EXPECT_EQ((*close)["result"]["closed"], false) << *close;
    ASSERT_TRUE(h.report("closeRequested"));
    EXPECT_EQ(h.window()["visible"], true);

    // The app crashes: the page says so and hides the window.
    ASSERT_NO_FATAL_FAILURE(h.key(kKeyX, kCommand | kShift));
    EXPECT_TRUE(h.line_with("Application crashed. Hiding the window..."));
    EXPECT_EQ(h.window_when([](const Json& w) { return w["visible"] == false; })["visible"], false);

    ASSERT_NO_FATAL_FAILURE(h.stop());
}

// The background realm lives in a hidden frame of the main window; when that frame goes, the
// window the app runs in hears it through the background's Web Lock: it says so, disposes the
// app and hides.
TEST(Acceptance, TheAppsWindowHidesWhenItsBackgroundIsGone) {
    PELLORY_VIRTUAL_DISPLAY(display);
    AcceptanceHost h;
    ASSERT_NO_FATAL_FAILURE(h.open(display, "iframe", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(h.window_when([](const Json& w) { return w["visible"] == true; })["visible"], true);

    auto removed = h.user->call(
        "devtools_console",
        {{"label", "main"},
         {"script", "const f = document.querySelector('iframe[data-id=\"background-worker\"]'); f?.remove(); !!f"}});
    ASSERT_TRUE(removed);
    ASSERT_EQ((*removed)["ok"], true) << *removed;
    ASSERT_EQ((*removed)["result"]["value"], true) << "the main window has no background frame: " << *removed;

    auto lost = h.take<std::string>(h.lines_, [&](const std::string& l) {
        return l.find("Background connection was closed. Reconnecting...") != std::string::npos &&
               l.find("label=" + h.label) != std::string::npos;
    });
    EXPECT_TRUE(lost) << "the app's window never said that its background was gone";
    EXPECT_EQ(h.window_when([](const Json& w) { return w["visible"] == false; })["visible"], false);

    ASSERT_NO_FATAL_FAILURE(h.stop());
}

TEST(Acceptance, ShortcutsKeysMonitorsAndTheDockReachTheApp) {
    PELLORY_VIRTUAL_DISPLAY(display);
    AcceptanceHost h;
    ASSERT_NO_FATAL_FAILURE(h.open(display, "shared-worker"));
    h.window_when([](const Json& w) { return w["isKeyWindow"] == true; });

    // The global shortcut's hot key, and a local one typed into the page.
    auto pressed =
        h.user->call("hot_key", {{"modifiers", {"command", "shift"}}, {"code", "KeyK"}, {"state", "pressed"}});
    ASSERT_TRUE(pressed);
    EXPECT_EQ((*pressed)["result"]["delivered"], true) << *pressed;
    auto shortcut = [&](const std::string& name) {
        return h.adapter_report("shortcutTriggered", [&](const Json& r) { return r["eventName"] == name; });
    };
    EXPECT_TRUE(shortcut("acceptance-global"));
    ASSERT_NO_FATAL_FAILURE(h.key(kKeyL, kCommand | kShift));
    EXPECT_TRUE(shortcut("acceptance-local"));

    // A blocked key never reaches the app; the next plain key does.
    ASSERT_NO_FATAL_FAILURE(h.key(kKeyR, kCommand));
    auto typed = h.user->call("type", {{"text", "x"}});
    ASSERT_TRUE(typed);
    auto key = h.report("key");
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)["key"], "x") << "Command-R reached the app: " << *key;

    // Hidden and shown again; then sized to its content (320 × 180 CSS pixels). The page's device
    // pixel ratio is its window's scale (2 on the main display), so the window ends 320 × 180
    // points, as large as its content.
    ASSERT_NO_FATAL_FAILURE(h.key(kKeyH, kCommand | kShift));
    auto hidden = h.report("hidden");
    ASSERT_TRUE(hidden);
    EXPECT_EQ((*hidden)["dataset"]["visible"], "false");
    ASSERT_TRUE(h.report("shown"));
    EXPECT_EQ(h.window_when([](const Json& w) { return w["visible"] == true; })["visible"], true);
    auto fit = [&](double scale, const Json& physical) {
        ASSERT_NO_FATAL_FAILURE(h.key(kKeyF, kCommand | kShift));
        auto fitting = h.report("fitting");
        ASSERT_TRUE(fitting);
        EXPECT_EQ((*fitting)["devicePixelRatio"], scale);
        EXPECT_TRUE(h.adapter_report("windowRectUpdated", [&](const Json& r) { return r["size"] == physical; }));
        Json w = h.window_when([](const Json& w) { return w["frame"]["width"] == 320; });
        EXPECT_EQ(w["frame"]["width"], 320) << w;
        EXPECT_EQ(w["frame"]["height"], 180) << w;
    };
    ASSERT_NO_FATAL_FAILURE(fit(2, {{"width", 640}, {"height", 360}}));

    // A display of another size to the right of the main one: the pointer's monitor changes, the
    // app moves its window there and learns its screen bounds; then the display's scale changes.
    ASSERT_NO_FATAL_FAILURE(h.call_ok(
        "display",
        {{"action", "add"}, {"display", 2}, {"x", 1440}, {"y", 0}, {"width", 1920}, {"height", 1080}, {"scale", 1}}));
    ASSERT_NO_FATAL_FAILURE(h.pointer(1440 + 500, 300));
    const Json second = {{"x", 1440}, {"y", 0}, {"width", 1920}, {"height", 1080}};
    auto changed = h.adapter_report("pointerMonitorChanged", [](const Json& r) { return !r["monitor"].is_null(); });
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)["monitor"], Json({{"bounds", second}, {"scaleFactor", 1.0}}));
    ASSERT_TRUE(h.adapter_report("screenBoundsUpdated", [&](const Json& r) { return r["bounds"] == second; }));
    Json moved = h.window_when([](const Json& w) { return w["frame"]["x"] == 1440 + 40; });
    EXPECT_EQ(moved["frame"], frame(1480, kMainHeight - 40 - 300, 400, 300));
    // On that scale-1 display the page's pixels are the display's: fitted, the window is again
    // as large as its content.
    ASSERT_NO_FATAL_FAILURE(fit(1, {{"width", 320}, {"height", 180}}));

    ASSERT_NO_FATAL_FAILURE(h.call_ok("display", {{"action", "scale"}, {"display", 2}, {"scale", 2}}));
    const Json doubled = {{"x", 2880}, {"y", 0}, {"width", 3840}, {"height", 2160}};
    auto rescaled = h.adapter_report("pointerMonitorChanged", [&](const Json& r) {
        return r["monitor"].is_object() && r["monitor"]["scaleFactor"] == 2.0;
    });
    ASSERT_TRUE(rescaled);
    EXPECT_EQ((*rescaled)["monitor"]["bounds"], doubled);
    EXPECT_TRUE(h.adapter_report("screenBoundsUpdated", [&](const Json& r) { return r["bounds"] == doubled; }))
        << h.seen();
    // The page follows its window's new scale.
    ASSERT_NO_FATAL_FAILURE(fit(2, {{"width", 640}, {"height", 360}}));

    // The display changes told the app where the Dock is ("bottom", its default); the Dock
    // moves to the left edge.
    EXPECT_TRUE(h.adapter_report("dockPositionChanged", [](const Json& r) { return r["position"] == "bottom"; }));
    ASSERT_NO_FATAL_FAILURE(h.call_ok("dock_preferences", {{"orientation", "left"}}));
    EXPECT_TRUE(h.adapter_report("dockPositionChanged", [](const Json& r) { return r["position"] == "left"; }));

    ASSERT_NO_FATAL_FAILURE(h.stop());
}

// A page asks the shell for a window with developer tools on a host whose dev-tools mode is
// "disable" (the default): the window is made, without them.
TEST(Acceptance, APageGetsNoDeveloperToolsForItsWindowsOnAHostThatDisablesThem) {
    PELLORY_VIRTUAL_DISPLAY(display);
    AcceptanceHost h;
    ASSERT_NO_FATAL_FAILURE(h.open(display, "iframe"));
    h.window_when([](const Json& w) { return w["isKeyWindow"] == true; });
    ASSERT_NO_FATAL_FAILURE(h.key(kKeyD, kCommand | kShift));
    auto made = h.report("devtools-window");
    ASSERT_TRUE(made) << h.seen();
    EXPECT_EQ((*made)["made"]["status"], "ok") << *made;
    auto typed = h.user->call("devtools_console", {{"label", "acceptance-devtools"}, {"script", "1 + 1"}});
    ASSERT_TRUE(typed);
    EXPECT_EQ((*typed)["ok"], false) << "the window has developer tools: " << *typed;
    EXPECT_NE(typed->dump().find("developer tools are not enabled"), std::string::npos) << *typed;
    ASSERT_NO_FATAL_FAILURE(h.stop());
}

}  // namespace
}  // namespace e2e
