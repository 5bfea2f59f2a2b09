#pragma once
// The texts of the shell's page scripts (scripts/*.js), carried by the binary.

#include <string_view>

namespace shell::script_texts {

// The bridge every main frame gets first; it names __PELLORY_WEBVIEW_LABEL__, which the host
// replaces with a JSON string.
extern const std::string_view bridge;
// The link-click listeners of the opener and of the process plugin.
extern const std::string_view opener_links;
extern const std::string_view shell_links;
// The global API: the page-global object, then its global-shortcut, opener and process members.
extern const std::string_view global_api_core;
extern const std::string_view global_api_global_shortcut;
extern const std::string_view global_api_opener;
extern const std::string_view global_api_shell;

}  // namespace shell::script_texts
