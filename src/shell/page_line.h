#pragma once
// A line a page sends on its channel ("invoke", "emit" or "fetch"), read and type-checked in one
// place so that every way a page reaches the host treats its lines alike. A line that is not
// JSON, nests deeper than kMaxPageLineDepth, has an unknown kind or a field of the wrong type is
// no page line: the caller logs its length and drops it.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// Arrays and objects nested deeper than this make a line unreadable, as for frames.
inline constexpr int kMaxPageLineDepth = 128;

enum class PageLineKind { invoke, emit, fetch };

// Member names repeated in an argument's object, by argument key.
using RepeatedMembers = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct PageLine {
    PageLineKind kind = PageLineKind::invoke;
    // "invoke" (required) and "fetch" (optional): an integer or a string; null when absent.
    nlohmann::json id;
    // "invoke": the command, absent when the page left it out (answered with an error).
    std::optional<std::string> command;
    nlohmann::json args = nlohmann::json::object();
    // "invoke": for each argument whose value is an object, the member names that object's text
    // holds more than once (args keeps one of each); only arguments with such names appear.
    RepeatedMembers repeated_members;
    // "invoke" and "emit": the origin of the page that sent the line; empty when absent.
    std::string origin;
    // "emit": the payload's JSON text as the line holds it ("null" when absent). It points into
    // the line's text, so it lives as long as that text.
    std::string event;
    std::string_view payload = "null";
    // "fetch".
    std::string uri;
    std::string method = "GET";
    std::string body;  // Base64
    std::vector<std::pair<std::string, std::string>> headers;
};

// The line that brings a page an event: {"kind":"event","event":..,"payload":..}, with
// "target": the label when the event was emitted to one (event_targets.h).
nlohmann::json event_line(const std::string& event, const nlohmann::json& payload,
                          const std::optional<std::string>& target = std::nullopt);

// The line that answers an invocation, as compact JSON text:
// {"data"|"error":..,"id":..,"kind":"answer","status":"ok"|"error"}. A text value is escaped
// once, straight into the line.
std::string answer_line(const nlohmann::json& id, bool ok, const nlohmann::json& value);

// Parses JSON text with the depth limit enforced while parsing: a container past the limit is
// neither built nor kept, so nothing later walks a deep tree. nullopt when it does not parse.
std::optional<nlohmann::json> parse_bounded(std::string_view text);

// Parses one line (without its newline) in one pass, building no document for an emit's
// payload; nullopt when it is no page line. `origin`, when given, is the sender's origin as its
// engine knows it: it is the line's origin, and an "origin" member of the line is not read.
std::optional<PageLine> parse_page_line(std::string_view text, std::optional<std::string_view> origin = std::nullopt);

// Parses one line; a line that is no page line is logged by its length only and dropped.
std::optional<PageLine> read_page_line(std::string_view text, std::string_view label,
                                       std::optional<std::string_view> origin = std::nullopt);

}  // namespace shell
