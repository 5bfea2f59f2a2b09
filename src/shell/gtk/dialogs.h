#pragma once
// No view shows a dialog: every view sits in an offscreen window that no one sees, so whatever
// a page asks to show (a print dialog, an alert, a confirmation, a prompt, the question before
// leaving a page, a file or colour chooser, a request for credentials, a permission question, a
// menu) is answered at once, as a web view with no user interface answers it, and the page's
// web process never waits on it: printing is refused; an alert returns; a confirmation is false;
// a prompt is null; leaving a page goes ahead; choosers and requests for credentials are
// cancelled; permissions are denied; menus are not shown. A warning names the view and the
// address each time. GTK thread.

typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

// On an owned view (its warnings name its owner's label).
void answer_dialogs(WebKitWebView* view);

}  // namespace shell::web_engine
