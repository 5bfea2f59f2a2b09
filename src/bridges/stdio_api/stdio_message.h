#pragma once
// Records on the parent link: one compact JSON object per line, {"type": kind, "value": text}.
// The host writes "log", "port", "nonce" and "cert_thumbprint" records; the parent hands the
// host its own nonce as a "nonce" record on standard input.

#include <optional>
#include <string>
#include <string_view>

namespace pellory_host::stdio_api {

enum class StdioMessageType { Log, Port, Nonce, ApiKey, CertThumbprint };

// "log", "port", "nonce", "api_key", "cert_thumbprint".
std::string_view type_name(StdioMessageType type);
// The kind of a name, matched exactly; nullopt for any other text.
std::optional<StdioMessageType> type_from_name(std::string_view name);

struct StdioMessage {
    StdioMessageType type;
    std::string value;

    static StdioMessage log(std::string value) { return {StdioMessageType::Log, std::move(value)}; }
    static StdioMessage port(std::string value) { return {StdioMessageType::Port, std::move(value)}; }
    static StdioMessage nonce(std::string value) { return {StdioMessageType::Nonce, std::move(value)}; }
    static StdioMessage cert_thumbprint(std::string value) {
        return {StdioMessageType::CertThumbprint, std::move(value)};
    }

    bool operator==(const StdioMessage&) const = default;
};

// The written form without the line feed: {"type":"port","value":"40123"}.
std::string serialize(const StdioMessage& message);

// Reads one line of standard input as a record: an object with exactly one "type" (one of the
// five kind names) and exactly one string "value", other members ignored; or a two-element
// array [kind, value]. Anything else is not a record (nullopt); that is not an error.
std::optional<StdioMessage> parse_stdio_message(std::string_view line);

}  // namespace pellory_host::stdio_api
