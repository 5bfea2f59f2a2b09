#pragma once
// Pages in a real web engine (WebKitGTK): every webview gets a web view of its own in an
// offscreen GTK window that follows its stand-in window's size and visibility; each runs in the
// web context of its WebKit web view's process pool, which the host's web views share. GTK runs
// on one thread of its own with its own main loop; the shell reaches it only by posting to that
// thread and never waits on it.
//
// A page talks to the host through the bridge injected into its main frame and the page bridge's
// module in the web process: page -> host as one user message per line, host -> page as one user
// message per line that the module hands to the bridge's receiving function (no script is compiled
// per line). The custom schemes
// the application registers are served through the engine's URI-scheme hook by their handlers.

#include <memory>

#include "shell/gtk/gtk_thread.h"
#include "shell/page_endpoint.h"

namespace shell::web_engine {

// GTK starts at once, with `start`.
std::shared_ptr<PageHost> page_host(GtkStart start);

}  // namespace shell::web_engine
