#pragma once
// Events between the host and its pages: host-side listeners by event name, each called with
// the payload's JSON text.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

using EventId = uint32_t;

// Where a page's event or invocation reaches its host-side handler: on the main thread, as a
// webview's messages do, or at once on the thread that reads the page's lines, for handlers
// that only hand the payload on and touch no window.
enum class Delivery { main_thread, page_thread };

struct Event {
    EventId id = 0;            // the listener's id
    std::string_view payload;  // JSON text, valid during the call: a listener that keeps it copies it
    std::string source;        // the label of the emitting webview; empty for the host's own emits
};

using EventHandler = std::function<void(const Event&)>;

class EventBus {
public:
    EventId listen(std::string event, EventHandler handler, Delivery delivery = Delivery::main_thread);
    void unlisten(EventId id);
    // Calls the event's listeners (only those of `delivery` when it is given), on the calling thread.
    void dispatch(const std::string& event, std::string_view payload, const std::string& source = {},
                  std::optional<Delivery> delivery = std::nullopt) const;
    bool has_listeners(const std::string& event, Delivery delivery) const;
    void clear();

private:
    struct Listener {
        EventId id;
        std::string event;
        std::shared_ptr<EventHandler> handler;
        Delivery delivery;
    };
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_;
    EventId next_id_ = 1;
};

}  // namespace shell
