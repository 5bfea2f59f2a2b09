#include "app/setup_hook.h"

#include <cerrno>
#include <thread>
#include <unistd.h>

#include "app/shutdown.h"
#include "support/fatal.h"

namespace pellory_host {
namespace {

constexpr const char* kMainWindowBase = "vellorane://localhost/index.html";

std::string main_window_address(const cli::Args& args) {
    std::string query = "id=main";
    query += "&backgroundWorkerMode=" + std::string(cli::to_string(args.background_worker_mode));
    query += "&backendEnvironment=" + std::string(cli::to_string(args.backend_environment));
    query += "&devToolsMode=" + std::string(cli::to_string(args.dev_tools_mode));
    query += std::string("&sorvel=") + (args.sorvel ? "true" : "false");
    if (!args.features.empty()) {
        query += "&features=";
        for (size_t i = 0; i < args.features.size(); ++i) {
            if (i) query += ",";
            query += cli::feature_name(args.features[i]);
        }
    }
    return std::string(kMainWindowBase) + "?" + query;
}

// Stands in for the standard-stream bridge until it is wired here: standard input is read
// until it ends or fails, then the shutdown signal is sent (the sender goes with the thread).
void watch_parent_input(ShutdownSender sender) {
    std::thread([sender = std::move(sender)] {
        char buf[8192];
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        sender.send(ShutdownSignal{});
    }).detach();
}

}  // namespace

bool dev_tools_allowed(cli::DevToolsMode mode) { return mode != cli::DevToolsMode::Disable; }

shell::SetupHook async_main_setup_hook(cli::Args args, bool dev_tools_permission, std::vector<TypedEvent> events) {
    return [args = std::move(args), dev_tools_permission,
            events = std::move(events)](shell::AppHandle& app) -> shell::Result<void> {
        // Typed page events.
        if (!app.try_state<TypedEventRegistry>()) app.manage_shared(std::make_shared<TypedEventRegistry>());
        auto registry = app.try_state<TypedEventRegistry>();
        for (const auto& event : events) registry->insert(event);

        // Shutdown: the hook keeps its sender until it returns.
        auto [shutdown_tx, shutdown_rx] = shutdown_channel();
        start_shutdown_task(app, std::move(shutdown_rx));

        watch_parent_input(shutdown_tx);

        app.manage(DevToolsPermission{dev_tools_permission});

        shell::WindowAttributes main;
        main.label = "main";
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
        auto window = app.create_webview_window(std::move(main));
        if (!window) support::fatal("Failed to create main window: " + window.error().message);
        return {};
    };
}

}  // namespace pellory_host
