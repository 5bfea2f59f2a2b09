#pragma once
// The web context all web views share, and the custom schemes served through it. GTK thread.

#include <memory>
#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace shell {
class AppCore;
}

namespace shell::web_engine {

// Whose web view it is: the application, and the webview's label.
struct ViewOwner {
    std::weak_ptr<AppCore> app;
    std::string label;
};

// Created at the first call; lives as long as the process. Its web processes load the page
// bridge's module from the folder beside the executable (web_process/page_bridge_protocol.h).
WebKitWebContext* shared_context();

// "<scheme>://localhost" of every scheme served so far: the application's own origins, which the
// page bridge is given to.
std::vector<std::string> local_origins();

// Marks the web view as the owner's; scheme requests of the web view go to the owner's app.
void set_owner(WebKitWebView* view, ViewOwner owner);

// Serves the scheme (once registered, for the rest of the process): each request of a web view
// goes to the scheme handler of the web view's application, on the main thread, and its answer
// back to the engine. A request of a view without a living application fails.
void serve_scheme(const std::string& scheme);

}  // namespace shell::web_engine
