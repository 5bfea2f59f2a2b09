#include "shell/open_validation.h"

#include <algorithm>
#include <array>

namespace shell {
namespace {

bool is_word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

}  // namespace

bool default_open_allows(std::string_view path) {
    static constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};
    for (std::string_view prefix : kPrefixes) {
        if (!path.starts_with(prefix)) continue;
        std::string_view rest = path.substr(prefix.size());
        // A word character and at least one more character, none of them a line break.
        return rest.size() >= 2 && is_word(rest.front()) && std::none_of(rest.begin(), rest.end(), is_line_break);
    }
    return false;
}

}  // namespace shell
