#include "windowing/event.h"

#include <chrono>

namespace kesh::event {
namespace {

std::string num(double v) { return dpi::debug_number(v); }

std::string instant(Instant t) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return "Instant(" + std::to_string(ns) + "ns)";
}

std::string boolean(bool b) { return b ? "true" : "false"; }

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string opt_text(const std::optional<std::string_view>& s) { return s ? "Some(" + in_quotes(*s) + ")" : "None"; }

std::string state(ElementState s) { return s == ElementState::Pressed ? "Pressed" : "Released"; }

std::string phase(TouchPhase p) {
    switch (p) {
        case TouchPhase::Started:
            return "Started";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Cancelled:
            return "Cancelled";
    }
    return "Moved";
}

std::string button(const MouseButton& b) {
    switch (b.kind) {
        case MouseButton::Kind::Left:
            return "Left";
        case MouseButton::Kind::Right:
            return "Right";
        case MouseButton::Kind::Middle:
            return "Middle";
        case MouseButton::Kind::Other:
            return "Other(" + std::to_string(b.other) + ")";
    }
    return "Left";
}

std::string delta(const MouseScrollDelta& d) {
    if (auto* l = std::get_if<scroll::LineDelta>(&d)) return "LineDelta(" + num(l->x) + ", " + num(l->y) + ")";
    return "PixelDelta(" + dpi::debug_string(std::get<scroll::PixelDelta>(d).delta) + ")";
}

std::string mods(const ModifiersState& m) { return keyboard::debug_string(m); }

const char* const kDevice = "DeviceId";

std::string touch(const Touch& t) {
    std::string force = "None";
    if (t.force) {
        if (auto* c = std::get_if<touch_force::Calibrated>(&*t.force)) {
            force =
                "Some(Calibrated { force: " + num(c->force) + ", max_possible_force: " + num(c->max_possible_force) +
                ", altitude_angle: " + (c->altitude_angle ? "Some(" + num(*c->altitude_angle) + ")" : "None") + " })";
        } else {
            force = "Some(Normalized(" + num(std::get<touch_force::Normalized>(*t.force).value) + "))";
        }
    }
    return "Touch { device_id: " + std::string(kDevice) + ", phase: " + phase(t.phase) +
           ", location: " + dpi::debug_string(t.location) + ", force: " + force + ", id: " + std::to_string(t.id) +
           " }";
}

}  // namespace

std::string debug_string(const NewEventsCause& cause) {
    using namespace start_cause;
    if (auto* r = std::get_if<ResumeTimeReached>(&cause)) {
        return "ResumeTimeReached { start: " + instant(r->start) +
               ", requested_resume: " + instant(r->requested_resume) + " }";
    }
    if (auto* w = std::get_if<WaitCancelled>(&cause)) {
        return "WaitCancelled { start: " + instant(w->start) + ", requested_resume: " +
               (w->requested_resume ? "Some(" + instant(*w->requested_resume) + ")" : std::string("None")) + " }";
    }
    if (std::holds_alternative<Poll>(cause)) return "Poll";
    return "Init";
}

std::string debug_string(const KeyEvent& e) {
    return "KeyEvent { physical_key: " + keyboard::debug_string(e.physical_key) +
           ", logical_key: " + keyboard::debug_string(e.logical_key) + ", text: " + opt_text(e.text) +
           ", location: " + keyboard::debug_string(e.location) + ", state: " + state(e.state) +
           ", repeat: " + boolean(e.repeat) + ", platform_specific: KeyEventExtra { text_with_all_modifiers: " +
           opt_text(e.platform_specific.text_with_all_modifiers) +
           ", key_without_modifiers: " + keyboard::debug_string(e.platform_specific.key_without_modifiers) + " } }";
}

