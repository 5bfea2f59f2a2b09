#include "bridges/document_api/router.h"

#include <algorithm>
#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>

#include "support/give_back_memory.h"
#include "support/log.h"
#include "support/metric_prefix.h"
#include "support/queued_cost.h"
#include "support/utf8.h"

namespace pellory_host::document_api::router {
namespace {

constexpr std::string_view kServerTarget = "pellory_host::document_api::document_server";
constexpr std::string_view kRouterTarget = "pellory_host::document_api::router";
// About what a route holds (its queue, its entry, its outbox), and how much let go makes it worth
// handing the allocator's free pages back.
constexpr size_t kRouteCost = 1024;
constexpr size_t kGiveBackAfter = 1024 * kRouteCost;
constexpr auto kGiveBackInterval = std::chrono::seconds(1);

// The documentID of a request whose data is an object holding it as a string.
const std::string* document_id(const rpc_message::RPCMessage& message) {
    const auto* request = std::get_if<rpc_message::Request>(&message.data);
    if (!request || !request->data || !request->data->is_object()) return nullptr;
    auto it = request->data->find("documentID");
    if (it == request->data->end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

// The failure response to a request that the host answers itself, with the reason in its data;
// `id` and `action` are JSON texts, as written.
std::string failure_answer(const std::string& id, const std::string& action, const std::string& reason) {
    std::string out = "{\"id\":" + id + ",\"action\":" + action;
    out += ",\"type\":\"response\",\"data\":{\"status\":\"failure\",\"data\":";
    json_text::write_string(out, reason);
    out += "}}";
    return out;
}

// The failure response to a request whose id is already taken, named in its data. The id and
// the action may hold surrogate code units as the page reads them; they are written escaped.
std::string duplicate_id_failure(const rpc_message::RPCMessage& message) {
    std::string id;
    json_text::write_page_string(id, message.id);
    std::string action;
    json_text::write_page_string(action, message.action);
    return failure_answer(id, action,
                          "request id `" + support::utf8::well_formed(message.id) +
                              "` is already awaiting an answer for another connection");
}

void log_note_failure(std::string err) {
    support::log::error(kRouterTarget, "Failed to note a webview message", {{"err", std::move(err)}});
}

void log_send_failure(std::string err) { support::log::error(kServerTarget, "Failed to send message", {{"err", err}}); }

}  // namespace

ChildRoute::ChildRoute(std::string id, channel::Receiver<SocketAction> messages_for_client,
                       channel::Sender<ChildMessage> children_sender, channel::Sender<std::string> closed_sender,
                       std::shared_ptr<outbox::Outbox> outbox)
    : id_(std::move(id)),
      messages_for_client_(std::move(messages_for_client)),
      children_sender_(std::move(children_sender)),
      closed_sender_(std::move(closed_sender)),
      outbox_(std::move(outbox)) {}

ChildRoute::~ChildRoute() {
    (void)closed_sender_.send(id_);  // dropped silently when the router is gone
    messages_for_client_.close();
    if (outbox_) outbox_->close();  // after the queue: nothing more is counted in once it is gone
}

bool ChildRoute::send_to_listener(std::string text) const {
    return children_sender_.send(ChildMessage{std::move(text), id_}).sent();
}

void ChildRoute::finished_sending() const { (void)children_sender_.send(ChildMessage{kFinishedSending, id_}); }

ConnectionRouter::ConnectionRouter(std::unique_ptr<telemetry::CounterSink> monitoring, size_t unsent_per_connection,
                                   size_t unsent_cost_total, size_t notes_per_connection, size_t notes_total)
    : monitoring_(std::move(monitoring)),
      connection_map_(notes_per_connection, notes_total),
      unsent_per_connection_(unsent_per_connection),
      unsent_cost_cap_(unsent_cost_total) {
    auto [children_tx, children_rx] = channel::unbounded<ChildMessage>();
    children_sender_ = std::move(children_tx);
    children_receiver_ = std::move(children_rx);
    auto [closed_tx, closed_rx] = channel::unbounded<std::string>();
    closed_sender_ = std::move(closed_tx);
    closed_receiver_ = std::move(closed_rx);
    auto [owed_tx, owed_rx] = channel::unbounded<size_t>();
    owed_sender_ = std::move(owed_tx);
    owed_receiver_ = std::move(owed_rx);
}

std::unique_ptr<ChildRoute> ConnectionRouter::create_route() {
    auto [tx, rx] = channel::unbounded<SocketAction>();
    // The counter only grows; after it wraps, an id that a live route still holds is skipped.
    std::string id;
    do {
        ++route_counter_;
        id = "conn" + std::to_string(route_counter_);
    } while (routes_.count(id) != 0);
    auto unsent = std::make_shared<outbox::Outbox>(unsent_cost_);
    routes_.emplace(id, Route{std::move(tx), unsent});
    return std::make_unique<ChildRoute>(id, std::move(rx), children_sender_, closed_sender_, std::move(unsent));
}

void ConnectionRouter::cleanup() {
    while (auto id = closed_receiver_.try_recv()) forget(*id);
    // What forgotten connections held goes back to the system once it adds up, whether they went
    // at once or one by one, with many notes or few; at most once a second, since handing pages
    // back walks the whole heap on the thread that relays the messages.
    const auto now = std::chrono::steady_clock::now();
    if (let_go_since_give_back_ >= kGiveBackAfter && now - last_give_back_ >= kGiveBackInterval) {
        let_go_since_give_back_ = 0;
        last_give_back_ = now;
        support::give_back_memory();
    }
}

std::optional<std::chrono::steady_clock::duration> ConnectionRouter::give_back_due_in() const {
    if (let_go_since_give_back_ < kGiveBackAfter) return std::nullopt;
    const auto since = std::chrono::steady_clock::now() - last_give_back_;
    return since >= kGiveBackInterval ? std::chrono::steady_clock::duration::zero() : kGiveBackInterval - since;
}

asio::awaitable<bool> ConnectionRouter::give_back_when_owed() {
    while (!give_back_due_in()) {
        auto let_go_elsewhere = co_await owed_receiver_.recv();
        if (!let_go_elsewhere) co_return false;
        let_go_since_give_back_ += *let_go_elsewhere;
    }
    // Memory let go while the rate held a give-back off (by a `cleanup` before routing a message,
    // say) waits here for its turn rather than for the next route to close.
    while (auto due = give_back_due_in()) {
        asio::steady_timer timer(co_await asio::this_coro::executor, *due);
        auto [ec] = co_await timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        if (ec) co_return false;
        cleanup();
    }
    co_return true;
}

void ConnectionRouter::let_go(size_t bytes) {
    const bool owed = let_go_since_give_back_ >= kGiveBackAfter;
    let_go_since_give_back_ += bytes;
    if (!owed && let_go_since_give_back_ >= kGiveBackAfter) (void)owed_sender_.send(0);
}

void ConnectionRouter::set_backlog(std::shared_ptr<backlog::Backlog> backlog) {
    backlog_ = std::move(backlog);
    if (backlog_) backlog_->on_let_go([owed = owed_sender_](size_t bytes) { (void)owed.send(bytes); });
}

void ConnectionRouter::forget(const std::string& route_id) {
    const size_t notes = connection_map_.cost();
    const bool route = routes_.erase(route_id) != 0;
    connection_map_.remove_connection(route_id);
    let_go((route ? kRouteCost : 0) + notes - connection_map_.cost());
}

asio::awaitable<bool> ConnectionRouter::forget_next_closed() {
    auto id = co_await closed_receiver_.recv();
    if (!id) co_return false;
    forget(*id);
    cleanup();
    co_return true;
}

bool ConnectionRouter::note_message(const std::string& text, const std::string& route_id) {
    auto message = rpc_message::read_message(text, rpc_message::Keep::routing);
    if (!message) {
        log_note_failure(std::move(message).error());
        // The page reads more than this reader does (an unpaired surrogate escape, a repeated
        // member, deep nesting, a number past the floating-point range) and answers such a text;
        // noted as the page reads it, the answer finds its way back.
        message = rpc_message::read_message(text, rpc_message::Keep::routing, rpc_message::Reading::as_page);
        if (!message) return true;
    }
    auto route = routes_.find(route_id);
    if (route == routes_.end()) return true;
    connection_map_.connections.insert(route_id);
    if (!message->is_request()) return true;
    std::optional<std::string> over_bound;
    switch (connection_map_.note_request(message->id, route_id)) {
        case ConnectionMap::Noted::held_by_another:
            // The page's answer could only reach one of the two; the first keeps its routing.
            (void)deliver(route, duplicate_id_failure(*message));
            log_note_failure("Request id already in use by another connection");
            return false;
        case ConnectionMap::Noted::over_bound:
            over_bound = connection_map_.over_bound_reason(message->id, route_id);
            break;
        default:
            break;
    }
    // A destroy is done even by a client whose notes are full: it is how it makes room.
    if (const std::string* document = document_id(*message)) {
        if (message->action == "documentDidDestroy") {
            connection_map_.forget_document(*document);
        } else if (connection_map_.note_document(*document, route_id) == ConnectionMap::Noted::over_bound &&
                   !over_bound) {
            over_bound = connection_map_.over_bound_reason(*document, route_id);
        }
    }
    if (over_bound) log_note_failure(std::move(*over_bound));
    return true;
}

std::optional<std::string> ConnectionRouter::route_for_message(const rpc_message::RPCMessage& message) {
    if (message.is_response()) {
        // A response belongs to the connection that asked; when that one is gone the answer
        // must not reach anybody else.
        return connection_map_.take_request(message.id);
    }
    if (const std::string* document = document_id(message)) {
        auto it = connection_map_.documents.find(*document);
        if (it != connection_map_.documents.end()) return it->second;
    }
    if (connection_map_.connections.empty()) return std::nullopt;
    return *connection_map_.connections.begin();
}

void ConnectionRouter::send_to_client(std::string text) {
    cleanup();
    // Read as the page wrote it, so that an answer to a text noted as the page read it is found.
    auto message = rpc_message::read_message(text, rpc_message::Keep::routing, rpc_message::Reading::as_page);
    if (!message) {
        monitoring_->increment_counter(std::string(support::kMetricPrefix) + std::string(kUnableToRoute), 1.0,
                                       {{"action", "unknown"}});
        // The page's text may hold anything; only its size is logged.
        log_send_failure("Unable to parse message: " + std::to_string(text.size()) + " bytes");
        return;
    }
    auto route = route_for_message(*message);
    if (!route) {
        monitoring_->increment_counter(std::string(support::kMetricPrefix) + std::string(kUnableToRoute), 1.0,
                                       {{"action", message->action}});
        log_send_failure("Connection not found");
        return;
    }
    auto it = routes_.find(*route);
    if (it == routes_.end()) {
        log_send_failure("channel closed: the connection " + *route + " has ended");
        return;
    }
    if (deliver(it, std::move(text)) && message->is_response()) close_when_answered(it);
}

void ConnectionRouter::close_when_answered(Routes::iterator route) {
    if (!route->second.finished_sending || connection_map_.awaits_answer(route->first)) return;
    (void)route->second.sender.send(CloseAction{.answered = true});  // a connection already gone needs no order
}

bool ConnectionRouter::deliver(Routes::iterator route, std::string text) {
    const std::string id = route->first;
    outbox::Outbox& unsent = *route->second.outbox;
    if (route->second.sender.is_closed()) {
        log_send_failure("channel closed: the connection " + id + " has ended");
        return false;
    }
    const size_t cost = support::queued_cost(text);  // what it costs while it waits, not only its bytes
    // Over the total, the connections whose clients have left the most unread make room.
    while (cost > unsent_cost_cap_ - std::min(unsent_cost_cap_, unsent_cost_->load()) && unsent_cost_->load() > 0) {
        auto heaviest = std::max_element(routes_.begin(), routes_.end(), [](const auto& a, const auto& b) {
            return a.second.outbox->cost() < b.second.outbox->cost();
        });
        if (heaviest->second.outbox->cost() == 0) break;
        const bool own = heaviest == route;
        cut(heaviest);
        if (own) {
            log_send_failure("the client of " + id + " did not read what was sent to it; its connection is closed");
            return false;
        }
    }
    if (!unsent.add(cost, unsent_per_connection_)) {
        cut(route);
        log_send_failure("the client of " + id + " did not read what was sent to it; its connection is closed");
        return false;
    }
    if (route->second.sender.send(SendAction{std::move(text)}).failed()) {
        unsent.taken(cost);
        log_send_failure("channel closed: the connection " + id + " has ended");
        return false;
    }
    return true;
}

void ConnectionRouter::cut(Routes::iterator route) {
    support::log::error(kServerTarget, "Closing a connection whose client does not read what is sent to it.",
                        {{"conn_id", route->first}, {"unread_cost", route->second.outbox->cost()}});
    route->second.outbox->cut();
    const std::string id = route->first;
    forget(id);
}

void ConnectionRouter::recv_from_child(ChildMessage message, const channel::Sender<std::string>& client_texts) {
    cleanup();
    auto& [text, route_id] = message;
    if (!note_message(text, route_id)) {
        if (backlog_) backlog_->dropped(route_id, text.size());
        return;
    }
    const size_t size = text.size();
    // Noted before the send: the page may take the text at once.
    if (backlog_) backlog_->forwarded(route_id, size);
    if (client_texts.send(std::move(text)).failed()) {
        if (backlog_) backlog_->taken();  // nobody takes texts any more
        support::log::error(kServerTarget, "Failed to emit an incoming message to the main thread",
                            {{"err", "channel closed"}});
    }
}

void ConnectionRouter::finished_sending(const std::string& route_id) {
    const size_t notes = connection_map_.cost();
    connection_map_.forget_documents_of(route_id);
    let_go(notes - connection_map_.cost());
    // Every text it sent has been noted by now: it came on this queue ahead of the mark.
    if (auto route = routes_.find(route_id); route != routes_.end()) {
        route->second.finished_sending = true;
        close_when_answered(route);
    }
}

void ConnectionRouter::drop_all_connections() {
    support::log::info(kRouterTarget, "Closing TCP connections.", {{"connections.count", routes_.size()}});
    while (!routes_.empty()) {
        const std::string id = routes_.begin()->first;
        (void)routes_.begin()->second.sender.send(CloseAction{});  // a connection already gone needs no order
        forget(id);
    }
}

}  // namespace pellory_host::document_api::router
