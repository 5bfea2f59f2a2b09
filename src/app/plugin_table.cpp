#include "app/plugin_table.h"

#include "platform/shell/plugins.h"

namespace pellory_host {
namespace {

// Set-up and release hooks of the host's own plugins. Each runs on the main thread.
shell::Result<void> mouse_tracking_plugin_setup(shell::AppHandle&) { return {}; }
void mouse_tracking_plugin_drop(shell::AppHandle&) {}
shell::Result<void> native_pellory_plugin_setup(shell::AppHandle&) { return {}; }
shell::Result<void> dock_position_plugin_setup(shell::AppHandle&) { return {}; }
shell::Result<void> monitoring_plugin_setup(shell::AppHandle&) { return {}; }
void monitoring_plugin_drop(shell::AppHandle&) {}

}  // namespace

std::vector<shell::Plugin> plugin_table() {
    return {
        shell::plugins::opener(),
        shell::plugins::process(),
        {"plugin_mouse_tracking", mouse_tracking_plugin_setup, mouse_tracking_plugin_drop},
        {"native-pellory", native_pellory_plugin_setup, nullptr},
        {"plugin_dock_position", dock_position_plugin_setup, nullptr},
        {"plugin_monitoring", monitoring_plugin_setup, monitoring_plugin_drop},
    };
}

}  // namespace pellory_host
