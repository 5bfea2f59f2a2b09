#pragma once
// The web contexts the web views run in, one for each web process pool of the pages' WebKit
// web views (the stand-in's, which the tuning makes one shared pool), and the custom schemes
// served through them. GTK thread.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/macos/webkit/webkit.h"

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

// The web context of the pool: made at the first call for it and released once the pool is
// gone (a web view holds a reference of its own to the context it runs in). Web views without
// a pool share one context that lives as long as the process. Each context's web processes load
// the page bridge's module from the folder beside the executable (web_process/page_bridge_protocol.h).
WebKitWebContext* context_for(macos::WKProcessPool* pool);

// "<scheme>://localhost" of every scheme served so far: the application's own origins, which the
// page bridge is given to.
std::vector<std::string> local_origins();

// Whether the address is at one of the application's own origins.
bool is_local_address(std::string_view address);

// Marks the web view as the owner's; scheme requests of the web view go to the owner's app.
void set_owner(WebKitWebView* view, ViewOwner owner);

// The label of the web view's owner; empty for a view without one.
std::string owner_label(WebKitWebView* view);

// Each live web view that has an owner: its label and the context it runs in.
std::vector<std::pair<std::string, WebKitWebContext*>> owned_view_contexts();

// Serves the scheme in the context (once registered, as long as the context lives): each request
// of a web view goes to the scheme handler of the web view's application, on the main thread,
// and its answer back to the engine. A request of a view without a living application fails.
void serve_scheme(WebKitWebContext* context, const std::string& scheme);

}  // namespace shell::web_engine
