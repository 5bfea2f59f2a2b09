#include "app/assembly.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>

#include "app/plugin_table.h"
#include "app/setup_hook.h"
#include "app/typed_events.h"
#include "bridges/stdio_api/stdio_webview_bridge.h"
#include "overlay/shortcuts/registry.h"
#include "shell/app_core.h"
#include "shell/global_shortcut.h"
#include "shell/runtime.h"
#include "shell/testing.h"
#include "support/runtime.h"
#include "testing/watchdog.h"

namespace pellory_host {
namespace {

TEST(Assembly, PluginsRunInOrderBeforeTheSetupHookWhichWiresEventsCommandsAndTheMainWindow) {
    testing_support::Watchdog watchdog(std::chrono::seconds(20), "the event loop did not end in time");
    // The set-up hook watches standard input for the parent's end; keep it open for this test.
    int keep_open[2];
    ASSERT_EQ(::pipe(keep_open), 0);
    ASSERT_EQ(::dup2(keep_open[0], STDIN_FILENO), STDIN_FILENO);
    support::Runtime runtime(2);
    shell::async_runtime::set(runtime.executor());

    std::vector<std::string> order;
    std::vector<shell::Plugin> plugins = plugin_table();
    for (auto& plugin : plugins) {
        plugin.setup = [name = plugin.name, inner = plugin.setup, &order](shell::AppHandle& app) {
            order.push_back(name);
            return inner(app);
        };
    }

    shell::CommandTable commands;
    commands.add("echo", [](shell::Invoke invoke) { invoke.responder.resolve(invoke.args); });

    cli::Args args;
    args.dev_tools_mode = cli::DevToolsMode::Enable;
    args.features = {cli::Feature::PluginHostTextDecoration, cli::Feature::PluginHostTextDecoration};
    shell::SetupHook real = async_main_setup_hook(args, dev_tools_allowed(args.dev_tools_mode), typed_event_table());

    std::vector<std::pair<bool, nlohmann::json>> answers;
    auto answer = [&answers](bool ok, nlohmann::json v) { answers.emplace_back(ok, std::move(v)); };
    std::optional<shell::WindowAttributes> main_window;
    size_t events_known = 0;
    std::shared_ptr<DevToolsPermission> permission;
    size_t hotkeys_at_setup = 99;
    std::vector<std::string> shortcut_events;

    auto setup = [&](shell::AppHandle& app) -> shell::Result<void> {
        order.push_back("setup");
        auto r = real(app);
        events_known = app.try_state<TypedEventRegistry>()->size();
        permission = app.try_state<DevToolsPermission>();
        if (auto w = app.get_webview_window("main")) main_window = w->attributes();
        // The global-shortcut plugin is there, with no hot key, and presses reach the host's handler.
        if (auto shortcuts = app.try_state<shell::global_shortcut::GlobalShortcut>()) {
            hotkeys_at_setup = shortcuts->registered().size();
            const shell::global_shortcut::HotKey key{{.alt = true}, "F5"};
            app.listen("shortcut-event", [&](const shell::Event& e) { shortcut_events.emplace_back(e.payload); });
            EXPECT_TRUE(shortcuts::REGISTRY.register_if_available({"Alt+F5", "reload", key}).has_value());
            EXPECT_TRUE(shortcuts->register_hotkey(key).has_value());
            EXPECT_TRUE(shell::testing::press_shortcut(app, key));
            shortcuts::REGISTRY.unregister_shortcut("reload");
        }
        app.invoke(shell::Invoke{"echo", {{"x", 1}}, "main", "vellorane://localhost", app, shell::Responder(answer)});
        app.invoke(shell::Invoke{"nope", {}, "main", "vellorane://localhost", app, shell::Responder(answer)});
        EXPECT_TRUE(app.exit(0).has_value());
        return r;
    };

    shell::Builder builder = assemble_application(std::move(plugins), std::move(commands), setup);
    auto app = builder.build(shell::Context{});
    ASSERT_TRUE(app.has_value()) << app.error().message;
    EXPECT_EQ(order, (std::vector<std::string>{"opener", "shell", "plugin_mouse_tracking", "native-pellory",
                                               "plugin_dock_position", "plugin_monitoring"}));

    // Once the loop is gone, letting its resources go wakes the shutdown task, which ends a
    // process whose loop is gone with status 0: the test's process, before its checks. The
    // runtime that would run the task stops first.
    int code = app->run_return([&runtime](const shell::AppHandle&, shell::RunEvent event) {
        if (event == shell::RunEvent::Exit) runtime.shutdown();
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order.back(), "setup");

    EXPECT_EQ(events_known, 7u);
    ASSERT_TRUE(permission);
    EXPECT_TRUE(permission->allowed);
    ASSERT_TRUE(main_window);
    EXPECT_EQ(main_window->url,
              "vellorane://localhost/index.html?id=main&backgroundWorkerMode=iframe&backendEnvironment=prod"
              "&devToolsMode=enable&sorvel=false&features=PluginHostTextDecoration,PluginHostTextDecoration");
    EXPECT_FALSE(main_window->visible);
    EXPECT_TRUE(main_window->transparent);
    EXPECT_FALSE(main_window->decorations);
    EXPECT_TRUE(main_window->always_on_top);
    EXPECT_TRUE(main_window->devtools);
    EXPECT_EQ(hotkeys_at_setup, 0u);
    EXPECT_EQ(shortcut_events, std::vector<std::string>{R"({"eventName":"reload"})"});

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].first);
    EXPECT_EQ(answers[0].second, (nlohmann::json{{"x", 1}}));
    EXPECT_FALSE(answers[1].first);
    EXPECT_EQ(answers[1].second, "Command nope not found");
}

TEST(Assembly, SetupHookStopsAtAFailedGlobalShortcutPluginBeforeStartingAnything) {
    static support::Runtime runtime(1);
    shell::async_runtime::set(runtime.executor());
    shell::AppHandle app(std::make_shared<shell::AppCore>());
    // A global-shortcut plugin set up already makes adding the hook's own fail.
    ASSERT_TRUE(app.plugin(shell::global_shortcut::Builder().build()).has_value());
    shell::SetupHook hook = async_main_setup_hook(cli::Args{}, false, typed_event_table());
    auto r = hook(app);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "plugin global-shortcut is already set up");
    EXPECT_TRUE(app.try_state<TypedEventRegistry>());
    EXPECT_FALSE(app.try_state<stdio_api::StdioWebviewBridge>());
    EXPECT_FALSE(app.try_state<DevToolsPermission>());
    EXPECT_FALSE(app.get_webview_window("main"));
}

TEST(Assembly, TypedEventTableHasTheSevenEventsInOrder) {
    std::vector<std::string> names;
    for (const auto& e : typed_event_table()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"line-for-stdout", "line-from-stdin", "message-for-tcp-socket",
                                               "pointer-event-did-emit", "pointer-monitor-did-change",
                                               "dock-position-did-change", "shortcut-event"}));
    EXPECT_EQ(registered_types(), std::vector<std::string>{"AdditionalWindowConfiguration"});
}

}  // namespace
}  // namespace pellory_host
