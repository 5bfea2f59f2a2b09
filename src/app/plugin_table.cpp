#include "app/plugin_table.h"

#include "app/monitoring/process_metrics.h"
#include "app/typed_events.h"
#include "overlay/dock_position/observer.h"
#include "overlay/mouse_tracking/pipeline.h"
#include "overlay/window_configuration/native_plugin.h"
#include "shell/app_handle.h"
#include "shell/plugins.h"
#include "shell/runtime.h"

namespace pellory_host {
namespace {

// Set-up and release hooks of the host's own plugins. Each runs on the main thread.
// A change goes out as the typed event "dock-position-did-change" once the typed-event table is
// mounted; a change before that is stored but told to no page.
void announce_dock_position(const shell::AppHandle& app, dock_position::DockPosition position) {
    auto registry = app.try_state<TypedEventRegistry>();
    if (!registry) return;
    auto name = registry->name_of("DockPositionDidChange");
    if (!name) return;
    app.emit(*name, {{"position", std::string(dock_position::to_string(position))}});
}

shell::Result<void> dock_position_plugin_setup(shell::AppHandle& app) {
    return dock_position::dock_position_plugin_setup(app, announce_dock_position);
}

// Process metrics: sampling starts with the application; the token is the managed state.
shell::Result<void> monitoring_plugin_setup(shell::AppHandle& app) {
    auto token = monitoring::monitoring_plugin_setup(shell::async_runtime::handle());
    if (!app.try_state<monitoring::CancellationToken>()) app.manage(std::move(token));
    return {};
}
void monitoring_plugin_drop(shell::AppHandle& app) {
    auto token = app.try_state<monitoring::CancellationToken>();
    monitoring::monitoring_plugin_drop(token.get());
}

}  // namespace

std::vector<shell::Plugin> plugin_table() {
    return {
        shell::plugins::opener(),
        shell::plugins::process(),
        {"plugin_mouse_tracking", mouse_tracking::mouse_tracking_plugin_setup,
         mouse_tracking::mouse_tracking_plugin_drop},
        {window_configuration::kNativePluginName, window_configuration::native_pellory_plugin_setup, nullptr},
        {"plugin_dock_position", dock_position_plugin_setup, nullptr},
        {"plugin_monitoring", monitoring_plugin_setup, monitoring_plugin_drop},
    };
}

}  // namespace pellory_host
