#include "overlay/shortcuts/handler.h"

#include <nlohmann/json.hpp>

#include "overlay/shortcuts/registry.h"

namespace pellory_host::shortcuts {

void register_global_shortcuts(const shell::AppHandle& app, const shell::global_shortcut::HotKey& hotkey,
                               shell::global_shortcut::ShortcutState state, const std::string& event) {
    if (state != shell::global_shortcut::ShortcutState::Pressed) return;
    // The registry's lock is held only for the look-up, never while emitting.
    auto event_name = REGISTRY.event_name_for(hotkey);
    if (!event_name) return;
    app.emit(event, nlohmann::json{{"eventName", *event_name}});
}

shell::global_shortcut::Handler shortcut_handler(std::string event) {
    return [event = std::move(event)](const shell::AppHandle& app, const shell::global_shortcut::HotKey& hotkey,
                                      shell::global_shortcut::ShortcutState state) {
        register_global_shortcuts(app, hotkey, state, event);
    };
}

}  // namespace pellory_host::shortcuts
