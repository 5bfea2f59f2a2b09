#include "overlay/shortcuts/commands.h"

#include <memory>
#include <mutex>

#include "overlay/shortcuts/parse.h"
#include "overlay/shortcuts/registry.h"
#include "shell/global_shortcut.h"

namespace pellory_host::shortcuts {
namespace {

using shell::global_shortcut::GlobalShortcut;

// Registrations and unregistrations are applied one at a time, so that an event's previous hot
// key can be put back when its new one is refused. Only command tasks take this lock; the
// shortcut handler on the main thread never does.
std::mutex& changes() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

shell::Result<std::shared_ptr<GlobalShortcut>> plugin(const shell::AppHandle& app) {
    auto found = app.try_state<GlobalShortcut>();
    if (!found) return shell::fail("the global-shortcut plugin is not set up");
    return found;
}

// Registers the hot key with the plugin unless it holds it already.
shell::Result<void> ensure_registered(const shell::AppHandle& app, const HotKey& hotkey) {
    auto facility = plugin(app);
    if (!facility) return support::unexpected(std::move(facility).error());
    if ((*facility)->is_registered(hotkey)) return {};
    return (*facility)->register_hotkey(hotkey);
}

shell::Result<void> release(const shell::AppHandle& app, const HotKey& hotkey) {
    auto facility = plugin(app);
    if (!facility) return support::unexpected(std::move(facility).error());
    return (*facility)->unregister(hotkey);
}

// Puts the event's previous entry back in place of the one stored for it, or removes the
// stored one when the event had none.
void restore(const std::string& event_name, const std::optional<ShortcutEntry>& previous) {
    REGISTRY.unregister_shortcut(event_name);
    if (previous) (void)REGISTRY.register_if_available(*previous);
}

}  // namespace

CommandResult register_shortcut(const shell::AppHandle& app, const std::string& shortcut_string,
                                const std::string& event_name) {
    auto hotkey = parse_shortcut(shortcut_string);
    if (!hotkey) return command_error(std::move(hotkey).error());

    std::lock_guard lock(changes());
    auto previous = REGISTRY.entry(event_name);
    bool same_hotkey = previous && previous->hotkey == *hotkey;
    if (same_hotkey) REGISTRY.unregister_shortcut(event_name);  // the new text replaces the old

    auto stored = REGISTRY.register_if_available({shortcut_string, event_name, *hotkey});
    if (!stored) {
        if (same_hotkey) restore(event_name, previous);
        return command_error(std::move(stored).error());
    }

    if (auto registered = ensure_registered(app, *hotkey); !registered) {
        restore(event_name, previous);
        return command_error("Failed to register shortcut: " + registered.error().message);
    }
    // The new hot key is in force; only now is the previous one given up. A failure to give it
    // up leaves a hot key that no entry holds, which the handler ignores.
    if (previous && !same_hotkey) (void)release(app, previous->hotkey);
    return nlohmann::json(nullptr);
}

CommandResult unregister_shortcut(const shell::AppHandle& app, const std::string& event_name) {
    std::lock_guard lock(changes());
    auto removed = REGISTRY.unregister_shortcut(event_name);
    if (!removed) return command_error("Shortcut with event name '" + event_name + "' not found");
    if (auto released = release(app, removed->hotkey); !released) {
        (void)REGISTRY.register_if_available(*removed);
        return command_error("Failed to unregister shortcut: " + released.error().message);
    }
    return nlohmann::json(nullptr);
}

}  // namespace pellory_host::shortcuts
