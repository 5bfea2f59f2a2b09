/*
 * Turns the text of a setting into directives and decides from them whether a log record is
 * written. The text is split at commas, each entry is parsed on its own, and the LevelFilter
 * constructor separates span directives from plain ones, which it sorts by target length. For a
 * record, enabled first tries the span directives against the spans open at that moment, then
 * falls back to the first plain directive that covers the record's target. One entry that does not
 * parse replaces the whole filter with plain "info".
 */
#include "app/log_filter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <re2/re2.h>

#include "support/json_write.h"
#include "support/utf8.h"

namespace pellory_host::logging_setup {
namespace {

using support::log::Level;

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, so each byte is passed as
    // unsigned char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A level word: "off" or a level name, in any case.
struct LevelWord {
    bool valid = false;
    std::optional<Level> level;  // nullopt: "off"
};

LevelWord parse_level(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, Level>, 5> kLevels{{{"trace", Level::Trace},
                                                                                {"debug", Level::Debug},
                                                                                {"info", Level::Info},
                                                                                {"warn", Level::Warn},
                                                                                {"error", Level::Error}}};
    std::string word = lower(text);
    if (word == "off") return {true, std::nullopt};
    for (const auto& [name, level] : kLevels)
        if (word == name) return {true, level};
    return {};
}

bool valid_target(std::string_view t) {
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == ':' || c == '-' || c == '.'; });
}

// Compares whole path segments, not bare prefixes: "a::b" covers "a::b" and "a::b::c", but not
// "a::bc", where the prefix is followed by "c" instead of "::".
bool covers(std::string_view directive_target, std::string_view target) {
    if (directive_target.empty()) return true;
    if (target.size() < directive_target.size() || target.substr(0, directive_target.size()) != directive_target)
        return false;
    return target.size() == directive_target.size() || target.substr(directive_target.size(), 2) == "::";
}

Directive plain(std::string target, std::optional<Level> level) {
    Directive d;
    d.target = std::move(target);
    d.level = level;
    return d;
}

std::string rendered(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : support::json_write::dump_well_formed(value);
}

bool field_matches(const FieldMatch& match, const support::log::Fields& fields) {
    for (const auto& [name, value] : fields) {
        if (name != match.name) continue;
        if (!match.value) return true;
        std::string text = rendered(value);
        // Equality is tried before the pattern so that a value holding regex operators still
        // matches itself: the text "a+b" is not a full match of the pattern a+b, yet it equals the
        // value.
        if (text == *match.value) return true;
        if (match.pattern && re2::RE2::FullMatch(text, *match.pattern)) return true;
    }
    return false;
}

// Parts the directive leaves out do not restrict: with no target, name or fields, as in "[]",
// every span matches.
bool span_matches(const Directive& d, const support::log::SpanData& span) {
    if (!covers(d.target, span.target)) return false;
    if (d.span && *d.span != span.name) return false;
    return std::all_of(d.fields.begin(), d.fields.end(),
                       [&](const FieldMatch& f) { return field_matches(f, span.fields); });
}

