#pragma once
// The page's log records: each record the page sends with `write_log` becomes one event of the
// host's logging facility, at the record's level, inside a span naming the sending web view.

#include <optional>
#include <string>
#include <string_view>

#include "support/json_read.h"
#include "support/log.h"

namespace pellory_host::logging::api {

inline constexpr std::string_view kTarget = "pellory_host::logging::api";

// The page's levels; verbose maps to the host's DEBUG.
enum class LogLevel { Error, Warn, Info, Verbose };

struct LogMessage {
    std::optional<std::string> logger;
    std::optional<std::string> context;
    LogLevel level = LogLevel::Info;
    std::string text;
};

support::log::Level host_level(LogLevel level);

// "error", "warn", "info", "verbose" as a string, or an object with that single key and null.
support::json_read::Result<LogLevel> read_log_level(const support::json_read::Json& value);
// An object with `logger`, `context` (optional), `level`, `text`; or [logger, context, level, text].
support::json_read::Result<LogMessage> read_log_message(const support::json_read::Json& value);

// Emits the record under the span "write_log" with `label` and, when present, `logger` and
// `context`. Never fails.
void write_log(std::string_view label, const LogMessage& message);

}  // namespace pellory_host::logging::api
