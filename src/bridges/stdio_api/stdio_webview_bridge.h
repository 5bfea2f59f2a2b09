#pragma once
// The standard-stream bridge's managed state and its start: the page's "line-for-stdout"
// texts go to standard output, standard input is read for the parent's nonce, and the end of
// the parent link is signalled once.

#include <functional>
#include <string>

#include "bridges/stdio_api/parent_nonce.h"
#include "bridges/webview_listener.h"
#include "shell/app_handle.h"

namespace pellory_host::stdio_api {

struct StdioWebviewBridge {
    // Hands every "line-for-stdout" text of the pages to the bridge; dropping it stops that.
    webview_listener::WebviewListener line_listener;

    // Registers the listener on `line_event` (the event's name in the typed-event table), starts
    // the bridge on the shell's runtime, and returns the
    // state. `on_end` runs once when the parent link ends.
    static StdioWebviewBridge create(shell::AppHandle app, std::string line_event, ParentNonceSender nonce,
                                     std::function<void()> on_end);
};

}  // namespace pellory_host::stdio_api
