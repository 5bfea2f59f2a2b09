#include "app/typed_events.h"

#include <mutex>

namespace pellory_host {

std::vector<TypedEvent> typed_event_table() {
    return {
        {"line-for-stdout", "LineForStdout"},
        {"line-from-stdin", "LineFromStdin"},
        {"message-for-tcp-socket", "MessageForTcpSocket"},
        {"pointer-event-did-emit", "PointerEventDidEmit"},
        {"pointer-monitor-did-change", "PointerMonitorDidChange"},
        {"dock-position-did-change", "DockPositionDidChange"},
        {"shortcut-event", "ShortcutEvent"},
    };
}

std::vector<std::string> registered_types() { return {"AdditionalWindowConfiguration"}; }

void TypedEventRegistry::insert(const TypedEvent& event) {
    std::unique_lock lock(mutex_);
    names_[event.payload_type] = event.name;
}

std::optional<std::string> TypedEventRegistry::name_of(const std::string& payload_type) const {
    std::shared_lock lock(mutex_);
    auto it = names_.find(payload_type);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

size_t TypedEventRegistry::size() const {
    std::shared_lock lock(mutex_);
    return names_.size();
}

}  // namespace pellory_host
