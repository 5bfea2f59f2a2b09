#pragma once
// The shortcuts the page registered: event name -> entry, one hot key per event name and no
// hot key held by two event names. One process-wide registry, `REGISTRY`.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "shell/global_shortcut.h"
#include "support/expected.h"

namespace pellory_host::shortcuts {

using HotKey = shell::global_shortcut::HotKey;

struct ShortcutEntry {
    std::string shortcut_string;  // as the page sent it
    std::string event_name;       // as the page sent it
    HotKey hotkey;                // parsed from shortcut_string
};

class ShortcutRegistry {
public:
    // Removes the event name's entry and returns it; nothing when there is none.
    std::optional<ShortcutEntry> unregister_shortcut(const std::string& event_name);

    // true: stored under its event name (replacing that name's entry). false: the same event
    // name holds this hot key already; nothing changes. Error: another event name holds the
    // hot key ("Shortcut <shortcut> is already registered for event: <other>"); nothing changes.
    support::Expected<bool, std::string> register_if_available(ShortcutEntry entry);

    // The event name's entry, left in place.
    std::optional<ShortcutEntry> entry(const std::string& event_name) const;

    // The event name whose entry holds the hot key.
    std::optional<std::string> event_name_for(const HotKey& hotkey) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, ShortcutEntry> entries_;
};

// Created empty on first use, never destroyed.
inline ShortcutRegistry& REGISTRY = *new ShortcutRegistry();

}  // namespace pellory_host::shortcuts
