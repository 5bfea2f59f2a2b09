#pragma once
// The desktop channel's own message kinds, which the stand-in desktop handles itself; not for
// use outside src/platform/macos.

#include <string>
#include <utility>
#include <vector>

#include "platform/macos/desktop/desktop_channel.h"

namespace macos::desktop_channel::detail {

std::vector<std::pair<std::string, Registration>> desktop_kinds();
// Input to the host's own windows: window_pointer, key, type, input_source.
std::vector<std::pair<std::string, Registration>> input_kinds();
// The user's changes of displays and close requests, and the cursor: display, request_close,
// read_cursor.
std::vector<std::pair<std::string, Registration>> user_kinds();

}  // namespace macos::desktop_channel::detail
