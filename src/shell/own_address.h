#pragma once
// The application's page in a web view runs at the address the view was opened with: its query
// carries the start-up choices of whoever opened the view (the command line's, for the main
// window). A navigation of the view to that page at any other address (another query, another
// path to it) loads the view's own address instead, whatever started it; its fragment may differ.
// GTK thread.

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

void keep_own_address(WebKitWebView* view, const std::string& label, const std::string& own_address);

}  // namespace shell::web_engine
