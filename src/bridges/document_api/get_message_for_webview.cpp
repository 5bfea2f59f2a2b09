#include "bridges/document_api/get_message_for_webview.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/post.hpp>

#include <asio/use_awaitable.hpp>
#include "bridges/document_api/json_text.h"
#include "support/metric_prefix.h"

namespace pellory_host::document_api::get_message_for_webview {

// Waits for the next text or the token's cancellation, whichever comes first. The slot is
// connected and emitted under the token's lock, so a cancellation is never missed.
class TokenWait {
public:
    static asio::awaitable<std::optional<std::string>> recv(support::channel::Receiver<std::string>& receiver,
                                                            CancellationToken& token) {
        auto result = co_await asio::async_initiate<const asio::use_awaitable_t<>, void(std::optional<std::string>)>(
            [&](auto handler) {
                std::lock_guard lock(token.mutex_);
                if (token.cancelled_) {
                    auto executor = asio::get_associated_executor(handler);
                    asio::post(executor, [h = std::move(handler)]() mutable { h(std::nullopt); });
                    return;
                }
                receiver.async_recv(asio::bind_cancellation_slot(token.signal_.slot(), std::move(handler)));
            },
            asio::use_awaitable);
        std::lock_guard lock(token.mutex_);
        token.signal_.slot().clear();
        co_return result;
    }
};

namespace {

constexpr std::string_view kTarget = "pellory_host::document_api::get_message_for_webview";

void send_doc_server_connect_increment(const telemetry::Monitoring& monitoring, const std::string& tag) {
    auto sink = monitoring.sink();
    sink->increment_counter(std::string(support::kMetricPrefix) + std::string(kWorkerCounter), 1.0, {{"value", tag}});
}

}  // namespace

void CancellationToken::cancel() {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    signal_.emit(asio::cancellation_type::terminal);
}

bool CancellationToken::is_cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::string DocumentServerConnectionState::debug_text_of(const std::optional<std::string>& shared_worker_id) {
    std::string worker = "None";
    if (shared_worker_id) worker = "Some(" + json_text::to_text(*shared_worker_id) + ")";
    return "DocumentServerConnectionState { shared_worker_id: " + worker + " }";
}

std::optional<Result> answer_at_once(ManagedConnectionState& connection_state, ManagedServerState& server_state,
                                     const std::string& worker_id) {
    if (!connection_state.mutex.try_lock()) return std::nullopt;
    async_mutex::AsyncMutex::Guard connection_guard(&connection_state.mutex);
    auto& state = connection_state.value;
    if (state.shared_worker_id != worker_id) return std::nullopt;  // registering logs and counts
    // Taken: no call waits for a text, so none is pending, and none logs or counts anything.
    if (!server_state.mutex.try_lock()) return std::nullopt;
    async_mutex::AsyncMutex::Guard server_guard(&server_state.mutex);
    auto& server = server_state.value;
    std::optional<std::string> text = std::move(server.held_back);
    server.held_back.reset();
    if (!text) {
        text = server.incoming_messages.try_recv();
        if (text && server.backlog) server.backlog->taken();
    }
    if (!text) return std::nullopt;
    // A call that has registered but not yet reached the server state is replaced by this one.
    state.cancellation_token->cancel();
    state.cancellation_token = std::make_shared<CancellationToken>();
    return Result(std::move(*text));
}

asio::awaitable<Result> get_message_for_webview(ManagedConnectionState& connection_state,
                                                ManagedServerState& server_state, std::string worker_id,
                                                const telemetry::Monitoring& monitoring,
                                                std::shared_ptr<const support::log::SpanData> span,
                                                std::atomic<unsigned>* starting) {
    auto log = [&](support::log::Level level, std::string message) {
        std::optional<support::log::Span::Enter> entered;
        if (span) entered.emplace(span);
        support::log::write(level, kTarget, std::move(message));
    };
    using support::log::Level;

    std::shared_ptr<CancellationToken> token;
    {
        auto connection_guard = co_await connection_state.mutex.lock();
        if (starting) --*starting;
        auto& state = connection_state.value;
        bool pending = !server_state.mutex.try_lock();
        if (!pending) server_state.mutex.unlock();

        state.cancellation_token->cancel();
        state.cancellation_token = std::make_shared<CancellationToken>();
        token = state.cancellation_token;

        if (!state.shared_worker_id) {
            log(Level::Info, "Registering a new worker.");
            state.shared_worker_id = worker_id;
            send_doc_server_connect_increment(monitoring, "register_new_worker");
        } else if (*state.shared_worker_id != worker_id) {
            log(Level::Info, "Dropping all TCP connections and draining messages.");
            state.shared_worker_id = worker_id;
            auto server_guard = co_await server_state.mutex.lock();
            auto& server = server_state.value;
            if (server.drop_all_tcp.send(document_server::DropAllSignal{}).failed())
                log(Level::Error, "failed to send drop_all_tcp signal");
            server.held_back.reset();
            while (server.incoming_messages.try_recv())
                if (server.backlog) server.backlog->taken();
            send_doc_server_connect_increment(monitoring, "replace_with_different_worker");
        } else if (pending) {
            log(Level::Info, "Cancelling the pending request");
            send_doc_server_connect_increment(monitoring, "replace_with_same_worker");
        }
    }

    auto server_guard = co_await server_state.mutex.lock();
    auto& server = server_state.value;
    if (token->is_cancelled()) co_return support::unexpected(std::string(kCancelledError));
    if (server.held_back) {
        std::string text = std::move(*server.held_back);
        server.held_back.reset();
        co_return text;
    }
    auto text = co_await TokenWait::recv(server.incoming_messages, *token);
    if (text && server.backlog) server.backlog->taken();
    if (token->is_cancelled()) {
        // A newer call owns the page's attention now: a text that came at the same moment
        // is kept for it instead of being answered to a call nobody waits for.
        if (text) server.held_back = std::move(*text);
        co_return support::unexpected(std::string(kCancelledError));
    }
    if (!text) co_return support::unexpected(std::string(kClosedError));
    co_return std::move(*text);
}

}  // namespace pellory_host::document_api::get_message_for_webview
