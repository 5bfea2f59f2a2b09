#include "shell/global_shortcut.h"

#include <algorithm>
#include <memory>

#include "platform/macos/desktop/desktop_channel.h"
#include "shell/app_handle.h"

namespace shell::global_shortcut {
namespace {

std::mutex elsewhere_mutex;
std::vector<HotKey>& held_elsewhere() {
    static auto* keys = new std::vector<HotKey>();
    return *keys;
}

bool is_held_elsewhere(const HotKey& hotkey) {
    std::lock_guard lock(elsewhere_mutex);
    auto& keys = held_elsewhere();
    return std::find(keys.begin(), keys.end(), hotkey) != keys.end();
}

namespace desktop = macos::desktop_channel;

// The desktop channel's "hot_key" {"modifiers":[...],"code":<text>,"state":"pressed"|"released"}:
// the user presses (or lets go of) a hot key; the plugin's handler hears it when the plugin holds
// it. Result: {"delivered":<bool>}.
void play_hot_key(const AppHandle& app, const desktop::Json& message, const desktop::Reply& reply) {
    HotKey hotkey;
    auto code = message.find("code");
    if (code == message.end() || !code->is_string())
        return reply(desktop::Answer::failure("hot_key: \"code\" must be a text"));
    hotkey.code = code->get<std::string>();
    if (auto modifiers = message.find("modifiers"); modifiers != message.end()) {
        if (!modifiers->is_array()) return reply(desktop::Answer::failure("hot_key: \"modifiers\" must be a list"));
        for (const auto& m : *modifiers) {
            std::string name = m.is_string() ? m.get<std::string>() : "";
            if (name == "alt")
                hotkey.modifiers.alt = true;
            else if (name == "control")
                hotkey.modifiers.control = true;
            else if (name == "shift")
                hotkey.modifiers.shift = true;
            else if (name == "command")
                hotkey.modifiers.command = true;
            else
                return reply(desktop::Answer::failure("hot_key: unknown modifier " + m.dump()));
        }
    }
    ShortcutState state = ShortcutState::Pressed;
    if (auto s = message.find("state"); s != message.end()) {
        if (*s == "released")
            state = ShortcutState::Released;
        else if (*s != "pressed")
            return reply(desktop::Answer::failure("hot_key: \"state\" must be \"pressed\" or \"released\""));
    }
    auto plugin = app.try_state<GlobalShortcut>();
    bool delivered = plugin && plugin->deliver(app, hotkey, state);
    reply(desktop::Answer::success({{"delivered", delivered}}));
}

}  // namespace

namespace detail {
void set_held_elsewhere(const HotKey& hotkey, bool held) {
    std::lock_guard lock(elsewhere_mutex);
    auto& keys = held_elsewhere();
    std::erase(keys, hotkey);
    if (held) keys.push_back(hotkey);
}
}  // namespace detail

std::string HotKey::to_string() const {
    std::string out;
    auto add = [&out](bool on, const char* name) {
        if (on) out += std::string(name) + "+";
    };
    add(modifiers.alt, "Alt");
    add(modifiers.control, "Control");
    add(modifiers.shift, "Shift");
    add(modifiers.command, "Command");
    return out + code;
}

Result<void> GlobalShortcut::register_hotkey(const HotKey& hotkey) {
    std::lock_guard lock(mutex_);
    if (std::find(hotkeys_.begin(), hotkeys_.end(), hotkey) != hotkeys_.end())
        return fail("hot key " + hotkey.to_string() + " is already registered");
    if (is_held_elsewhere(hotkey)) return fail("hot key " + hotkey.to_string() + " is held by another application");
    hotkeys_.push_back(hotkey);
    return {};
}

Result<void> GlobalShortcut::unregister(const HotKey& hotkey) {
    std::lock_guard lock(mutex_);
    auto it = std::find(hotkeys_.begin(), hotkeys_.end(), hotkey);
    if (it == hotkeys_.end()) return fail("hot key " + hotkey.to_string() + " is not registered");
    hotkeys_.erase(it);
    return {};
}

bool GlobalShortcut::is_registered(const HotKey& hotkey) const {
    std::lock_guard lock(mutex_);
    return std::find(hotkeys_.begin(), hotkeys_.end(), hotkey) != hotkeys_.end();
}

std::vector<HotKey> GlobalShortcut::registered() const {
    std::lock_guard lock(mutex_);
    return hotkeys_;
}

bool GlobalShortcut::deliver(const AppHandle& app, const HotKey& hotkey, ShortcutState state) const {
    // Called without the lock held, so the handler may register or unregister hot keys.
    if (!is_registered(hotkey)) return false;
    if (handler_) handler_(app, hotkey, state);
    return true;
}

Builder& Builder::with_handler(Handler handler) {
    handler_ = std::move(handler);
    return *this;
}

Plugin Builder::build() const {
    Handler handler = handler_;
    return {kPluginName,
            [handler](AppHandle& app) -> Result<void> {
                if (!app.manage_shared(std::make_shared<GlobalShortcut>(handler)))
                    return fail(std::string("plugin ") + kPluginName + " is already set up");
                desktop::register_handler(
                    "hot_key", desktop::Delivery::main_queue,
                    [app](const desktop::Json& message, desktop::Reply reply) { play_hot_key(app, message, reply); });
                return {};
            },
            nullptr};
}

}  // namespace shell::global_shortcut
