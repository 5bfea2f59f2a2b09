#pragma once
// The shell's global-shortcut plugin: system-wide hot keys (a modifier set and one key) that
// the application registers and unregisters, and one handler that the plugin calls for every
// press and every release of a hot key registered through it. The plugin's managed object,
// `GlobalShortcut`, is what the application talks to once the plugin is added.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/error.h"
#include "shell/plugin.h"

namespace shell {
class AppHandle;
}

namespace shell::global_shortcut {

inline constexpr const char* kPluginName = "global-shortcut";

struct Modifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
    bool command = false;

    bool operator==(const Modifiers&) const = default;
};

// A modifier set and one key; the key is a W3C KeyboardEvent `code` value ("KeyK", "Digit1",
// "F5", "Space", "ArrowUp", ...). Two hot keys are equal when both parts are.
struct HotKey {
    Modifiers modifiers;
    std::string code;

    bool operator==(const HotKey&) const = default;
    // "Alt+Control+Shift+Command+KeyK", only the modifiers that are set.
    std::string to_string() const;
};

enum class ShortcutState { Pressed, Released };

// Called on the main thread for every press and every release of a registered hot key.
using Handler = std::function<void(const AppHandle& app, const HotKey& hotkey, ShortcutState state)>;

// The plugin's managed object.
class GlobalShortcut {
public:
    explicit GlobalShortcut(Handler handler) : handler_(std::move(handler)) {}

    // Fails when the hot key is registered already, or when another application holds it.
    Result<void> register_hotkey(const HotKey& hotkey);
    // Fails when the hot key is not registered.
    Result<void> unregister(const HotKey& hotkey);
    bool is_registered(const HotKey& hotkey) const;
    std::vector<HotKey> registered() const;

    // What the window system does when a hot key goes down or up: the handler hears it when the
    // hot key is registered. Answers whether it was delivered.
    bool deliver(const AppHandle& app, const HotKey& hotkey, ShortcutState state) const;

private:
    mutable std::mutex mutex_;
    std::vector<HotKey> hotkeys_;
    Handler handler_;
};

// Builds the plugin, with no hot key registered. Its set-up hook manages the `GlobalShortcut`
// and fails when the application has one already.
class Builder {
public:
    Builder& with_handler(Handler handler);
    Plugin build() const;

private:
    Handler handler_;
};

namespace detail {
// Hot keys that another application holds system-wide (the window system's side).
void set_held_elsewhere(const HotKey& hotkey, bool held);
}  // namespace detail

}  // namespace shell::global_shortcut
