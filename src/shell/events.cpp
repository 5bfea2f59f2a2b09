#include "shell/events.h"

#include <algorithm>

namespace shell {

EventId EventBus::listen(std::string event, EventHandler handler, Delivery delivery) {
    std::lock_guard lock(mutex_);
    EventId id = next_id_++;
    listeners_.push_back({id, std::move(event), std::make_shared<EventHandler>(std::move(handler)), delivery});
    return id;
}

void EventBus::unlisten(EventId id) {
    std::shared_ptr<EventHandler> dropped;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.id == id; });
    if (it == listeners_.end()) return;
    dropped = std::move(it->handler);
    listeners_.erase(it);
}

bool EventBus::has_listeners(const std::string& event, Delivery delivery) const {
    std::lock_guard lock(mutex_);
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const Listener& l) { return l.event == event && l.delivery == delivery; });
}

void EventBus::dispatch(const std::string& event, std::string_view payload, const std::string& source,
                        std::optional<Delivery> delivery) const {
    std::vector<std::pair<EventId, std::shared_ptr<EventHandler>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& l : listeners_)
            if (l.event == event && (!delivery || l.delivery == *delivery)) targets.emplace_back(l.id, l.handler);
    }
    // Called without the lock, so a handler may listen or unlisten.
    for (const auto& [id, handler] : targets) (*handler)(Event{id, payload, source});
}

void EventBus::clear() {
    std::vector<Listener> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(listeners_);
}

}  // namespace shell
