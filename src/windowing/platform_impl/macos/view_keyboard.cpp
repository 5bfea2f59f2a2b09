#include "windowing/platform_impl/macos/view_keyboard.h"

#include <array>
#include <optional>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/foundation/foundation_string.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/event.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/view_modifiers.h"
#include "windowing/platform_impl/macos/view_text_input.h"
#include "windowing/platform_impl/macos/window_events.h"

namespace kesh::platform_impl::platform {
namespace {

using keyboard::KeyCode;
using keyboard::KeyCodeKind;
using keyboard::ModifiersState;
using objc::id;
using objc::SEL;

constexpr std::string_view kTarget = "kesh::platform_impl::platform::view";

void queue_key_event(ViewState& state, event::KeyEvent key_event) {
    if (auto window = view_window_id(state))
        queue_window_event(*window, event::window_event::KeyboardInput{{}, std::move(key_event), false});
}

bool is_arrow(KeyCode code) {
    auto k = code.kind();
    return k == KeyCodeKind::ArrowDown || k == KeyCodeKind::ArrowLeft || k == KeyCodeKind::ArrowRight ||
           k == KeyCodeKind::ArrowUp;
}

void key_down(id self, SEL, const macos::NSEvent* event) {
    support::log::trace(kTarget, "Triggered `keyDown`");
    auto keep = objc::Strong<objc::Object>::retain(self);
    ViewState& state = view_state(self);
    bool is_repeat = event->isARepeat;
    update_potentially_stale_modifiers(state, *event);

    bool to_input_context = !is_repeat || !state.text_inserted_since_key_down;
    if (to_input_context) {
        replace_marked_text(self, macos::NSMutableAttributedString::alloc_init());
        state.ime_touched_by_key = false;
        auto events = macos::NSArray<macos::NSEvent>::arrayWithObject(*event);
        objc::send<void, const macos::NSArray<macos::NSEvent>*>(self, "interpretKeyEvents:", &events);
    }

    event::KeyEvent key_event = create_key_event(*event, true, is_repeat, state.ime_touched_by_key, std::nullopt);
    // A composition the input method left untouched by this key is abandoned.
    if (to_input_context && !is_arrow(key_event.physical_key) && state.ime_phase == 1 && !state.ime_touched_by_key) {
        objc::send<void>(self, "unmarkText");
        state.ime_phase = 0;
    }
    queue_key_event(state, std::move(key_event));
    support::log::trace(kTarget, "Completed `keyDown`");
}

void key_up(id self, SEL, const macos::NSEvent* event) {
    support::log::trace(kTarget, "Triggered `keyUp`");
    ViewState& state = view_state(self);
    state.text_inserted_since_key_down = false;
    update_potentially_stale_modifiers(state, *event);
    queue_key_event(state, create_key_event(*event, false, false, false, std::nullopt));
    support::log::trace(kTarget, "Completed `keyUp`");
}

struct ModifierRow {
    KeyCodeKind key;
    macos::NSUInteger flag;
    std::uint32_t modifier;
};

constexpr std::array<ModifierRow, 8> kModifierRows = {{
    {KeyCodeKind::ShiftLeft, macos::NSEventModifierFlagShift, ModifiersState::SHIFT},
    {KeyCodeKind::ShiftRight, macos::NSEventModifierFlagShift, ModifiersState::SHIFT},
    {KeyCodeKind::ControlLeft, macos::NSEventModifierFlagControl, ModifiersState::CONTROL},
    {KeyCodeKind::ControlRight, macos::NSEventModifierFlagControl, ModifiersState::CONTROL},
    {KeyCodeKind::AltLeft, macos::NSEventModifierFlagOption, ModifiersState::ALT},
    {KeyCodeKind::AltRight, macos::NSEventModifierFlagOption, ModifiersState::ALT},
    {KeyCodeKind::SuperLeft, macos::NSEventModifierFlagCommand, ModifiersState::SUPER},
    {KeyCodeKind::SuperRight, macos::NSEventModifierFlagCommand, ModifiersState::SUPER},
}};

void flags_changed(id self, SEL, const macos::NSEvent* event) {
    support::log::trace(kTarget, "Triggered `flagsChanged`");
    ViewState& state = view_state(self);
    KeyCode event_key = KeyCode::from_scancode(get_scancode(*event));
    std::vector<event::KeyEvent> events;
    events.reserve(4);
    for (const ModifierRow& row : kModifierRows) {
        bool pressed = (event->modifierFlags & row.flag) != 0;
        bool was_held = state.held_modifier_keys.contains(event_key);
        if (event_key.kind() != KeyCodeKind::KeyA) {
            if (event_key.kind() != row.key) continue;
            // A flags change for a key already held is its release, even while the other key of
            // the pair keeps the flag set.
            if (pressed && was_held) pressed = false;
        }
        if (pressed == was_held) continue;
        events.push_back(create_key_event(*event, pressed, false, false, KeyCode(row.key)));
        if (pressed) {
            state.held_modifier_keys.insert(KeyCode(row.key));
        } else {
            state.held_modifier_keys.erase(KeyCode(row.key));
        }
        if (event->modifierFlags & row.flag) {
            state.modifiers.bits |= row.modifier;
        } else {
            state.modifiers.bits &= ~row.modifier;
        }
    }
    for (auto& key_event : events) queue_key_event(state, std::move(key_event));
    if (auto window = view_window_id(state))
        queue_window_event(*window, event::window_event::ModifiersChanged{state.modifiers});
    support::log::trace(kTarget, "Completed `flagsChanged`");
}

// Moves the focus along the window's key views when the view has it.
void select_key_view(id self, bool next) {
    auto window =
        objc::Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(view_state(self).window.load_retained()));
    if (!window || window->firstResponder() != self) return;
    if (next) {
        window->selectNextKeyView(self);
    } else {
        window->selectPreviousKeyView(self);
    }
}

void insert_tab(id self, SEL, id) { select_key_view(self, true); }
void insert_back_tab(id self, SEL, id) { select_key_view(self, false); }

void cancel_operation(id self, SEL, id) {
    support::log::trace(kTarget, "Triggered `cancelOperation`");
    std::optional<macos::NSEvent> event = macos::NSApplication::sharedApplication()->currentEvent();
    // Without an event to describe there is no key to report.
    if (event) {
        ViewState& state = view_state(self);
        update_potentially_stale_modifiers(state, *event);
        queue_key_event(state, create_key_event(*event, true, false, false, KeyCode(KeyCodeKind::Period)));
    }
    support::log::trace(kTarget, "Completed `cancelOperation`");
}

}  // namespace

void add_keyboard_methods(objc::Class* cls) {
    using namespace objc;
    class_addMethod(cls, sel("keyDown:"), imp(&key_down), "v@:^{NSEvent}");
    class_addMethod(cls, sel("keyUp:"), imp(&key_up), "v@:^{NSEvent}");
    class_addMethod(cls, sel("flagsChanged:"), imp(&flags_changed), "v@:^{NSEvent}");
    class_addMethod(cls, sel("insertTab:"), imp(&insert_tab), "v@:@");
    class_addMethod(cls, sel("insertBackTab:"), imp(&insert_back_tab), "v@:@");
    class_addMethod(cls, sel("cancelOperation:"), imp(&cancel_operation), "v@:@");
}

}  // namespace kesh::platform_impl::platform
