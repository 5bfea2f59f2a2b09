#include "platform/shell/page_line.h"

#include "support/log.h"

namespace shell {
namespace {

using nlohmann::json;

constexpr const char* kTarget = "shell::page_link";

}  // namespace

json event_line(const std::string& event, const json& payload) {
    return {{"kind", "event"}, {"event", event}, {"payload", payload}};
}

std::optional<json> parse_bounded(std::string_view text) {
    bool too_deep = false;
    auto callback = [&](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxPageLineDepth) {
            too_deep = true;
            return false;
        }
        return !too_deep;
    };
    json doc = json::parse(text.begin(), text.end(), callback, false);
    if (too_deep || doc.is_discarded()) return std::nullopt;
    return doc;
}

namespace {

// Reads an optional string field; false when it is there with another type.
bool optional_string(const json& line, const char* key, std::string& out) {
    auto it = line.find(key);
    if (it == line.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool is_id(const json& value) { return value.is_number_integer() || value.is_string(); }

bool read_invoke(const json& line, PageLine& out) {
    auto id = line.find("id");
    if (id == line.end() || !is_id(*id)) return false;
    out.id = *id;
    if (auto command = line.find("command"); command != line.end()) {
        if (!command->is_string()) return false;
        out.command = command->get<std::string>();
    }
    if (auto args = line.find("args"); args != line.end()) {
        if (!args->is_object()) return false;
        out.args = *args;
    }
    return optional_string(line, "origin", out.origin);
}

bool read_emit(json& line, PageLine& out) {
    auto event = line.find("event");
    if (event == line.end() || !event->is_string()) return false;
    out.event = event->get<std::string>();
    if (auto payload = line.find("payload"); payload != line.end()) out.payload = std::move(*payload);
    return true;
}

bool read_fetch(const json& line, PageLine& out) {
    if (auto id = line.find("id"); id != line.end()) {
        if (!is_id(*id)) return false;
        out.id = *id;
    }
    if (!optional_string(line, "uri", out.uri) || !optional_string(line, "method", out.method) ||
        !optional_string(line, "body", out.body))
        return false;
    auto headers = line.find("headers");
    if (headers == line.end()) return true;
    if (!headers->is_array()) return false;
    for (const auto& h : *headers) {
        if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string()) return false;
        out.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
    }
    return true;
}

}  // namespace

std::optional<PageLine> parse_page_line(std::string_view text) {
    auto doc = parse_bounded(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    json& line = *doc;
    // Every webview's connection is its own label; a label the line names is only checked.
    if (auto label = line.find("label"); label != line.end() && !label->is_string()) return std::nullopt;
    auto kind = line.find("kind");
    if (kind == line.end() || !kind->is_string()) return std::nullopt;
    const auto& name = kind->get_ref<const std::string&>();
    PageLine out;
    bool ok = false;
    if (name == "invoke") {
        out.kind = PageLineKind::invoke;
        ok = read_invoke(line, out);
    } else if (name == "emit") {
        out.kind = PageLineKind::emit;
        ok = read_emit(line, out);
    } else if (name == "fetch") {
        out.kind = PageLineKind::fetch;
        ok = read_fetch(line, out);
    }
    if (!ok) return std::nullopt;
    return out;
}

std::optional<PageLine> read_page_line(std::string_view text, std::string_view label) {
    auto line = parse_page_line(text);
    if (!line)
        support::log::warn(kTarget, "Ignoring a malformed page line",
                           {{"label", std::string(label)}, {"length", std::to_string(text.size())}});
    return line;
}

}  // namespace shell
