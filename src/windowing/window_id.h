#pragma once
// The identity of a window: its window number, which no later window is given, so an event
// still queued for a closed window can never name a newer one. Copyable, comparable, hashable.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kesh::window {

struct WindowId {
    uintptr_t id = 0;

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
