#pragma once
// The developer-tools console of the engine's web views, where a black-box test plays the user
// on the desktop channel (platform/macos/desktop/desktop_channel.h):
//   "devtools_console" {"label":<webview label>,"script":<text>}
//                  The user types the script into the console of the web view's developer tools:
//                  it runs in the main frame's current document, in the page's own world. Only
//                  for a web view whose developer tools are enabled.
//                  Result: {"value":<the script's completion value as JSON; null when it has none
//                  or it cannot be written as JSON>}. A script that throws answers its error.

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

// Registers the kind on the desktop channel, once. Any thread.
void register_devtools_console();

// The web views the console reaches, by label. GTK thread.
void console_view_opened(const std::string& label, WebKitWebView* view, bool devtools);
void console_view_closed(const std::string& label, WebKitWebView* view);

}  // namespace shell::web_engine
