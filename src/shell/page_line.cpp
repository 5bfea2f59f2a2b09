#include "shell/page_line.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "support/json_reader.h"
#include "support/json_write.h"
#include "support/log.h"
#include "support/utf8.h"

namespace shell {
namespace {

using nlohmann::json;

constexpr const char* kTarget = "shell::page_link";

}  // namespace

json event_line(const std::string& event, const json& payload, const std::optional<std::string>& target) {
    json line{{"kind", "event"}, {"event", event}, {"payload", payload}};
    if (target) line["target"] = *target;
    return line;
}

std::string answer_line(const json& id, bool ok, const json& value) {
    const auto compact = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
    std::string line = ok ? R"({"data":)" : R"({"error":)";
    if (value.is_string() && support::utf8::is_valid(value.get_ref<const std::string&>())) {
        const auto& text = value.get_ref<const std::string&>();
        // Room for the rest of the line and its newline: a large text is not moved again.
        line.reserve(text.size() + 96);
        support::json_write::write_string(line, text);
    } else {
        line += compact(value);
    }
    line += R"(,"id":)";
    line += compact(id);
    line += ok ? R"(,"kind":"answer","status":"ok"})" : R"(,"kind":"answer","status":"error"})";
    return line;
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

using support::json_reader::Reader;
static_assert(kMaxPageLineDepth == support::json_reader::kMaxDepth, "lines nest as deep as frames");

// The text of each member of a line's object, by name, the last of a repeated name winning as
// in any JSON object; every value is checked, none is built.
using Members = std::map<std::string, std::string_view, std::less<>>;

std::optional<Members> read_members(std::string_view text) {
    Reader reader(text);
    reader.skip_whitespace();
    if (reader.at_end() || reader.peek() != '{') return std::nullopt;
    Members members;
    bool ok = reader.read_object(0, [&](std::string name) {
        reader.skip_whitespace();
        size_t start = reader.position();
        if (!reader.skip_value(1)) return false;
        members.insert_or_assign(std::move(name), text.substr(start, reader.position() - start));
        return true;
    });
    if (!ok) return std::nullopt;
    reader.skip_whitespace();
    if (!reader.at_end()) return std::nullopt;
    return members;
}

const std::string_view* find(const Members& members, std::string_view key) {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

// A member's value; the text has been checked already.
json value_of(std::string_view text) {
    json out;
    Reader reader(text);
    reader.read_value(out, 1);
    return out;
}

bool is_string(std::string_view text) { return text.front() == '"'; }

// The member names that each object-valued argument repeats, in the order of the arguments'
// last occurrences; the text has been checked already. Of an argument given twice, the later one
// counts, as in the parsed arguments. Names are looked up in sets: a page's line may hold
// millions of them.
RepeatedMembers repeated_members_of(std::string_view args) {
    // An occurrence of an argument that repeats a name: which occurrence it is, and what it repeats.
    struct Found {
        size_t occurrence;
        std::pair<std::string, std::vector<std::string>> members;
    };
    std::vector<Found> found;
    std::unordered_map<std::string, size_t> last_occurrence;
    size_t occurrence = 0;
    Reader reader(args);
    reader.read_object(0, [&](std::string argument) {
        last_occurrence.insert_or_assign(argument, occurrence);
        const size_t this_one = occurrence++;
        reader.skip_whitespace();
        if (reader.peek() != '{') return reader.skip_value(1);
        std::unordered_set<std::string> names, repeated_names;
        std::vector<std::string> repeated;
        bool ok = reader.read_object(1, [&](std::string name) {
            if (!names.insert(name).second && repeated_names.insert(name).second) repeated.push_back(std::move(name));
            reader.skip_whitespace();
            return reader.skip_value(2);
        });
        if (!repeated.empty()) found.push_back(Found{this_one, {std::move(argument), std::move(repeated)}});
        return ok;
    });
    RepeatedMembers out;
    for (auto& f : found)
        if (last_occurrence.at(f.members.first) == f.occurrence) out.push_back(std::move(f.members));
    return out;
}

std::string string_of(std::string_view text) {
    std::string out;
    Reader reader(text);
    reader.read_string(out);
    return out;
}

// Reads an optional string member; false when it is there with another type.
bool optional_string(const Members& line, const char* key, std::string& out) {
    auto it = find(line, key);
    if (!it) return true;
    if (!is_string(*it)) return false;
    out = string_of(*it);
    return true;
}

// An integer or a string.
std::optional<json> read_id(std::string_view text) {
    json id = value_of(text);
    if (!id.is_number_integer() && !id.is_string()) return std::nullopt;
    return id;
}

// The sender's origin: the engine's when it names one, else the line's (optional).
bool read_origin(const Members& line, std::optional<std::string_view> origin, PageLine& out) {
    if (!origin) return optional_string(line, "origin", out.origin);
    out.origin = std::string(*origin);
    return true;
}

bool read_invoke(const Members& line, std::optional<std::string_view> origin, PageLine& out) {
    auto id = find(line, "id");
    if (!id) return false;
    auto value = read_id(*id);
    if (!value) return false;
    out.id = std::move(*value);
    if (auto command = find(line, "command")) {
        if (!is_string(*command)) return false;
        out.command = string_of(*command);
    }
    if (auto args = find(line, "args")) {
        if (args->front() != '{') return false;
        out.args = value_of(*args);
        out.repeated_members = repeated_members_of(*args);
    }
    return read_origin(line, origin, out);
}

bool read_emit(const Members& line, std::optional<std::string_view> origin, PageLine& out) {
    auto event = find(line, "event");
    if (!event || !is_string(*event)) return false;
    out.event = string_of(*event);
    if (auto payload = find(line, "payload")) out.payload = *payload;
    return read_origin(line, origin, out);
}

bool read_fetch(const Members& line, PageLine& out) {
    if (auto id = find(line, "id")) {
        auto value = read_id(*id);
        if (!value) return false;
        out.id = std::move(*value);
    }
    if (!optional_string(line, "uri", out.uri) || !optional_string(line, "method", out.method) ||
        !optional_string(line, "body", out.body))
        return false;
    auto headers = find(line, "headers");
    if (!headers) return true;
    json list = value_of(*headers);
    if (!list.is_array()) return false;
    for (const auto& h : list) {
        if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string()) return false;
        out.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
    }
    return true;
}

}  // namespace

std::optional<PageLine> parse_page_line(std::string_view text, std::optional<std::string_view> origin) {
    auto members = read_members(text);
    if (!members) return std::nullopt;
    // Every webview's connection is its own label; a label the line names is only checked.
    if (auto label = find(*members, "label"); label && !is_string(*label)) return std::nullopt;
    auto kind = find(*members, "kind");
    if (!kind || !is_string(*kind)) return std::nullopt;
    const std::string name = string_of(*kind);
    PageLine out;
    bool ok = false;
    if (name == "invoke") {
        out.kind = PageLineKind::invoke;
        ok = read_invoke(*members, origin, out);
    } else if (name == "emit") {
        out.kind = PageLineKind::emit;
        ok = read_emit(*members, origin, out);
    } else if (name == "fetch") {
        out.kind = PageLineKind::fetch;
        ok = read_fetch(*members, out);
    }
    if (!ok) return std::nullopt;
    return out;
}

std::optional<PageLine> read_page_line(std::string_view text, std::string_view label,
                                       std::optional<std::string_view> origin) {
    auto line = parse_page_line(text, origin);
    if (!line)
        support::log::warn(kTarget, "Ignoring a malformed page line",
                           {{"label", std::string(label)}, {"length", std::to_string(text.size())}});
    return line;
}

}  // namespace shell
