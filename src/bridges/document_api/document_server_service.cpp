#include "bridges/document_api/document_server_service.h"

#include "support/log.h"
#include "support/spawn_task.h"

namespace pellory_host::document_api {
namespace {

constexpr std::string_view kLongPollTarget = "pellory_host::document_api::get_message_for_webview";

}  // namespace

DocumentServerService::DocumentServerService(telemetry::Monitoring monitoring)
    : calls_(asio::make_strand(thread_.executor())), monitoring_(std::move(monitoring)) {}

DocumentServerService::~DocumentServerService() {
    // A connection thread may be in the middle of a connection whose end wakes the router on the
    // server's thread: it finishes first, and nothing runs on it afterwards.
    if (connection_threads_) connection_threads_->stop();
    thread_.stop();
}

std::shared_ptr<DocumentServerService> DocumentServerService::start(PageLink page,
                                                                    document_server::DocumentServer config,
                                                                    stdio_api::ParentNonceReceiver parent_nonce,
                                                                    document_server::Services services) {
    auto service = std::make_shared<DocumentServerService>(services.monitoring);
    auto [socket_tx, socket_rx] = support::channel::unbounded<std::string>();
    auto [client_tx, client_rx] = support::channel::unbounded<std::string>();
    auto [drop_tx, drop_rx] = support::channel::unbounded<document_server::DropAllSignal>();
    service->page_listener_.emplace(
        webview_listener::WebviewListener::create(std::move(page.app), std::move(page.event), std::move(socket_tx)));
    service->server_.value.incoming_messages = std::move(client_rx);
    service->server_.value.drop_all_tcp = std::move(drop_tx);
    auto backlog = std::make_shared<backlog::Backlog>();
    service->server_.value.backlog = backlog;
    service->connection_threads_ = std::make_shared<connection_threads::ConnectionThreads>(
        service->thread_.executor(), connection_threads::ConnectionThreads::default_extra());
    services.connection_threads = service->connection_threads_;
    document_server::start(service->thread_.executor(), config,
                           document_server::Links{std::move(parent_nonce), std::move(socket_rx), std::move(client_tx),
                                                  std::move(drop_rx), std::move(backlog)},
                           std::move(services));
    return service;
}

void DocumentServerService::get_message_for_webview(std::string worker_id, Answer answer) {
    // A text that is there already goes back at once from the calling thread (the page's reader),
    // unless an earlier call is still on its way to the server's thread.
    if (starting_.load() == 0) {
        if (auto result = get_message_for_webview::answer_at_once(connection_, server_, worker_id)) {
            // The worker was the registered one throughout.
            support::log::Span span(kLongPollTarget, "get_message_for_webview",
                                    {{"doc_server_connection_state",
                                      get_message_for_webview::DocumentServerConnectionState::debug_text_of(worker_id)},
                                     {"worker_id", worker_id}});
            answer(std::move(*result));
            return;
        }
    }
    ++starting_;
    support::spawn_task(calls_, "get_message_for_webview",
                        answer_later(shared_from_this(), std::move(worker_id), std::move(answer)));
}

asio::awaitable<void> DocumentServerService::answer_later(std::shared_ptr<DocumentServerService> self,
                                                          std::string worker_id, Answer answer) {
    // Shown without waiting for the lock, so that calls keep their order on it.
    std::string connection_text = "<locked>";
    if (self->connection_.mutex.try_lock()) {
        connection_text = self->connection_.value.debug_text();
        self->connection_.mutex.unlock();
    }
    // The span moves with the call across threads: keep its data, enter it where it logs.
    std::shared_ptr<const support::log::SpanData> span;
    {
        support::log::Span opened(kLongPollTarget, "get_message_for_webview",
                                  {{"doc_server_connection_state", connection_text}, {"worker_id", worker_id}});
        span = opened.data();
    }
    answer(co_await get_message_for_webview::get_message_for_webview(
        self->connection_, self->server_, std::move(worker_id), self->monitoring_, span, &self->starting_));
}

}  // namespace pellory_host::document_api
