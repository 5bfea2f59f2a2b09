#include "bridges/stdio_api/stdio_message.h"

#include <array>
#include <nlohmann/json.hpp>

#include "support/json_write.h"

namespace pellory_host::stdio_api {
namespace {

constexpr std::array<std::string_view, 5> kTypeNames = {"log", "port", "nonce", "api_key", "cert_thumbprint"};

std::optional<StdioMessage> make(const nlohmann::json& type, const nlohmann::json& value) {
    if (!type.is_string() || !value.is_string()) return std::nullopt;
    auto kind = type_from_name(type.get_ref<const std::string&>());
    if (!kind) return std::nullopt;
    return StdioMessage{*kind, value.get<std::string>()};
}

}  // namespace

std::string_view type_name(StdioMessageType type) { return kTypeNames[static_cast<size_t>(type)]; }

std::optional<StdioMessageType> type_from_name(std::string_view name) {
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
        if (kTypeNames[i] == name) return static_cast<StdioMessageType>(i);
    }
    return std::nullopt;
}

std::string serialize(const StdioMessage& message) {
    std::string out;
    out.reserve(128);
    out += R"({"type":)";
    support::json_write::write_string(out, type_name(message.type));
    out += R"(,"value":)";
    support::json_write::write_string(out, message.value);
    out.push_back('}');
    return out;
}

std::optional<StdioMessage> parse_stdio_message(std::string_view line) {
    // A duplicated "type" or "value" makes the line no record; the parsed object would keep
    // only the last one, so the top-level keys are counted while parsing. Members that are
    // ignored anyway are not kept.
    int type_keys = 0;
    int value_keys = 0;
    bool top_is_object = false;
    auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (depth == 0 && event == E::object_start) top_is_object = true;
        if (depth == 1 && top_is_object && event == E::key) {
            const auto& key = parsed.get_ref<const std::string&>();
            if (key == "type") ++type_keys;
            if (key == "value") ++value_keys;
        }
        return true;
    };
    nlohmann::json doc = nlohmann::json::parse(line.begin(), line.end(), callback, false);
    if (doc.is_discarded()) return std::nullopt;
    if (doc.is_object()) {
        if (type_keys != 1 || value_keys != 1) return std::nullopt;
        return make(doc["type"], doc["value"]);
    }
    if (doc.is_array()) {
        if (doc.size() != 2) return std::nullopt;
        return make(doc[0], doc[1]);
    }
    return std::nullopt;
}

}  // namespace pellory_host::stdio_api
