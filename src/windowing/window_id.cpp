#include "windowing/window_id.h"

#include <cstdio>

namespace kesh::window {

std::string debug_string(const WindowId& id) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "WindowId(Id(0x%lx))", static_cast<unsigned long>(id.id));
    return buf;
}

std::string debug_string(Theme theme) { return theme == Theme::Dark ? "Dark" : "Light"; }

}  // namespace kesh::window
