#include "overlay/shortcuts/registry.h"

namespace pellory_host::shortcuts {

std::optional<ShortcutEntry> ShortcutRegistry::unregister_shortcut(const std::string& event_name) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(event_name);
    if (it == entries_.end()) return std::nullopt;
    ShortcutEntry entry = std::move(it->second);
    entries_.erase(it);
    return entry;
}

support::Expected<bool, std::string> ShortcutRegistry::register_if_available(ShortcutEntry entry) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, held] : entries_) {
        if (!(held.hotkey == entry.hotkey)) continue;
        if (name != entry.event_name)
            return support::unexpected("Shortcut " + entry.shortcut_string +
                                       " is already registered for event: " + name);
        return false;
    }
    std::string name = entry.event_name;
    entries_.insert_or_assign(std::move(name), std::move(entry));
    return true;
}

std::optional<ShortcutEntry> ShortcutRegistry::entry(const std::string& event_name) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(event_name);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ShortcutRegistry::event_name_for(const HotKey& hotkey) const {
    std::lock_guard lock(mutex_);
    for (const auto& [name, entry] : entries_)
        if (entry.hotkey == hotkey) return name;
    return std::nullopt;
}

}  // namespace pellory_host::shortcuts
