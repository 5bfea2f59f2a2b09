#pragma once
// Minimal local form of the windowing layer's events (only what the shell uses), until the
// windowing layer's own header replaces it.

#include <variant>

namespace kesh::event {

namespace start_cause {
struct Poll {};
struct Init {};
}  // namespace start_cause
using NewEventsCause = std::variant<start_cause::Poll, start_cause::Init>;

struct NewEvents { NewEventsCause cause; };
template <class T>
struct UserEvent { T value; };
struct MainEventsCleared {};
struct RedrawEventsCleared {};
struct LoopDestroyed {};

template <class T>
using EventVariant = std::variant<NewEvents, UserEvent<T>, MainEventsCleared, RedrawEventsCleared, LoopDestroyed>;

template <class T>
class Event : public EventVariant<T> {
public:
    using EventVariant<T>::EventVariant;
    EventVariant<T>& as_variant() & { return *this; }
};

}  // namespace kesh::event
