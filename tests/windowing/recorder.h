#pragma once
// Writes each event the callback receives as one short line, so that a test compares the whole
// sequence of an event loop run at once.

#include <string>
#include <variant>
#include <vector>

#include "windowing/event.h"

namespace kesh::test {

inline std::string cause_text(const event::NewEventsCause& cause) {
    using namespace event::start_cause;
    if (std::holds_alternative<Init>(cause)) return "Init";
    if (std::holds_alternative<Poll>(cause)) return "Poll";
    if (auto* w = std::get_if<WaitCancelled>(&cause)) return w->requested_resume ? "WaitCancelled(t)" : "WaitCancelled";
    return "ResumeTimeReached";
}

template <class T>
std::string describe(const event::Event<T>& ev) {
    using namespace event;
    if (auto* n = ev.template get_if<NewEvents>()) return "NewEvents(" + cause_text(n->cause) + ")";
    if (auto* u = ev.template get_if<UserEvent<T>>()) return "User(" + std::to_string(u->value) + ")";
    if (auto* r = ev.template get_if<RedrawRequested>()) return "Redraw(" + std::to_string(r->window_id.id) + ")";
    if (auto* d = ev.template get_if<DeviceEvent>()) return "Device(" + debug_string(d->event) + ")";
    if (auto* w = ev.template get_if<WindowEvent>()) return "Window(" + debug_string(w->event) + ")";
    if (auto* o = ev.template get_if<Opened>()) return "Opened(" + std::to_string(o->urls.size()) + ")";
    if (auto* re = ev.template get_if<Reopen>())
        return std::string("Reopen(") + (re->has_visible_windows ? "1" : "0") + ")";
    return std::string(event_name(ev.index()));
}

}  // namespace kesh::test
