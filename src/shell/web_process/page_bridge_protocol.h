#pragma once
// What the host and its web-process module agree on: where the module lies, the properties of a
// local document's global object that hold the bridge's two functions (the bridge script names
// them as well), the message that carries one page line to the host: "(ss)", the origin of the
// sending document and the line's text, and the message that carries one line to the page: "s",
// the line's JSON text, never replied to (a host that asks to hear of a line hears when its
// message has been handled and let go).

namespace shell::web_process {

// The module's folder beside the executable, and its file there.
inline constexpr const char* kModuleFolder = "pellory-web-process";
inline constexpr const char* kModuleFile = "pellory_page_bridge.so";

inline constexpr const char* kPostProperty = "__PELLORY_POST__";
inline constexpr const char* kReceiveProperty = "__PELLORY_RECEIVE__";
inline constexpr const char* kLineMessage = "pellory-page-line";
inline constexpr const char* kDispatchMessage = "pellory-page-dispatch";

}  // namespace shell::web_process
