#pragma once
// What the host and its web-process module agree on: where the module lies, the property of a
// local document's global object that holds the bridge's function (the bridge script names it as
// well), and the message that carries one page line to the host: "(ss)", the origin of the
// sending document and the line's text.

namespace shell::web_process {

// The module's folder beside the executable, and its file there.
inline constexpr const char* kModuleFolder = "pellory-web-process";
inline constexpr const char* kModuleFile = "pellory_page_bridge.so";

inline constexpr const char* kPostProperty = "__PELLORY_POST__";
inline constexpr const char* kLineMessage = "pellory-page-line";

}  // namespace shell::web_process
