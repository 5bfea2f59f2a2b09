#pragma once
// Test hooks of the system log and the window server's private calls. Production code never
// includes this header.

#include "platform/macos/desktop/system_log_control.h"

namespace macos::testing {

using internal::reset_window_server;
using internal::set_window_server_call_present;
using internal::set_window_tags_read_fails;
using internal::take_system_log;
using internal::take_window_server_calls;
using internal::window_tags;
using internal::WindowServerCall;

}  // namespace macos::testing
