#pragma once
// The main view stays on the application's page: it carries the relay between the companion
// clients and the front end, is never shown, and links open outside it. A navigation of the
// view, or of a frame in it, to anything but the application's origins is refused before it
// loads, with a warning; the application's document stays. GTK thread.

typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

// The label of the main view.
inline constexpr const char* kMainViewLabel = "main";

// On an owned view (its warnings name its owner's label).
void keep_on_application_origins(WebKitWebView* view);

}  // namespace shell::web_engine
