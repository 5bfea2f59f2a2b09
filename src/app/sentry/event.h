#pragma once
// Building the crash-reporting service's events and envelopes.

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pellory_host::sentry {

// 32 lower-case hexadecimal digits of a random (version 4) identifier.
std::string new_event_id();

// Seconds since the epoch with fractions, as the service takes time stamps.
double unix_timestamp(std::chrono::system_clock::time_point time);

// The contexts every event carries (operating system, device, runtime); computed once.
const nlohmann::json& default_contexts();
// The machine's host name (the server name of every event).
const std::string& server_name();

// The calling thread's stack, oldest frame first, without the innermost `skip` frames.
nlohmann::json current_stacktrace(int skip);

// An envelope holding one event.
std::string event_envelope(const nlohmann::json& event);

}  // namespace pellory_host::sentry
