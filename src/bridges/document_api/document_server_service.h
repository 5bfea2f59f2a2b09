#pragma once
// The document server as one service: it starts the listener with its channels, takes the
// main page's "message-for-tcp-socket" texts for the clients, and answers the page's long
// poll for client texts. The set-up hook starts it; the command table hands it the calls.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "bridges/document_api/document_server.h"
#include "bridges/document_api/get_message_for_webview.h"
#include "bridges/document_api/server_thread.h"
#include "bridges/stdio_api/parent_nonce.h"
#include "bridges/webview_listener.h"
#include "shell/app_handle.h"
#include "support/expected.h"

namespace pellory_host::document_api {

class DocumentServerService : public std::enable_shared_from_this<DocumentServerService> {
public:
    using Answer = std::function<void(support::Expected<std::string, std::string>)>;

    struct PageLink {
        shell::AppHandle app;
        std::string event;  // the page-to-host event that carries texts for the clients
    };

    // Starts the listener on the server's own thread and returns at once. The listener waits
    // for the parent's nonce on `parent_nonce` before it accepts connections.
    static std::shared_ptr<DocumentServerService> start(PageLink page, document_server::DocumentServer config,
                                                        stdio_api::ParentNonceReceiver parent_nonce,
                                                        document_server::Services services);

    // One long-poll call of the page's worker: `answer` gets the next client text or the
    // call's error, on the server's thread. Calls start one after the other in the order they
    // were made, so a later call replaces an earlier one and never the other way round. Any
    // thread may call it.
    void get_message_for_webview(std::string worker_id, Answer answer);

    explicit DocumentServerService(telemetry::Monitoring monitoring);
    // Stops the connection threads, then the server's own, before anything of the service goes.
    ~DocumentServerService();

private:
    // A call that waits: run on the calls' strand, one after the other.
    static asio::awaitable<void> answer_later(std::shared_ptr<DocumentServerService> self, std::string worker_id,
                                              Answer answer);

    // First, so that it stops (and its tasks end) after everything below is gone.
    server_thread::ServerThread thread_;
    // Second: their io_contexts go while the server's is still there, since what they hold posts
    // to it.
    std::shared_ptr<connection_threads::ConnectionThreads> connection_threads_;
    asio::strand<asio::any_io_executor> calls_;
    telemetry::Monitoring monitoring_;
    get_message_for_webview::ManagedConnectionState connection_;
    get_message_for_webview::ManagedServerState server_;
    std::atomic<unsigned> starting_{0};  // calls handed to the thread that do not hold the state yet
    std::optional<webview_listener::WebviewListener> page_listener_;
};

}  // namespace pellory_host::document_api
