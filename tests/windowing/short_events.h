#pragma once
// Short texts for the events a window's handlers queue, so that a test compares a whole sequence
// at once: "CursorMoved(200,900)", "MouseInput(Left,Pressed)", "MouseWheel(Pixel(-6,-8),Moved)".

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "windowing/event.h"
#include "windowing/platform_impl/macos/app_state.h"

namespace kesh::test {

inline std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

inline std::string delta_text(const event::MouseScrollDelta& d) {
    if (auto* l = std::get_if<event::scroll::LineDelta>(&d)) return "Line(" + num(l->x) + "," + num(l->y) + ")";
    auto& p = std::get<event::scroll::PixelDelta>(d).delta;
    return "Pixel(" + num(p.x) + "," + num(p.y) + ")";
}

inline std::string window_event_text(const event::WindowEventKind& e) {
    namespace we = event::window_event;
    const char* phases[] = {"Started", "Moved", "Ended", "Cancelled"};
    const char* buttons[] = {"Left", "Right", "Middle", "Other"};
    if (auto* m = std::get_if<we::CursorMoved>(&e))
        return "CursorMoved(" + num(m->position.x) + "," + num(m->position.y) + ")";
    if (auto* m = std::get_if<we::MouseInput>(&e))
        return std::string("MouseInput(") + buttons[static_cast<int>(m->button.kind)] + "," +
               (m->state == event::ElementState::Pressed ? "Pressed" : "Released") + ")";
    if (auto* w = std::get_if<we::MouseWheel>(&e))
        return "MouseWheel(" + delta_text(w->delta) + "," + phases[static_cast<int>(w->phase)] + ")";
    if (auto* p = std::get_if<we::TouchpadPressure>(&e))
        return "Pressure(" + num(p->pressure) + "," + num(p->stage) + ")";
    if (std::holds_alternative<we::CursorEntered>(e)) return "CursorEntered";
    if (std::holds_alternative<we::CursorLeft>(e)) return "CursorLeft";
    if (auto* m = std::get_if<we::ModifiersChanged>(&e)) return "ModifiersChanged(" + num(m->modifiers.bits) + ")";
    if (auto* r = std::get_if<we::Resized>(&e))
        return "Resized(" + num(r->size.width) + "," + num(r->size.height) + ")";
    if (auto* m = std::get_if<we::Moved>(&e)) return "Moved(" + num(m->position.x) + "," + num(m->position.y) + ")";
    if (auto* f = std::get_if<we::Focused>(&e)) return std::string("Focused(") + (f->focused ? "true" : "false") + ")";
    if (std::holds_alternative<we::CloseRequested>(e)) return "CloseRequested";
    if (std::holds_alternative<we::Destroyed>(e)) return "Destroyed";
    if (auto* t = std::get_if<we::ThemeChanged>(&e))
        return std::string("ThemeChanged(") + (t->theme == window::Theme::Dark ? "Dark" : "Light") + ")";
    if (auto* s = std::get_if<we::ScaleFactorChanged>(&e)) return "ScaleFactorChanged(" + num(s->scale_factor) + ")";
    return event::debug_string(e);
}

// The events waiting in the application state's queue, taken out: window events as above,
// device wheel events as "Device:MouseWheel(...)", scale-change requests as "ScaleChange(s)".
inline std::vector<std::string> take_queued() {
    using namespace platform_impl::platform;
    std::vector<std::string> out;
    for (auto& w : HANDLER().take_pending()) {
        if (auto* proxy = std::get_if<EventProxy>(&w)) {
            out.push_back("ScaleChange(" + num(proxy->dpi_changed.scale_factor) + ")");
            continue;
        }
        const auto& ev = std::get<StaticEvent>(w).event;
        if (auto* we = ev.get_if<event::WindowEvent>())
            out.push_back(window_event_text(we->event));
        else if (auto* de = ev.get_if<event::DeviceEvent>()) {
            if (auto* wheel = std::get_if<event::device_event::MouseWheel>(&de->event))
                out.push_back("Device:MouseWheel(" + delta_text(wheel->delta) + ")");
            else
                out.push_back("Device:" + event::debug_string(de->event));
        }
    }
    return out;
}

}  // namespace kesh::test
