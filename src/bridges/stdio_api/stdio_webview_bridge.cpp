#include "bridges/stdio_api/stdio_webview_bridge.h"

#include <unistd.h>

#include "bridges/stdio_api/bridge_task.h"
#include "shell/runtime.h"

namespace pellory_host::stdio_api {

StdioWebviewBridge StdioWebviewBridge::create(shell::AppHandle app, std::string line_event, ParentNonceSender nonce,
                                              std::function<void()> on_end) {
    auto [line_tx, line_rx] = support::channel::unbounded<std::string>();
    auto listener =
        webview_listener::WebviewListener::create(std::move(app), std::move(line_event), std::move(line_tx));
    start_bridge(shell::async_runtime::handle(), BridgeStreams{STDIN_FILENO, &LineWriter::standard_output()},
                 std::move(nonce), std::move(line_rx), std::move(on_end));
    return StdioWebviewBridge{std::move(listener)};
}

}  // namespace pellory_host::stdio_api
