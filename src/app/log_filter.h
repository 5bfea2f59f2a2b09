#pragma once
// The level filter read from the environment: comma-separated directives, each a level alone
// ("info") or a target with a level ("pellory_host::document_api=debug"); a target alone
// enables every level below it. A record is enabled by the directive with the longest target
// that covers its target (the target itself or a module path below it).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/log.h"

namespace pellory_host::logging_setup {

struct Directive {
    std::string target;               // empty: every target
    std::optional<support::log::Level> level;  // nullopt: "off"
};

class LevelFilter {
public:
    explicit LevelFilter(std::vector<Directive> directives);
    bool enabled(support::log::Level level, std::string_view target) const;
    const std::vector<Directive>& directives() const { return directives_; }

private:
    std::vector<Directive> directives_;  // most specific target first
};

// One directive, or nullopt when it does not parse.
std::optional<Directive> parse_directive(std::string_view text);

// The filter for the variable's value: unset, not UTF-8 or with any unparsable directive
// gives "info"; set but empty (or only commas) gives a filter that enables nothing.
LevelFilter filter_from_env_value(const char* value);

// The name of the variable the filter is read from.
inline constexpr const char* kFilterVariable = "PELLORY_LOG";

}  // namespace pellory_host::logging_setup
