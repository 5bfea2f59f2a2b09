#pragma once
// The application's pages in a web view run with the start-up query of the address the view was
// opened with: the choices of whoever opened the view (the command line's, for the main window).
// When the main frame's address becomes one of the application's origins with any other query
// (whatever asks for it, and whichever page the asset server answers it with), the view loads its
// own address instead. GTK thread.

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

void keep_own_address(WebKitWebView* view, const std::string& label, const std::string& own_address);

}  // namespace shell::web_engine
