#pragma once
// The shell plugin's default validation of the path that `open` is given: "mailto:", "tel:",
// "http://" or "https://", then a word character (ASCII letter, digit or underscore) and at
// least one more character, with no line break anywhere after the scheme. One pass over the
// path, however long it is.

#include <string_view>

namespace shell {

bool default_open_allows(std::string_view path);

}  // namespace shell
