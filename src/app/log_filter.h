#pragma once
// The level filter read from the environment: comma-separated directives, each a level alone
// ("info") or a target with a level ("pellory_host::document_api=debug"); a target alone
// enables every level below it. A record is enabled by the directive with the longest target
// that covers its target (the target itself or a module path below it).
// A directive may also name a span and one field of it in brackets after its target
// ("pellory_host[write_log{label=main}]=debug"; the field's value may be a regular expression
// that the whole value must match; a pattern the engine refuses makes the directive invalid): such a directive enables,
// at its level, every record written while a matching span of a covered target is open on the writing thread, whatever
// the other directives say.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/log.h"

namespace re2 {
class RE2;
}

namespace pellory_host::logging_setup {

// A field constraint of a span directive: the field is present and, when a value is given,
// its value (a string as is, anything else as JSON text) equals the value or fully matches it
// as a regular expression (matched in linear time, so no field value can stall or crash the
// filter).
struct FieldMatch {
    std::string name;
    std::optional<std::string> value;
    std::shared_ptr<const re2::RE2> pattern;
};

struct Directive {
    std::string target;                        // empty: every target
    std::optional<support::log::Level> level;  // nullopt: "off"
    bool in_span = false;                      // written with brackets: decided against the open spans
    std::optional<std::string> span;           // the span's name, when given
    std::vector<FieldMatch> fields;
};

class LevelFilter {
public:
    explicit LevelFilter(std::vector<Directive> directives);
    bool enabled(support::log::Level level, std::string_view target) const;

private:
    std::vector<Directive> directives_;  // most specific target first; no span constraint
    std::vector<Directive> span_directives_;
};

// One directive, or nullopt when it does not parse.
std::optional<Directive> parse_directive(std::string_view text);

// The filter for the variable's value: unset, not UTF-8 or with any unparsable directive
// gives "info"; set but empty (or only commas) gives a filter that enables nothing.
LevelFilter filter_from_env_value(const char* value);

// The name of the variable the filter is read from.
inline constexpr const char* kFilterVariable = "PELLORY_LOG";

}  // namespace pellory_host::logging_setup
