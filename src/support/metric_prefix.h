#pragma once
// The prefix of every metric name the host reports.

#include <string_view>

namespace support {

inline constexpr std::string_view kMetricPrefix = "pellory_shell_";

}  // namespace support
