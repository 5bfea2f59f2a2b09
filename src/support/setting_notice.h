#pragma once
// A setting from the environment whose value cannot be read: one line on standard error that
// names the variable, the value as it was given and what the host uses instead, so a mistyped
// setting never changes the host's behaviour unseen.

#include <string>
#include <string_view>

namespace support {

// "pellory-host: PELLORY_WORKER_THREADS=\"abc\" is not <expected>; <instead>". The value is
// written as a JSON string, so control characters and quotes in it stay on the one line; a byte
// that is not part of well-formed UTF-8 is written as \xHH, so no raw byte reaches the line.
std::string unreadable_setting_line(std::string_view variable, std::string_view value, std::string_view expected,
                                    std::string_view instead);

// Writes that line to standard error.
void report_unreadable_setting(std::string_view variable, std::string_view value, std::string_view expected,
                               std::string_view instead);

}  // namespace support
