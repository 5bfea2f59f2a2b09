#pragma once
// Events between the host and its pages: host-side listeners by event name, each called with
// the payload's JSON text.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace shell {

using EventId = uint32_t;

struct Event {
    EventId id = 0;        // the listener's id
    std::string payload;   // JSON text
    std::string source;    // the label of the emitting webview; empty for the host's own emits
};

using EventHandler = std::function<void(const Event&)>;

class EventBus {
public:
    EventId listen(std::string event, EventHandler handler);
    void unlisten(EventId id);
    // Calls every listener of the event, on the calling thread.
    void dispatch(const std::string& event, const std::string& payload, const std::string& source = {}) const;
    void clear();

private:
    struct Listener {
        EventId id;
        std::string event;
        std::shared_ptr<EventHandler> handler;
    };
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_;
    EventId next_id_ = 1;
};

}  // namespace shell
