#pragma once
// No page writes to the disk: the host saves no downloads, in any view. An answer to a frame's
// navigation that the engine would save rather than show (an attachment, or a type it cannot
// show) is refused before its body is read; a download that starts all the same (a link with
// the download attribute, clicked by the user or a script) is cancelled before it has anywhere
// to go. A warning names the address each time. GTK thread.

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace shell::web_engine {

// On an owned view (its warnings name its owner's label).
void refuse_download_answers(WebKitWebView* view);
void refuse_downloads(WebKitWebContext* context);

}  // namespace shell::web_engine
