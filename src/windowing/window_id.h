#pragma once
// The identity of a window: the address of its AppKit window object. Copyable, comparable,
// hashable; stable for the life of the window (a later window may reuse a freed address).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kesh::window {

struct WindowId {
    uintptr_t id = 0;

    static WindowId from_object(const void* ns_window) { return {reinterpret_cast<uintptr_t>(ns_window)}; }
    friend constexpr auto operator<=>(const WindowId&, const WindowId&) = default;
};

enum class Theme : uint8_t { Light = 0, Dark = 1 };

std::string debug_string(const WindowId& id);
std::string debug_string(Theme theme);

}  // namespace kesh::window

template <>
struct std::hash<kesh::window::WindowId> {
    size_t operator()(const kesh::window::WindowId& w) const noexcept { return std::hash<uintptr_t>()(w.id); }
};
