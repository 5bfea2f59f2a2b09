#pragma once
// The events the windowing layer hands to the application, with the small values they carry.
// Every type has a diagnostic text form (debug_string), used in the messages of failed checks.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "windowing/dpi.h"
#include "windowing/instant.h"
#include "windowing/keyboard.h"
#include "windowing/url.h"
#include "windowing/window_id.h"

namespace kesh::event {

using window::Theme;
using window::WindowId;

// The one input device identity of this platform: all values compare equal.
struct DeviceId {
    friend constexpr bool operator==(DeviceId, DeviceId) { return true; }
};

// A type without values: the user event type of the layer's internal events.
struct Never {
    Never() = delete;
};

// Why the loop woke and began a new iteration.
namespace start_cause {
struct ResumeTimeReached {
    Instant start;
    Instant requested_resume;
    friend bool operator==(const ResumeTimeReached&, const ResumeTimeReached&) = default;
};
struct WaitCancelled {
    Instant start;
    std::optional<Instant> requested_resume;
    friend bool operator==(const WaitCancelled&, const WaitCancelled&) = default;
};
struct Poll {
    friend bool operator==(Poll, Poll) { return true; }
};
struct Init {
    friend bool operator==(Init, Init) { return true; }
};
}  // namespace start_cause

using NewEventsCause =
    std::variant<start_cause::ResumeTimeReached, start_cause::WaitCancelled, start_cause::Poll, start_cause::Init>;
using StartCause = NewEventsCause;

enum class ElementState : uint8_t { Pressed = 0, Released = 1 };

struct MouseButton {
    enum class Kind : uint8_t { Left = 0, Right = 1, Middle = 2, Other = 3 };
    Kind kind = Kind::Left;
    uint16_t other = 0;  // the button number of Other

