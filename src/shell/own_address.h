#pragma once
// The application's pages in a web view run with the start-up query of the address the view was
// opened with: the choices of whoever opened the view (the command line's, for the main window).
// A navigation to an address of the application's origins with any other query (whatever asks
// for it, and whichever page the asset server answers it with) becomes a load of the view's own
// address. GTK thread.

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

void keep_own_address(WebKitWebView* view, const std::string& label, const std::string& own_address);

}  // namespace shell::web_engine
