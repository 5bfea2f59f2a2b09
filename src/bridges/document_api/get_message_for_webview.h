#pragma once
// The long poll through which the page's background realm takes companion messages: one
// call waits for the next client text; a newer call replaces it; a new worker id closes
// every client connection and drops the queued texts.

#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bridges/document_api/async_mutex.h"
#include "bridges/document_api/document_server.h"
#include "bridges/document_api/telemetry.h"
#include "support/channels.h"
#include "support/expected.h"
#include "support/log.h"

namespace pellory_host::document_api::get_message_for_webview {

// Cancelling it ends the call that waits on it.
class CancellationToken {
public:
    void cancel();
    bool is_cancelled() const;

private:
    friend class TokenWait;
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    asio::cancellation_signal signal_;
};

struct DocumentServerConnectionState {
    std::optional<std::string> shared_worker_id;
    std::shared_ptr<CancellationToken> cancellation_token = std::make_shared<CancellationToken>();

    // DocumentServerConnectionState { shared_worker_id: Some("w") } (or None); the token is not shown.
    std::string debug_text() const { return debug_text_of(shared_worker_id); }
    static std::string debug_text_of(const std::optional<std::string>& shared_worker_id);
};

struct DocumentServerState {
    support::channel::Receiver<std::string> incoming_messages;
    support::channel::Sender<document_server::DropAllSignal> drop_all_tcp;
    // A text taken by a call that a newer call had already replaced; the next call gets it first.
    std::optional<std::string> held_back;
    // Told of every text taken from incoming_messages; nothing is capped when absent.
    std::shared_ptr<backlog::Backlog> backlog;
};

using ManagedConnectionState = async_mutex::AsyncLocked<DocumentServerConnectionState>;
using ManagedServerState = async_mutex::AsyncLocked<DocumentServerState>;

inline constexpr std::string_view kCancelledError = "Operation was cancelled by a new call";
inline constexpr std::string_view kClosedError = "Received 'None' over incoming messages channel";
inline constexpr std::string_view kWorkerCounter = "host_bg_worker_connector_channel_count";

using Result = support::Expected<std::string, std::string>;

// span: the command's span, entered around this call's log records (may be null). starting:
// counts calls made but not yet holding the connection state; the call takes itself off once it
// holds it (may be null).
asio::awaitable<Result> get_message_for_webview(ManagedConnectionState& connection_state,
                                                ManagedServerState& server_state, std::string worker_id,
                                                const telemetry::Monitoring& monitoring,
                                                std::shared_ptr<const support::log::SpanData> span = nullptr,
                                                std::atomic<unsigned>* starting = nullptr);

// The same call done at once, on the calling thread, when nothing stands in its way: the worker
// is the registered one, no other call holds either state, and a text is there already. It then
// replaces the call's token and returns the text. Otherwise nullopt, and nothing has changed: the
// call goes the usual way. The caller makes sure that no call made before it is still starting.
std::optional<Result> answer_at_once(ManagedConnectionState& connection_state, ManagedServerState& server_state,
                                     const std::string& worker_id);

}  // namespace pellory_host::document_api::get_message_for_webview