    static constexpr MouseButton left() { return {Kind::Left, 0}; }
    static constexpr MouseButton right() { return {Kind::Right, 0}; }
    static constexpr MouseButton middle() { return {Kind::Middle, 0}; }
    static constexpr MouseButton other_button(uint16_t n) { return {Kind::Other, n}; }
    friend constexpr bool operator==(const MouseButton&, const MouseButton&) = default;
};

enum class TouchPhase : uint8_t { Started = 0, Moved = 1, Ended = 2, Cancelled = 3 };

namespace scroll {
struct LineDelta {
    float x = 0, y = 0;
    friend bool operator==(const LineDelta&, const LineDelta&) = default;
};
struct PixelDelta {
    dpi::PixelPosition<double> delta;
    friend bool operator==(const PixelDelta&, const PixelDelta&) = default;
};
}  // namespace scroll
using MouseScrollDelta = std::variant<scroll::LineDelta, scroll::PixelDelta>;

namespace touch_force {
struct Calibrated {
    double force = 0;
    double max_possible_force = 0;
    std::optional<double> altitude_angle;
    friend bool operator==(const Calibrated&, const Calibrated&) = default;
};
struct Normalized {
    double value = 0;
    friend bool operator==(const Normalized&, const Normalized&) = default;
};
}  // namespace touch_force
using TouchForce = std::variant<touch_force::Calibrated, touch_force::Normalized>;

struct Touch {
    DeviceId device_id;
    TouchPhase phase = TouchPhase::Started;
    dpi::PixelPosition<double> location;
    std::optional<TouchForce> force;
    uint64_t id = 0;
    friend bool operator==(const Touch&, const Touch&) = default;
};

using keyboard::ModifiersState;

// The macOS additions to a key event.
struct KeyEventExtra {
    std::optional<std::string_view> text_with_all_modifiers;  // interned
    keyboard::Key key_without_modifiers = keyboard::NamedKey::Alt;
    friend bool operator==(const KeyEventExtra&, const KeyEventExtra&) = default;
};

// One key press or release.
struct KeyEvent {
    keyboard::KeyCode physical_key = keyboard::KeyCodeKind::Unidentified;
    keyboard::Key logical_key = keyboard::NamedKey::Alt;
    std::optional<std::string_view> text;  // interned
    keyboard::KeyLocation location = keyboard::KeyLocation::Standard;
    ElementState state = ElementState::Pressed;
    bool repeat = false;
    KeyEventExtra platform_specific;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct RawKeyEvent {
    keyboard::KeyCode physical_key = keyboard::KeyCodeKind::Unidentified;
    ElementState state = ElementState::Pressed;
    friend bool operator==(const RawKeyEvent&, const RawKeyEvent&) = default;
};

// Events about one window, in declaration order.
namespace window_event {
struct Resized {
    dpi::PixelSize<uint32_t> size;
};
struct Moved {
    dpi::PixelPosition<int32_t> position;
};
struct CloseRequested {};
struct Destroyed {};
struct DroppedFile {
    std::string path;
};
struct HoveredFile {
    std::string path;
};
struct HoveredFileCancelled {};
struct ReceivedImeText {
    std::string text;
};
struct Focused {
    bool focused = false;
};
struct KeyboardInput {
    DeviceId device_id;
    KeyEvent event;
    bool is_synthetic = false;
};
struct ModifiersChanged {
    ModifiersState modifiers;
};
struct CursorMoved {
    DeviceId device_id;
    dpi::PixelPosition<double> position;
    ModifiersState modifiers;
};
struct CursorEntered {
    DeviceId device_id;
};
struct CursorLeft {
    DeviceId device_id;
};
struct MouseWheel {
    DeviceId device_id;
    MouseScrollDelta delta;
    TouchPhase phase = TouchPhase::Moved;
    ModifiersState modifiers;
};
struct MouseInput {
    DeviceId device_id;
    ElementState state = ElementState::Pressed;
    MouseButton button;
    ModifiersState modifiers;
};
struct TouchpadPressure {
    DeviceId device_id;
    float pressure = 0;
    int64_t stage = 0;
};
struct AxisMotion {
    DeviceId device_id;
    uint32_t axis = 0;
    double value = 0;
};
struct Touch {
    event::Touch touch;
};
// Refers to a size owned by the delivering code, valid only during the callback call; the
// callback may overwrite it to choose the content size at the new factor.
struct ScaleFactorChanged {
    double scale_factor = 1;
    dpi::PixelSize<uint32_t>* new_inner_size = nullptr;
};
struct ThemeChanged {
    Theme theme = Theme::Light;
};
struct DecorationsClick {};
}  // namespace window_event

using WindowEventKind =
    std::variant<window_event::Resized, window_event::Moved, window_event::CloseRequested, window_event::Destroyed,
                 window_event::DroppedFile, window_event::HoveredFile, window_event::HoveredFileCancelled,
                 window_event::ReceivedImeText, window_event::Focused, window_event::KeyboardInput,
                 window_event::ModifiersChanged, window_event::CursorMoved, window_event::CursorEntered,
                 window_event::CursorLeft, window_event::MouseWheel, window_event::MouseInput,
                 window_event::TouchpadPressure, window_event::AxisMotion, window_event::Touch,
                 window_event::ScaleFactorChanged, window_event::ThemeChanged, window_event::DecorationsClick>;

// Raw input not tied to a window, in declaration order.
namespace device_event {
struct Added {};
struct Removed {};
struct MouseMotion {
    double dx = 0, dy = 0;
};
struct MouseWheel {
    MouseScrollDelta delta;
};
struct Motion {
    uint32_t axis = 0;
    double value = 0;
};
struct Button {
    uint32_t button = 0;
    ElementState state = ElementState::Pressed;
};
struct Key {
    RawKeyEvent event;
};
struct Text {
    char32_t codepoint = 0;
};
}  // namespace device_event

using DeviceEventKind =
    std::variant<device_event::Added, device_event::Removed, device_event::MouseMotion, device_event::MouseWheel,
                 device_event::Motion, device_event::Button, device_event::Key, device_event::Text>;

// The alternatives of Event, in declaration order (their index is the alternative's ordinal).
struct NewEvents {
    NewEventsCause cause;
};
struct WindowEvent {
    WindowId window_id;
    WindowEventKind event;
};
struct DeviceEvent {
    DeviceId device_id;
    DeviceEventKind event;
};
template <class T>
struct UserEvent {
    T value;
};
struct Suspended {};
struct Resumed {};
struct MainEventsCleared {};
struct RedrawRequested {
    WindowId window_id;
};
struct RedrawEventsCleared {};
struct LoopDestroyed {};
struct Opened {
    std::vector<Url> urls;
};
struct Reopen {
    bool has_visible_windows = false;
};

template <class T>
using EventVariant =
    std::variant<NewEvents, WindowEvent, DeviceEvent, UserEvent<T>, Suspended, Resumed, MainEventsCleared,
                 RedrawRequested, RedrawEventsCleared, LoopDestroyed, Opened, Reopen>;

// An event for the application, generic over its user event type T.
template <class T>
class Event : public EventVariant<T> {
public:
    using EventVariant<T>::EventVariant;
    using EventVariant<T>::operator=;

    const EventVariant<T>& as_variant() const& { return *this; }
    EventVariant<T>& as_variant() & { return *this; }
    EventVariant<T>&& as_variant() && { return std::move(*this); }

    template <class A>
    bool is() const {
        return std::holds_alternative<A>(as_variant());
    }
    template <class A>
    const A* get_if() const {
        return std::get_if<A>(&as_variant());
    }
    template <class A>
    A* get_if() {
        return std::get_if<A>(&as_variant());
    }

    // The event with another user event type; only non-user events convert.
    template <class U>
    std::optional<Event<U>> map_nonuser() && {
        return std::visit(
            [](auto&& alt) -> std::optional<Event<U>> {
                using A = std::decay_t<decltype(alt)>;
                if constexpr (std::is_same_v<A, UserEvent<T>>) {
                    return std::nullopt;
                } else {
                    return Event<U>(std::move(alt));
                }
            },
            std::move(*this).as_variant());
    }
};

// The layer's internal form: never a user event.
using InternalEvent = Event<Never>;

// Diagnostic text forms.
std::string debug_string(const NewEventsCause& cause);
std::string debug_string(const WindowEventKind& event);
std::string debug_string(const DeviceEventKind& event);
std::string debug_string(const KeyEvent& event);
std::string debug_string(const InternalEvent& event);
// The alternative's name ("NewEvents", "UserEvent", ...).
std::string_view event_name(size_t index);

}  // namespace kesh::event
