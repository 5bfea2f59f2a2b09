#pragma once
// The native library's general error value: a message and the place in the source where the
// error was made.

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>

namespace native {

struct GenericError {
    explicit GenericError(std::string message, std::source_location where = std::source_location::current())
        : message(std::move(message)), file(where.file_name()), line(where.line()), function(where.function_name()) {}
    GenericError(std::string message, const char* file, std::int64_t line, const char* function)
        : message(std::move(message)), file(file), line(line), function(function) {}

    std::string message;
    const char* file;
    std::int64_t line;
    const char* function;

    // message in `function` at `file:line`
    std::string description() const;
    // message in function = function at file:line
    std::string errorDescription() const;
    std::optional<std::string> failureReason() const { return std::nullopt; }
    std::optional<std::string> recoverySuggestion() const { return std::nullopt; }
    std::optional<std::string> helpAnchor() const { return std::nullopt; }
};

}  // namespace native