std::string debug_string(const WindowEventKind& event) {
    using namespace window_event;
    struct V {
        std::string operator()(const Resized& e) const { return "Resized(" + dpi::debug_string(e.size) + ")"; }
        std::string operator()(const Moved& e) const { return "Moved(" + dpi::debug_string(e.position) + ")"; }
        std::string operator()(const CloseRequested&) const { return "CloseRequested"; }
        std::string operator()(const Destroyed&) const { return "Destroyed"; }
        std::string operator()(const DroppedFile& e) const { return "DroppedFile(" + in_quotes(e.path) + ")"; }
        std::string operator()(const HoveredFile& e) const { return "HoveredFile(" + in_quotes(e.path) + ")"; }
        std::string operator()(const HoveredFileCancelled&) const { return "HoveredFileCancelled"; }
        std::string operator()(const ReceivedImeText& e) const { return "ReceivedImeText(" + in_quotes(e.text) + ")"; }
        std::string operator()(const Focused& e) const { return "Focused(" + boolean(e.focused) + ")"; }
        std::string operator()(const KeyboardInput& e) const {
            return "KeyboardInput { device_id: " + std::string(kDevice) + ", event: " + debug_string(e.event) +
                   ", is_synthetic: " + boolean(e.is_synthetic) + " }";
        }
        std::string operator()(const ModifiersChanged& e) const {
            return "ModifiersChanged(" + mods(e.modifiers) + ")";
        }
        std::string operator()(const CursorMoved& e) const {
            return "CursorMoved { device_id: " + std::string(kDevice) + ", position: " + dpi::debug_string(e.position) +
                   ", modifiers: " + mods(e.modifiers) + " }";
        }
        std::string operator()(const CursorEntered&) const { return "CursorEntered { device_id: DeviceId }"; }
        std::string operator()(const CursorLeft&) const { return "CursorLeft { device_id: DeviceId }"; }
        std::string operator()(const MouseWheel& e) const {
            return "MouseWheel { device_id: " + std::string(kDevice) + ", delta: " + delta(e.delta) +
                   ", phase: " + phase(e.phase) + ", modifiers: " + mods(e.modifiers) + " }";
        }
        std::string operator()(const MouseInput& e) const {
            return "MouseInput { device_id: " + std::string(kDevice) + ", state: " + state(e.state) +
                   ", button: " + button(e.button) + ", modifiers: " + mods(e.modifiers) + " }";
        }
        std::string operator()(const TouchpadPressure& e) const {
            return "TouchpadPressure { device_id: " + std::string(kDevice) + ", pressure: " + num(e.pressure) +
                   ", stage: " + std::to_string(e.stage) + " }";
        }
        std::string operator()(const AxisMotion& e) const {
            return "AxisMotion { device_id: " + std::string(kDevice) + ", axis: " + std::to_string(e.axis) +
                   ", value: " + num(e.value) + " }";
        }
        std::string operator()(const window_event::Touch& e) const { return "Touch(" + touch(e.touch) + ")"; }
        std::string operator()(const ScaleFactorChanged& e) const {
            return "ScaleFactorChanged { scale_factor: " + num(e.scale_factor) + ", new_inner_size: " +
                   (e.new_inner_size ? dpi::debug_string(*e.new_inner_size) : std::string("None")) + " }";
        }
        std::string operator()(const ThemeChanged& e) const {
            return "ThemeChanged(" + window::debug_string(e.theme) + ")";
        }
        std::string operator()(const DecorationsClick&) const { return "DecorationsClick"; }
    };
    return std::visit(V{}, event);
}

std::string debug_string(const DeviceEventKind& event) {
    using namespace device_event;
    struct V {
        std::string operator()(const Added&) const { return "Added"; }
        std::string operator()(const Removed&) const { return "Removed"; }
        std::string operator()(const MouseMotion& e) const {
            return "MouseMotion { delta: (" + num(e.dx) + ", " + num(e.dy) + ") }";
        }
        std::string operator()(const MouseWheel& e) const { return "MouseWheel { delta: " + delta(e.delta) + " }"; }
        std::string operator()(const Motion& e) const {
            return "Motion { axis: " + std::to_string(e.axis) + ", value: " + num(e.value) + " }";
        }
        std::string operator()(const Button& e) const {
            return "Button { button: " + std::to_string(e.button) + ", state: " + state(e.state) + " }";
        }
        std::string operator()(const Key& e) const {
            return "Key(RawKeyEvent { physical_key: " + keyboard::debug_string(e.event.physical_key) +
                   ", state: " + state(e.event.state) + " })";
        }
        std::string operator()(const Text& e) const {
            return "Text { codepoint: U+" + std::to_string(static_cast<uint32_t>(e.codepoint)) + " }";
        }
    };
    return std::visit(V{}, event);
}

std::string_view event_name(size_t index) {
    static constexpr std::string_view names[] = {
        "NewEvents",         "WindowEvent",     "DeviceEvent",         "UserEvent",     "Suspended", "Resumed",
        "MainEventsCleared", "RedrawRequested", "RedrawEventsCleared", "LoopDestroyed", "Opened",    "Reopen"};
    return index < std::size(names) ? names[index] : "?";
}

std::string debug_string(const InternalEvent& event) {
    struct V {
        std::string operator()(const NewEvents& e) const { return "NewEvents(" + debug_string(e.cause) + ")"; }
        std::string operator()(const WindowEvent& e) const {
            return "WindowEvent { window_id: " + window::debug_string(e.window_id) +
                   ", event: " + debug_string(e.event) + " }";
        }
        std::string operator()(const DeviceEvent& e) const {
            return "DeviceEvent { device_id: DeviceId, event: " + debug_string(e.event) + " }";
        }
        std::string operator()(const UserEvent<Never>&) const { return "UserEvent"; }
        std::string operator()(const Suspended&) const { return "Suspended"; }
        std::string operator()(const Resumed&) const { return "Resumed"; }
        std::string operator()(const MainEventsCleared&) const { return "MainEventsCleared"; }
        std::string operator()(const RedrawRequested& e) const {
            return "RedrawRequested(" + window::debug_string(e.window_id) + ")";
        }
        std::string operator()(const RedrawEventsCleared&) const { return "RedrawEventsCleared"; }
        std::string operator()(const LoopDestroyed&) const { return "LoopDestroyed"; }
        std::string operator()(const Opened& e) const {
            std::string text = "Opened { urls: [";
            for (size_t i = 0; i < e.urls.size(); ++i) text += (i ? ", " : "") + in_quotes(e.urls[i].as_str());
            return text + "] }";
        }
        std::string operator()(const Reopen& e) const {
            return "Reopen { has_visible_windows: " + boolean(e.has_visible_windows) + " }";
        }
    };
    return std::visit(V{}, event.as_variant());
}

}  // namespace kesh::event
