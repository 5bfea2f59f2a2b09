// The native plugin's exchanges, the additional window configuration and developer tools, on
// the shell's own windows and page web views.

#include "overlay/window_configuration/apply.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "native/webkit_tuning.h"
#include "overlay/dev_tools/dev_tools.h"
#include "overlay/window_configuration/native_plugin.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_system_log.h"
#include "platform/macos/testing/testing_windows.h"
#include "platform/macos/webkit/webkit.h"
#include "shell/builder.h"
#include "testing/log_capture.h"
#include "testing/watchdog.h"
#include "windowing/testing.h"

namespace pellory_host::window_configuration {
namespace {

using objc::BOOL;
using objc::NO;
using objc::YES;

struct Settings {
    bool prevents_activation, cursor_rects_when_inactive, can_hide, hides_on_deactivate;
    std::uint64_t tags;
    std::int64_t policy;
    BOOL key, main, panel;
    bool operator==(const Settings&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Settings& s) {
    return os << "prevents " << s.prevents_activation << " rects " << s.cursor_rects_when_inactive << " can_hide "
              << s.can_hide << " hides " << s.hides_on_deactivate << " tags " << s.tags << " policy " << s.policy
              << " key/main/panel " << s.key << s.main << s.panel;
}

macos::NSWindow* ns_window_of(const shell::WebviewWindow& window) {
    auto view = window.ns_view();
    return view ? objc::cast<macos::NSView>(*view)->window() : nullptr;
}

Settings settings_of(const shell::WebviewWindow& window) {
    macos::NSWindow* w = ns_window_of(window);
    return {w->preventsActivation(),
            w->allowsCursorRectsWhenInactive(),
            w->canHide(),
            w->hidesOnDeactivate(),
            macos::testing::window_tags(static_cast<std::int32_t>(w->windowNumber())),
            objc::send<std::int64_t>(w, "vlFocusPolicy"),
            objc::send<BOOL>(w, "canBecomeKeyWindow"),
            objc::send<BOOL>(w, "canBecomeMainWindow"),
            objc::send<BOOL>(w, "_isNonactivatingPanel")};
}

macos::WKWebView* web_view_of(const shell::WebviewWindow& window) {
    return objc::cast<macos::WKWebView>(window.record()->web_view.get());
}

shell::WindowAttributes attributes(std::string label) {
    shell::WindowAttributes w;
    w.label = std::move(label);
    w.visible = false;
    return w;
}

// Runs the app with the native plugin; `body` runs in the set-up hook on the main thread, and
// `on_cleared` after each loop iteration until it asks the loop to end.
void run_app(std::function<void(shell::AppHandle&)> body,
             std::function<bool(const shell::AppHandle&)> on_cleared = nullptr) {
    kesh::testing::reset();
    macos::testing::reset_displays();
    macos::testing::reset_window_server();
    shell::Builder builder;
    builder.plugin(shell::Plugin{kNativePluginName, native_pellory_plugin_setup, nullptr});
    builder.setup([&](shell::AppHandle& app) -> shell::Result<void> {
        body(app);
        if (!on_cleared) {
            EXPECT_TRUE(app.exit(0).has_value());
        }
        return {};
    });
    auto app = builder.build(shell::Context{});
    ASSERT_TRUE(app.has_value());
    bool done = !on_cleared;
    int code = app->run_return([&](const shell::AppHandle& handle, shell::RunEvent e) {
        if (e != shell::RunEvent::MainEventsCleared || done) return;
        if (on_cleared(handle)) {
            done = true;
            EXPECT_TRUE(handle.exit(0).has_value());
        }
    });
    EXPECT_EQ(code, 0);
}

TEST(WindowConfiguration, TheMainWindowRefusesKeyAndMainAndThePagesWindowsTakeWhatTheyAreGiven) {
    run_app([](shell::AppHandle& app) {
        auto main = app.create_webview_window(attributes("main"));
        auto window = app.create_webview_window(attributes("w-1"));
        ASSERT_TRUE(main && window);

        // Page web views share the warmed pool; the first process is the core one.
        auto* main_view = web_view_of(*main);
        auto* window_view = web_view_of(*window);
        ASSERT_TRUE(main_view && window_view);
        EXPECT_EQ(main_view->configuration()->processPool(), native::shared_process_pool());
        EXPECT_EQ(main_view->configuration()->process_display_name(), std::string(native::kCoreProcessDisplayName));
        EXPECT_EQ(window_view->configuration()->process_display_name(), std::string(native::kWindowProcessDisplayName));
        EXPECT_FALSE(window_view->configuration()->preferences()->app_nap());

        const Settings untouched{false, false, true, false, 0, 0, YES, YES, NO};
        EXPECT_EQ(settings_of(*main), untouched) << "policy 0: the window's own answers";

        AdditionalWindowConfiguration main_config;
        main_config.prevents_activation = true;
        main_config.allows_cursor_interaction_when_inactive = true;
        main_config.focus_policy = VLWindowFocusPolicy::DisallowKeyAndMain;
        ASSERT_TRUE(apply_additional_configuration(*main, main_config).has_value());
        EXPECT_EQ(settings_of(*main), (Settings{true, true, true, false, 0x20, 1, NO, NO, NO}));
        ns_window_of(*main)->makeKeyAndOrderFront(nullptr);
        EXPECT_FALSE(ns_window_of(*main)->isKeyWindow());

        struct Case {
            const char* json;
            Settings expected;
        };
        const Case cases[] = {
            {R"({})", untouched},
            {R"({"focus_policy":"keyOnly"})", {false, false, true, false, 0, 2, YES, NO, YES}},
            {R"({"allows_cursor_interaction_when_inactive":false})", {false, false, true, false, 0, 2, YES, NO, YES}},
            {R"({"hides_when_application_deactivates":true,"focus_policy":{"keyAndMain":null}})",
             {false, false, true, true, 0, 3, YES, YES, YES}},
            {R"([true,null,null,"default"])", {true, false, true, true, 0, 0, YES, YES, NO}},
            {R"({"allows_cursor_interaction_when_inactive":true,"hides_when_application_deactivates":false})",
             {true, true, false, false, 0x20, 0, YES, YES, NO}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.json);
            auto config = read_additional_window_configuration(nlohmann::json::parse(c.json));
            ASSERT_TRUE(config.has_value());
            ASSERT_TRUE(apply_additional_configuration(*window, *config).has_value());
            EXPECT_EQ(settings_of(*window), c.expected) << "later calls change only the fields they carry";
        }
    });
}

TEST(WindowConfiguration, TwoConcurrentFirstOpenDevtoolsCallsOpenOneInspectorWithKeyOnlyFocus) {
    testing_support::Watchdog watchdog(std::chrono::seconds(20), "the developer tools did not open in time");
    auto capture = testing_support::LogCapture::install();
    std::optional<shell::WebviewWindow> main;
    Settings inspector{};
    run_app(
        [&](shell::AppHandle& app) {
            app.manage(dev_tools::DevToolsPermission{true});
            auto made = app.create_webview_window(attributes("main"));
            ASSERT_TRUE(made.has_value());
            main = *made;
            // Both callers are released together, so that their first calls overlap.
            std::latch start(2);
            std::vector<std::thread> callers;
            for (int i = 0; i < 2; ++i) {
                callers.emplace_back([app, &start] {
                    start.arrive_and_wait();
                    dev_tools::commands::open_devtools(app);
                });
            }
            for (auto& t : callers) t.join();
        },
        [&](const shell::AppHandle& app) {
            auto* view = web_view_of(*main);
            if (!view->inspector_window() || !app.get_webview_window("debug")) return false;
            macos::NSWindow* w = view->inspector_window();
            inspector = {w->preventsActivation(),
                         w->allowsCursorRectsWhenInactive(),
                         w->canHide(),
                         w->hidesOnDeactivate(),
                         macos::testing::window_tags(static_cast<std::int32_t>(w->windowNumber())),
                         objc::send<std::int64_t>(w, "vlFocusPolicy"),
                         objc::send<BOOL>(w, "canBecomeKeyWindow"),
                         objc::send<BOOL>(w, "canBecomeMainWindow"),
                         objc::send<BOOL>(w, "_isNonactivatingPanel")};
            return true;
        });
    EXPECT_EQ(inspector, (Settings{true, true, true, false, 0x20, 2, YES, NO, YES}));
    EXPECT_EQ(capture->count("Failed to create debug window"), 0u) << "a second \"debug\" window was attempted";
    support::log::reset();
}

TEST(WindowConfiguration, WithoutThePermissionNoPathOpensAnInspector) {
    run_app([](shell::AppHandle& app) {
        app.manage(dev_tools::DevToolsPermission{false});
        auto main = app.create_webview_window(attributes("main"));
        ASSERT_TRUE(main.has_value());
        // On the main thread every path acts at once.
        dev_tools::open_devtools_window(app);
        EXPECT_EQ(dev_tools::commands::open_devtools(app).value(), nullptr);
        EXPECT_EQ(dev_tools::commands::open_devtools_by_label(app, "main").value(), nullptr);
        EXPECT_EQ(web_view_of(*main)->inspector_window(), nullptr);
        EXPECT_FALSE(app.get_webview_window("debug").has_value());
    });
}

}  // namespace
}  // namespace pellory_host::window_configuration
