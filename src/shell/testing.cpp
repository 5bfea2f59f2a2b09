#include "shell/testing.h"

namespace shell::testing {
namespace {

bool deliver(const AppHandle& app, const global_shortcut::HotKey& hotkey, global_shortcut::ShortcutState state) {
    auto plugin = app.try_state<global_shortcut::GlobalShortcut>();
    return plugin && plugin->deliver(app, hotkey, state);
}

}  // namespace

bool press_shortcut(const AppHandle& app, const global_shortcut::HotKey& hotkey) {
    return deliver(app, hotkey, global_shortcut::ShortcutState::Pressed);
}

bool release_shortcut(const AppHandle& app, const global_shortcut::HotKey& hotkey) {
    return deliver(app, hotkey, global_shortcut::ShortcutState::Released);
}

void hold_hot_key_elsewhere(const global_shortcut::HotKey& hotkey, bool held) {
    global_shortcut::detail::set_held_elsewhere(hotkey, held);
}

}  // namespace shell::testing
