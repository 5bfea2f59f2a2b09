#pragma once
// The typed page events (name and payload type, in registration order), the named types
// registered beside them, and the registry that the running application keeps of them.

#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pellory_host {

struct TypedEvent {
    std::string name;
    std::string payload_type;
};

// The seven page events, in registration order.
std::vector<TypedEvent> typed_event_table();

// Named types registered in the typed tables besides the events' payloads.
std::vector<std::string> registered_types();

// Managed state: payload type -> event name, filled from the typed-event table.
class TypedEventRegistry {
public:
    void insert(const TypedEvent& event);
    std::optional<std::string> name_of(const std::string& payload_type) const;
    size_t size() const;

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::string> names_;
};

}  // namespace pellory_host
