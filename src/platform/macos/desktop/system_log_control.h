#pragma once
// Controls of the system log and the window server's private calls.
// The stand-in's own controls; tests reach them through testing_system_log.h.

#include <cstdint>
#include <string>
#include <vector>

namespace macos::internal {

// The lines written with NSLog since the last call, oldest first; forgets them.
std::vector<std::string> take_system_log();

// The window server's private calls that a system may lack.
enum class WindowServerCall { MainConnectionID, SetConnectionProperty, GetWindowTags, SetWindowTags };
// Makes the call present (the default) or absent, as a weak import that did not resolve.
void set_window_server_call_present(WindowServerCall call, bool present);
// Makes CGSGetWindowTags fail for every window (the tag word is left untouched).
void set_window_tags_read_fails(bool fails);
// The window's tag word as the window server holds it.
std::uint64_t window_tags(std::int32_t window_number);
// One line per call that reached the window server, in order: the call's name and arguments.
std::vector<std::string> take_window_server_calls();
// Back to every call present, reads working, no tags, no recorded calls.
void reset_window_server();

}  // namespace macos::internal
