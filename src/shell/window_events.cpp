/*
 * Turns native window events into events emitted to the window's label or into calls on its page.
 * The native id is first resolved to a label, and an event that matches no record is dropped.
 * Modifier changes arrive as events of their own, so they are kept per native id and joined to the
 * key events that follow.
 */
#include "shell/window_events.h"

#include <type_traits>
#include <variant>

#include "shell/app_core.h"
#include "windowing/window.h"

namespace shell {
namespace {

namespace we = kesh::event::window_event;
using nlohmann::json;

// The key as the page's web view takes it, with the modifiers held.
PageKey page_key(const kesh::event::KeyEvent& event, kesh::keyboard::ModifiersState held) {
    // A logical key that is neither a character nor a named key leaves both texts as they start;
    // state and modifiers are still filled in.
    PageKey key;
    key.pressed = event.state == kesh::event::ElementState::Pressed;
    key.repeat = event.repeat;
    key.shift = held.shift_key();
    key.control = held.control_key();
    key.alt = held.alt_key();
    key.meta = held.super_key();
    if (const auto* c = std::get_if<kesh::keyboard::key::Character>(&event.logical_key)) {
        key.character = std::string(c->text);
    } else if (const auto* named = std::get_if<kesh::keyboard::NamedKey>(&event.logical_key)) {
        key.named = std::string(kesh::keyboard::named_key_name(*named));
    }
    return key;
}

}  // namespace

void WindowEventForwarder::forward(const kesh::event::WindowEvent& event) {
    const auto id = event.window_id;
    // A record may have no native window, so the pointer is tested before its id is compared.
    const std::string label = app_.core().label_of_native(
        [&](const WindowRecord& record) { return record.native && record.native->id() == id; });
    if (label.empty()) return;
    auto emit = [&](std::string_view name, const json& payload) {
        (void)app_.emit_to(label, std::string(name), payload);
    };
    // The branch is chosen at compile time for each event type; a type without a branch is ignored
    // silently.
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, we::Resized>) {
                // The web view is fitted before the resize is announced. If the record is gone or
                // the backend cannot fit, the event is still emitted.
                if (auto record = app_.core().window(label); record && window_backend().fit_web_view)
                    window_backend().fit_web_view(*record);
                emit(kWindowResized, {{"width", e.size.width}, {"height", e.size.height}});
            } else if constexpr (std::is_same_v<E, we::Moved>) {
                emit(kWindowMoved, {{"x", e.position.x}, {"y", e.position.y}});
            } else if constexpr (std::is_same_v<E, we::ScaleFactorChanged>) {
                // The size stays null when the event brings none: scale 2 with 1600 by 1200 gives
                // both numbers under "size", scale 2 alone gives "size": null.
                json size = nullptr;
                if (e.new_inner_size) size = {{"width", e.new_inner_size->width}, {"height", e.new_inner_size->height}};
                emit(kWindowScaleChanged, {{"scaleFactor", e.scale_factor}, {"size", size}});
            } else if constexpr (std::is_same_v<E, we::CloseRequested>) {
                // This only announces the request; nothing is closed here.
                emit(kWindowCloseRequested, nullptr);
            } else if constexpr (std::is_same_v<E, we::Destroyed>) {
                modifiers_.erase(id);
            } else if constexpr (std::is_same_v<E, we::ModifiersChanged>) {
                modifiers_[id] = e.modifiers;
            } else if constexpr (std::is_same_v<E, we::Focused>) {
                if (auto page = app_.core().page(label)) page->focus(e.focused);
            } else if constexpr (std::is_same_v<E, we::KeyboardInput>) {
                // A window that has reported no modifiers yet gets a default entry from this
                // lookup.
                if (auto page = app_.core().page(label)) page->key(page_key(e.event, modifiers_[id]));
            }
        },
        event.event);
}

}  // namespace shell
