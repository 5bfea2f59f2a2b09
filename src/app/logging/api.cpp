/*
 * Reads log records sent as JSON and writes them to the host's log. read_log_message uses
 * read_log_level for the level, and write_log maps that level with host_level and emits the text
 * inside a span carrying the sender's details.
 */
#include "app/logging/api.h"

#include <array>

namespace pellory_host::logging::api {
namespace {

namespace jr = support::json_read;

// The order must be that of LogLevel's enumerators, because read_log_level casts the index found
// here straight to the enum.
constexpr std::array<std::string_view, 4> kLevelNames = {"error", "warn", "info", "verbose"};

}  // namespace

support::log::Level host_level(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return support::log::Level::Error;
        case LogLevel::Warn:
            return support::log::Level::Warn;
        case LogLevel::Info:
            return support::log::Level::Info;
        case LogLevel::Verbose:
            return support::log::Level::Debug;
    }
    return support::log::Level::Info;
}

jr::Result<LogLevel> read_log_level(const jr::Json& value) {
    auto index = jr::read_unit_variant(value, kLevelNames);
    if (!index) return support::unexpected(std::move(index).error());
    return static_cast<LogLevel>(index.value());
}

jr::Result<LogMessage> read_log_message(const jr::Json& value) {
    static const std::vector<jr::Field<LogMessage>> fields = {
        jr::optional_string_field("logger", &LogMessage::logger),
        jr::optional_string_field("context", &LogMessage::context),
        {"level", true,
         [](const jr::Json& v, LogMessage& out) -> std::optional<std::string> {
             // A bad level hands its error text back to the struct reader; nullopt means the field
             // was read.
             auto level = read_log_level(v);
             if (!level) return level.error();
             out.level = level.value();
             return std::nullopt;
         }},
        jr::string_field("text", &LogMessage::text),
    };
    return jr::read_struct(value, "LogMessage", fields);
}

void write_log(std::string_view label, const LogMessage& message) {
    support::log::Fields fields = {{"label", std::string(label)}};
    if (message.logger) fields.emplace_back("logger", *message.logger);
    if (message.context) fields.emplace_back("context", *message.context);
    // The span must stay open during the write, since filters look at open spans:
    // "pellory_host[write_log{label=main}]=debug" admits a verbose record with the label "main".
    support::log::Span span(kTarget, "write_log", std::move(fields));
    support::log::write(host_level(message.level), kTarget, message.text);
}

}  // namespace pellory_host::logging::api
