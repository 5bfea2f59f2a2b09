#pragma once
// A typed listener on one page-to-host event whose payload is one text ("line-for-stdout",
// "message-for-tcp-socket"): every payload goes, in the order the pages emitted it, into an
// unbounded queue that a bridge reads at its own pace. Dropping the listener stops it; the
// queue closes for its reader once the listener's handler is gone.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.h"
#include "support/channels.h"

namespace pellory_host::webview_listener {

inline constexpr std::string_view kTarget = "pellory_host::webview_listener";

class WebviewListener {
public:
    // Registers a handler for `event` on the application. Each payload that is a JSON string is
    // sent into `sender` at once, on the thread that reads the page's lines (not the main
    // thread), so payloads enter the queue in the order of emission. A payload that is no
    // string, or that the queue no longer takes, is dropped with the error record "Failed to
    // forward webview's message ". Every page that may emit the event is heard: the shell lets
    // only the application's own pages emit.
    static WebviewListener create(shell::AppHandle app, std::string event,
                                  support::channel::Sender<std::string> sender);

    WebviewListener(WebviewListener&& other) noexcept;
    WebviewListener& operator=(WebviewListener&& other) noexcept;
    WebviewListener(const WebviewListener&) = delete;
    WebviewListener& operator=(const WebviewListener&) = delete;
    ~WebviewListener();

    shell::EventId id() const { return id_; }

private:
    WebviewListener(shell::AppHandle app, shell::EventId id) : app_(std::move(app)), id_(id) {}
    void release();

    std::optional<shell::AppHandle> app_;
    shell::EventId id_ = 0;
};

}  // namespace pellory_host::webview_listener
