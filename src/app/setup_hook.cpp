#include "app/setup_hook.h"

#include <asio/any_io_executor.hpp>

#include "app/main_window_address.h"
#include "app/monitoring/document_server_monitoring.h"
#include "app/monitoring/monitoring_guard.h"
#include "app/shutdown.h"
#include "bridges/document_api/document_server_service.h"
#include "bridges/stdio_api/output.h"
#include "bridges/stdio_api/parent_nonce.h"
#include "bridges/stdio_api/stdio_webview_bridge.h"
#include "overlay/shortcuts/handler.h"
#include "overlay/window_configuration/apply.h"
#include "shell/global_shortcut.h"
#include "shell/runtime.h"
#include "support/fatal.h"

namespace pellory_host {
namespace {

namespace doc = document_api::document_server;

// The application's main window.
constexpr const char* kMainLabel = "main";

std::string event_name(const TypedEventRegistry& registry, const std::string& payload_type) {
    auto name = registry.name_of(payload_type);
    if (!name) support::fatal("the typed-event table has no event for " + payload_type);
    return *name;
}

window_configuration::AdditionalWindowConfiguration main_window_configuration() {
    window_configuration::AdditionalWindowConfiguration config;
    config.prevents_activation = true;
    config.allows_cursor_interaction_when_inactive = true;
    config.focus_policy = window_configuration::VLWindowFocusPolicy::DisallowKeyAndMain;
    return config;
}

}  // namespace

bool dev_tools_allowed(cli::DevToolsMode mode) { return mode != cli::DevToolsMode::Disable; }

shell::WindowAttributes main_window_attributes(const cli::Args& args, bool dev_tools_permission) {
    shell::WindowAttributes main;
    main.label = kMainLabel;
    main.url = main_window_address(args);
    main.title = "Vellorane Web UI";
    main.inner_width = 0;
    main.inner_height = 0;
    main.position = {0.0, 0.0};
    main.resizable = false;
    main.maximized = false;
    main.visible = false;
    main.transparent = true;
    main.decorations = false;
    main.always_on_top = true;
    main.shadow = false;
    main.devtools = dev_tools_permission;
    return main;
}

shell::SetupHook async_main_setup_hook(cli::Args args, bool dev_tools_permission, std::vector<TypedEvent> events) {
    return [args = std::move(args), dev_tools_permission,
            events = std::move(events)](shell::AppHandle& app) -> shell::Result<void> {
        asio::any_io_executor executor = shell::async_runtime::handle();

        // 1. Typed page events.
        if (!app.try_state<TypedEventRegistry>()) app.manage_shared(std::make_shared<TypedEventRegistry>());
        auto registry = app.try_state<TypedEventRegistry>();
        for (const auto& event : events) registry->insert(event);

        // 2. Global shortcuts: the shell's plugin with the host's handler and no hot key yet.
        //    An error adding it ends the hook before anything else starts.
        auto shortcuts_plugin = shell::global_shortcut::Builder()
                                    .with_handler(shortcuts::shortcut_handler(event_name(*registry, "ShortcutEvent")))
                                    .build();
        if (auto added = app.plugin(std::move(shortcuts_plugin)); !added) return added;

        // 3. Shutdown: the hook keeps its sender until it returns.
        auto [shutdown_tx, shutdown_rx] = shutdown_channel();
        start_shutdown_task(app, std::move(shutdown_rx));

        // 4. Standard-stream bridge.
        auto [nonce_tx, nonce_rx] = stdio_api::parent_nonce_channel();
        auto signal_end = [sender = shutdown_tx] {
            if (sender.send(ShutdownSignal{}).failed()) support::fatal("failed to send shutdown signal");
        };
        app.manage(stdio_api::StdioWebviewBridge::create(app, event_name(*registry, "LineForStdout"),
                                                         std::move(nonce_tx), std::move(signal_end)));

        // 5. Developer-tools permission.
        app.manage(DevToolsPermission{dev_tools_permission});

        // 6.-7. Document server: its status records go to the parent.
        doc::DocumentServer config;
        config.enable_transport_optimizations = args.enable_transport_optimizations;
        config.transport = args.transport;
        app.manage_shared(document_api::DocumentServerService::start(
            {app, event_name(*registry, "MessageForTcpSocket")}, config, std::move(nonce_rx),
            doc::Services{stdio_api::output_to_parent, monitoring::document_server_monitoring(executor),
                          /*connection_threads: the service starts its own*/ nullptr}));

        // 8. The rest is the monitored operation "app_setup".
        monitoring::MonitoringGuard guard(executor, "app_setup");

        // 9.-10. The main window, on its address.
        auto window = app.create_webview_window(main_window_attributes(args, dev_tools_permission));
        if (!window) support::fatal("Failed to create main window: " + window.error().message);

        // 11. Its additional configuration; a failure is logged and set-up goes on.
        window_configuration::apply_configuration_on_main_thread(*window, main_window_configuration());

        // 12. The window takes mouse input.
        support::Expected<void, std::string> switched;
        if (auto r = window->set_ignore_cursor_events(false); !r) switched = support::unexpected(r.error().message);
        if (auto r = guard.tap("ignore_cursor_events", std::move(switched)); !r) {
            support::fatal("failed to set ignore cursor events: " + r.error());
        }

        // 13. Developer tools, when the mode opens them at start.
        if (args.dev_tools_mode == cli::DevToolsMode::OpenBgOnly || args.dev_tools_mode == cli::DevToolsMode::OpenAll) {
            dev_tools::open_devtools_window(app);
        }
        return {};
    };
}

}  // namespace pellory_host
