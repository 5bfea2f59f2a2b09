#pragma once
// When the process metrics are reported, and the uptime bucket that a report carries.

#include <cstdint>
#include <string_view>

namespace pellory_host::monitoring {

// The offset (seconds after set-up) of the report due after the one at `due`:
// 0, 30, 60, then every 60 s up to 600, then every 300 s.
std::uint64_t next_due_offset(std::uint64_t due);

// The bucket of `elapsed` whole seconds since set-up. Each bound lies one second past its
// mark, so the reports due at 60 and 600 s fall in "0-1m" and "1m-10m".
std::string_view uptime_bucket(std::uint64_t elapsed);

}  // namespace pellory_host::monitoring
