#pragma once
// The page's shortcut text ("Cmd+Shift+K") read into a hot key. Parts are cut at every "+",
// trimmed of white space, upper-cased, and named by the modifier and key tables; modifiers may
// stand before or after the one key.

#include <string>
#include <string_view>

#include "shell/global_shortcut.h"
#include "support/expected.h"

namespace pellory_host::shortcuts {

// The hot key, or one of "Unknown key: <PART>", "Invalid shortcut component: '<PART>' in
// '<text>'" and "No key specified in shortcut".
support::Expected<shell::global_shortcut::HotKey, std::string> parse_shortcut(std::string_view text);

}  // namespace pellory_host::shortcuts