bool valid_name(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// "name" or "name=value" inside the braces of a span directive.
std::optional<FieldMatch> parse_field(std::string_view text) {
    // Only the first '=' separates name from value, so the value may hold more of them. Without
    // one, eq is npos and the whole text becomes the name.
    auto eq = text.find('=');
    FieldMatch match{std::string(text.substr(0, eq)), std::nullopt, nullptr};
    if (!valid_name(match.name)) return std::nullopt;
    if (eq == std::string_view::npos) return match;
    match.value = std::string(text.substr(eq + 1));
    re2::RE2::Options options;
    options.set_log_errors(false);
    // Compiled once here rather than for each record. It is held by shared_ptr because an RE2
    // cannot be copied, while directives can.
    auto pattern = std::make_shared<const re2::RE2>(*match.value, options);
    if (!pattern->ok()) return std::nullopt;
    match.pattern = std::move(pattern);
    return match;
}

// "target[span{field=value}]" followed by nothing or "=level".
std::optional<Directive> parse_span_directive(std::string_view text, size_t open) {
    // The first ']' closes the brackets, so a field value cannot contain one.
    size_t close = text.find(']', open);
    if (close == std::string_view::npos) return std::nullopt;
    // Trace holds unless a "=level" after the brackets replaces it at the end.
    Directive d = plain(std::string(text.substr(0, open)), Level::Trace);
    d.in_span = true;
    if (!d.target.empty() && !valid_target(d.target)) return std::nullopt;
    std::string_view inside = text.substr(open + 1, close - open - 1);
    auto brace = inside.find('{');
    std::string_view name = inside.substr(0, brace);
    if (!name.empty()) {
        if (!valid_name(name)) return std::nullopt;
        d.span = std::string(name);
    }
    if (brace != std::string_view::npos) {
        // A closing brace at the end must come after the opening one, so the length below cannot
        // wrap. For "write_log{label=main}" the size is 21 and brace is 9, which gives 21 - 9 - 2
        // = 10 characters, "label=main".
        if (inside.back() != '}') return std::nullopt;
        std::string_view field = inside.substr(brace + 1, inside.size() - brace - 2);
        auto parsed = parse_field(field);
        if (!parsed) return std::nullopt;
        d.fields.push_back(std::move(*parsed));
    }
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return d;
    if (rest.front() != '=') return std::nullopt;
    auto word = parse_level(rest.substr(1));
    if (!word.valid) return std::nullopt;
    d.level = word.level;
    return d;
}

}  // namespace

std::optional<Directive> parse_directive(std::string_view text) {
    // A '[' counts as a span bracket only before the first '='. With no '=' at all, find gives
    // npos, which is larger than the bracket's position, so "a[b]" takes this path too.
    if (auto open = text.find('['); open != std::string_view::npos && open < text.find('='))
        return parse_span_directive(text, open);
    auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        // Level words are tried before targets, so "info" or "off" alone applies to every target
        // and is not read as a target's name.
        if (auto word = parse_level(text); word.valid) return plain("", word.level);
        if (valid_target(text)) return plain(std::string(text), Level::Trace);
        return std::nullopt;
    }
    std::string_view target = text.substr(0, eq);
    auto word = parse_level(text.substr(eq + 1));
    if (!word.valid || !valid_target(target)) return std::nullopt;
    return plain(std::string(target), word.level);
}

LevelFilter::LevelFilter(std::vector<Directive> directives) {
    for (auto& d : directives) (d.in_span ? span_directives_ : directives_).push_back(std::move(d));
    // Longest target first lets enabled stop at the first directive that covers. Directives of
    // equal length keep their written order, so of two for the same target the first one decides.
    std::stable_sort(directives_.begin(), directives_.end(),
                     [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
}

bool LevelFilter::enabled(Level level, std::string_view target) const {
    // Inside a matching span, the span directive's level admits the record.
    if (!span_directives_.empty()) {
        for (const auto& span : support::log::current_spans()) {
            for (const auto& d : span_directives_) {
                // The comparison needs Level's numeric values to rise with severity. A span
                // directive set to "off" is passed over here: it admits nothing, but it does not
                // deny either.
                if (d.level && static_cast<int>(level) >= static_cast<int>(*d.level) && span_matches(d, *span))
                    return true;
            }
        }
    }
    for (const auto& d : directives_) {
        if (!covers(d.target, target)) continue;
        // The first covering directive is final, even when it says no. With "a=debug,a::b=off" a
        // record of a::b is refused although "a" covers it as well.
        return d.level && static_cast<int>(level) >= static_cast<int>(*d.level);
    }
    return false;
}

LevelFilter filter_from_env_value(const char* value) {
    LevelFilter info({plain("", Level::Info)});
    if (!value || !support::utf8::is_valid(value)) return info;
    std::vector<Directive> directives;
    std::string_view rest(value);
    while (true) {
        auto comma = rest.find(',');
        // Entries are not trimmed: in "info, a=debug" the second one begins with a space, fails
        // valid_target and turns the whole filter into "info".
        std::string_view entry = rest.substr(0, comma);
        if (!entry.empty()) {
            auto d = parse_directive(entry);
            if (!d) return info;
            directives.push_back(std::move(*d));
        }
        // This test must come before the prefix is removed: npos + 1 wraps to 0, so the last entry
        // would be parsed again forever.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return LevelFilter(std::move(directives));
}

}  // namespace pellory_host::logging_setup
