#include "app/log_filter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "support/utf8.h"

namespace pellory_host::logging_setup {
namespace {

using support::log::Level;

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A level word: "off" or a level name, in any case.
struct LevelWord {
    bool valid = false;
    std::optional<Level> level;  // nullopt: "off"
};

LevelWord parse_level(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, Level>, 5> kLevels{
        {{"trace", Level::Trace}, {"debug", Level::Debug}, {"info", Level::Info}, {"warn", Level::Warn},
         {"error", Level::Error}}};
    std::string word = lower(text);
    if (word == "off") return {true, std::nullopt};
    for (const auto& [name, level] : kLevels)
        if (word == name) return {true, level};
    return {};
}

bool valid_target(std::string_view t) {
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == ':' || c == '-' || c == '.';
    });
}

bool covers(std::string_view directive_target, std::string_view target) {
    if (directive_target.empty()) return true;
    if (target.size() < directive_target.size() || target.substr(0, directive_target.size()) != directive_target)
        return false;
    return target.size() == directive_target.size() || target.substr(directive_target.size(), 2) == "::";
}

}  // namespace

std::optional<Directive> parse_directive(std::string_view text) {
    auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        if (auto word = parse_level(text); word.valid) return Directive{"", word.level};
        if (valid_target(text)) return Directive{std::string(text), Level::Trace};
        return std::nullopt;
    }
    std::string_view target = text.substr(0, eq);
    auto word = parse_level(text.substr(eq + 1));
    if (!word.valid || !valid_target(target)) return std::nullopt;
    return Directive{std::string(target), word.level};
}

LevelFilter::LevelFilter(std::vector<Directive> directives) : directives_(std::move(directives)) {
    std::stable_sort(directives_.begin(), directives_.end(),
                     [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
}

bool LevelFilter::enabled(Level level, std::string_view target) const {
    for (const auto& d : directives_) {
        if (!covers(d.target, target)) continue;
        return d.level && static_cast<int>(level) >= static_cast<int>(*d.level);
    }
    return false;
}

LevelFilter filter_from_env_value(const char* value) {
    LevelFilter info({Directive{"", Level::Info}});
    if (!value || !support::utf8::is_valid(value)) return info;
    std::vector<Directive> directives;
    std::string_view rest(value);
    while (true) {
        auto comma = rest.find(',');
        std::string_view entry = rest.substr(0, comma);
        if (!entry.empty()) {
            auto d = parse_directive(entry);
            if (!d) return info;
            directives.push_back(std::move(*d));
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return LevelFilter(std::move(directives));
}

}  // namespace pellory_host::logging_setup
