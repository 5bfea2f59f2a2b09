#pragma once
// The document server's routes: one per connection, each a route id and a queue of orders
// for that connection's task, plus the queues on which connection tasks talk back, and the
// map of which connection owns which request and which document. Only the listener's task
// uses the router; connection tasks reach it through their ChildRoute.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "bridges/document_api/backlog.h"
#include "bridges/document_api/connection_map.h"
#include "bridges/document_api/outbox.h"
#include "bridges/document_api/rpc_message.h"
#include "bridges/document_api/telemetry.h"
#include "support/channels.h"
#include "support/expected.h"

namespace pellory_host::document_api::router {

namespace channel = support::channel;

struct SendAction {
    std::string text;
};
struct CloseAction {
    // Its client has finished sending and every request of its own has its answer.
    bool answered = false;
};
using SocketAction = std::variant<SendAction, CloseAction>;

// (message text, route id) from a connection task to the listener.
using ChildMessage = std::pair<std::string, std::string>;
// The text of a ChildMessage saying that the client has ended its sending side: never a frame's,
// since a frame's text is valid UTF-8 and this is not.
inline const std::string kFinishedSending = "\xFF";

// One connection's end of its route. Releasing it reports the route closed and discards
// every order still queued for the connection.
class ChildRoute {
public:
    ChildRoute(std::string id, channel::Receiver<SocketAction> messages_for_client,
               channel::Sender<ChildMessage> children_sender, channel::Sender<std::string> closed_sender,
               std::shared_ptr<outbox::Outbox> outbox = nullptr);
    ~ChildRoute();
    ChildRoute(const ChildRoute&) = delete;
    ChildRoute& operator=(const ChildRoute&) = delete;

    const std::string& id() const { return id_; }
    channel::Receiver<SocketAction>& messages_for_client() { return messages_for_client_; }
    // What waits for this connection's client; the connection gives back each text it wrote.
    // Null for a route made without one.
    outbox::Outbox* outbox() const { return outbox_.get(); }
    // Passes a client's frame to the listener; false when the listener is gone.
    bool send_to_listener(std::string text) const;
    // Tells the listener, after the client's last frame, that the client has ended its sending
    // side: it still gets its answers, but the page's requests no longer go to it.
    void finished_sending() const;

private:
    std::string id_;
    channel::Receiver<SocketAction> messages_for_client_;
    channel::Sender<ChildMessage> children_sender_;
    channel::Sender<std::string> closed_sender_;
    std::shared_ptr<outbox::Outbox> outbox_;
};

using connection_map::ConnectionMap;

class ConnectionRouter {
public:
    // What may wait for the clients, per connection and over all of them, before a connection
    // whose client does not read is cut.
    // What the notes of which connection owns which request and document may hold is bounded
    // the same two ways.
    explicit ConnectionRouter(std::unique_ptr<telemetry::CounterSink> monitoring,
                              size_t unsent_per_connection = outbox::kMaxPerConnection,
                              size_t unsent_cost_total = outbox::kMaxTotal,
                              size_t notes_per_connection = connection_map::kMaxPerConnection,
                              size_t notes_total = connection_map::kMaxTotal);

    std::unique_ptr<ChildRoute> create_route();
    // Forgets every route whose closing has been reported so far.
    void cleanup();
    // Waits until a route's closing is reported and forgets it with every other reported by then,
    // so that connections that came and went hold nothing after them while no message flows;
    // false when no route can report any more.
    asio::awaitable<bool> forget_next_closed();
    // How long until what forgotten routes held may go back to the system, when some waits for
    // that; a `cleanup` after that long gives it back.
    std::optional<std::chrono::steady_clock::duration> give_back_due_in() const;
    // Waits until what forgotten routes, their notes and the texts of clients that have gone held
    // adds up to enough to hand back to the system, and hands it back as soon as the rate allows,
    // whichever call let it go; false when the wait was cancelled.
    asio::awaitable<bool> give_back_when_owed();

    // Page to client: chooses the connection and hands it the text unchanged.
    void send_to_client(std::string text);
    // Client to page: notes who sent the text and puts it on the client-text queue.
    void recv_from_child(ChildMessage message, const channel::Sender<std::string>& client_texts);
    // The route's client has ended its sending side: no request of the page is routed to it
    // any more, by document or as any connection; answers to its own requests still are, and
    // its connection is closed once none is awaited.
    void finished_sending(const std::string& route_id);
    // Closes every connection.
    void drop_all_connections();
    // Texts passed on or dropped are reported to it, in the order of the page's queue; what the
    // page takes of clients that have gone counts toward what goes back to the system.
    void set_backlog(std::shared_ptr<backlog::Backlog> backlog);

    channel::Receiver<ChildMessage>& children_receiver() { return children_receiver_; }
    const ConnectionMap& connection_map() const { return connection_map_; }
    size_t route_count() const { return routes_.size(); }
    // What the texts handed to connections that their clients have not taken yet cost.
    size_t unsent_cost() const { return *unsent_cost_; }

    // Tests start the counter near its end to see it wrap.
    void set_route_counter_for_testing(uint32_t value) { route_counter_ = value; }

private:
    // Notes who sent a client's text, recording what could not be noted. False when the text must
    // not reach the page: a request whose id another live connection still awaits an answer for,
    // which is answered here with a failure.
    bool note_message(const std::string& text, const std::string& route_id);
    std::optional<std::string> route_for_message(const rpc_message::RPCMessage& message);

    struct Route {
        channel::Sender<SocketAction> sender;
        std::shared_ptr<outbox::Outbox> outbox;
        bool finished_sending = false;  // its client has ended its sending side
    };
    using Routes = std::map<std::string, Route>;
    // Queues a text for the route's client, counted in its outbox. A connection whose client has
    // left too much unread is cut instead (and so may others, to keep the total); false when the
    // text was not queued.
    bool deliver(Routes::iterator route, std::string text);
    // Closes the route's connection at once and forgets it, its queue and its entries.
    void cut(Routes::iterator route);
    // A client that has finished sending is closed once nothing it asked awaits an answer, after
    // what was already handed to its connection.
    void close_when_answered(Routes::iterator route);
    // Forgets a route and its entries, counting what they held toward what goes back to the
    // system.
    void forget(const std::string& route_id);
    // Counts what was let go toward what goes back to the system; once that adds up, the wait in
    // give_back_when_owed ends.
    void let_go(size_t bytes);

    std::unique_ptr<telemetry::CounterSink> monitoring_;
    Routes routes_;
    ConnectionMap connection_map_;
    channel::Receiver<ChildMessage> children_receiver_;
    channel::Sender<ChildMessage> children_sender_;
    channel::Receiver<std::string> closed_receiver_;
    channel::Sender<std::string> closed_sender_;
    uint32_t route_counter_ = 0;
    size_t let_go_since_give_back_ = 0;  // what forgotten routes and their notes held
    // Told each time what was let go here comes to enough to give back (0), and of what was let go
    // elsewhere (its size).
    channel::Receiver<size_t> owed_receiver_;
    channel::Sender<size_t> owed_sender_;
    std::chrono::steady_clock::time_point last_give_back_;
    std::shared_ptr<backlog::Backlog> backlog_;
    size_t unsent_per_connection_;
    size_t unsent_cost_cap_;
    std::shared_ptr<std::atomic<size_t>> unsent_cost_ = std::make_shared<std::atomic<size_t>>(0);
};

inline constexpr std::string_view kUnableToRoute = "host_connection_unable_to_route";

}  // namespace pellory_host::document_api::router
