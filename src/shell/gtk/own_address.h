#pragma once
// The application's pages in a web view run with the start-up query of the address the view was
// opened with: the choices of whoever opened the view (the command line's, for the main window).
// A navigation of the view, or of a frame in it, to one of the application's origins with any
// other query (whatever asks for it: a page's script, a link, a reload, a step through the
// history, a redirect) is refused before it loads anything, and the view stays on its document;
// a document that rewrites its own query in place is loaded again at the view's own address.
// Queries are compared as the engine writes addresses. GTK thread.

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

void keep_own_address(WebKitWebView* view, const std::string& label, const std::string& own_address);

}  // namespace shell::web_engine
