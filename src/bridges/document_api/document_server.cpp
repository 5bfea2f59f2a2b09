/*
 * Runs the local listener: it binds a loopback port, exchanges nonces over the record output and a
 * channel, prepares the chosen transport and then accepts clients. A plain socket becomes a
 * connection at once, while a TLS socket first goes through a handshake task of its own, whose
 * result comes back over a channel. Several loops run side by side on the listener's strand and
 * share one Listener without a lock. The accept loop decides which errors to retry, and its return
 * ends the listener.
 */
#include "bridges/document_api/document_server.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "bridges/document_api/connection.h"
#include "bridges/document_api/descriptors.h"
#include "bridges/document_api/handshake_slots.h"
#include "bridges/document_api/nonce.h"
#include "bridges/document_api/plain_stream.h"
#include "bridges/document_api/portable_tls.h"
#include "bridges/document_api/router.h"
#include "bridges/document_api/system_tls.h"
#include "support/log.h"
#include "support/runtime.h"
#include "support/spawn_task.h"

namespace pellory_host::document_api::document_server {
namespace {

using namespace asio::experimental::awaitable_operators;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTarget = "pellory_host::document_api::document_server";
// The wait when memory is short or no waiting connection can be closed. Without it the loop would
// spin, as the pending client makes the next accept fail at once.
constexpr auto kAcceptBackOff = std::chrono::milliseconds(50);
// While a connection closed to free a descriptor has not yet given it back: how often the
// listener tries again. No other connection is closed meanwhile, however long that takes.
constexpr auto kDescriptorOnItsWay = std::chrono::milliseconds(2);

// Has no state. As the variant's first alternative it is also what a Listener holds until its
// transport has been prepared.
struct PlainAcceptor {};
using Acceptor = std::variant<PlainAcceptor, system_tls::Acceptor, portable_tls::Prepared>;

// What a finished handshake passes back to the listener. The deadline is the one set at accept, so
// time spent in the handshake is not given back.
struct HandshakeResult {
    std::unique_ptr<byte_stream::ByteStream> stream;
    Clock::time_point deadline;
    std::shared_ptr<handshake_slots::Slot> slot;
    std::shared_ptr<connection_threads::Seat> seat;
};

// Lives in run_listener's coroutine frame, and the loops refer to it there. Handshake tasks are
// spawned separately and may outlast it, so they get copies or moved values and no reference to
// it.
struct Listener {
    Listener(DocumentServer c, Links l, Services s, asio::any_io_executor base, const asio::any_io_executor& strand)
        : config(c), links(std::move(l)), services(std::move(s)), base_executor(std::move(base)), socket(strand) {
        auto [tx, rx] = channel::unbounded<HandshakeResult>();
        handshake_sender = std::move(tx);
        handshake_receiver = std::move(rx);
    }

    DocumentServer config;
    Links links;
    Services services;
    asio::any_io_executor base_executor;
    tcp::acceptor socket;
    std::string server_nonce;
    std::string parent_nonce;
    Acceptor acceptor;
    std::string label = "TCP";
    // Empty until the nonces and the transport are ready. start_connection() dereferences it
    // unchecked, which holds because only the loops started afterwards lead there.
    std::optional<router::ConnectionRouter> router;
    channel::Sender<HandshakeResult> handshake_sender;
    channel::Receiver<HandshakeResult> handshake_receiver;
    // This initializer reads config, so config must stay declared above it.
    std::shared_ptr<handshake_slots::HandshakeSlots> handshake_slots =
        handshake_slots::HandshakeSlots::create(handshake_slots::kMaxWaiting, config.handshake_grace);
};

using support::cancelled;

void start_connection(Listener& l, std::unique_ptr<byte_stream::ByteStream> stream, Clock::time_point deadline,
                      std::shared_ptr<handshake_slots::Slot> slot, std::shared_ptr<connection_threads::Seat> seat) {
    // Taken before the call below, whose arguments may be evaluated in any order and include the
    // move of the stream.
    auto executor = stream->socket().get_executor();
    connection::start_connection(
        executor, connection::Connection{std::move(stream), l.router->create_route(), l.server_nonce, l.parent_nonce,
                                         l.label, deadline, l.links.backlog, std::move(slot), std::move(seat),
                                         l.config.body_stall_timeout});
}

// Moves an accepted socket to the connection thread that serves the fewest connections. A socket
// that cannot be moved stays where it was accepted, without a seat.
tcp::socket place(Listener& l, tcp::socket socket, std::shared_ptr<connection_threads::Seat>& seat) {
    if (!l.services.connection_threads) return socket;
    // This already counts the new connection on the chosen thread. If the move fails, the local
    // place is destroyed and the count drops again.
    auto place = l.services.connection_threads->take();
    if (place.executor == socket.get_executor()) {
        seat = std::move(place.seat);
        return socket;
    }
    // The listener is bound to an IPv4 loopback address.
    tcp::socket placed(place.executor);
    // An asio socket is bound to its execution context, so only the bare descriptor can change
    // threads: one socket releases it and another, made on the new executor, takes it over.
    std::error_code ec;
    auto handle = socket.release(ec);
    if (!ec) placed.assign(tcp::v4(), handle, ec);
    if (ec) {
        support::log::error(kTarget, "An accepted connection could not be moved to a connection thread",
                            {{"err", ec.message()}});
        std::error_code ignored;
        if (!socket.is_open()) socket.assign(tcp::v4(), handle, ignored);  // released, then not taken
        return socket;
    }
    seat = std::move(place.seat);
    return placed;
}

// Races the TLS accept against the deadline; whichever finishes first cancels the other. On any
// failure the task just returns, and its socket, slot and seat are released with it. Only an
// established stream reaches the listener.
template <class Accept>
asio::awaitable<void> handshake_task(Accept accept, std::string failure_text, channel::Sender<HandshakeResult> results,
                                     Clock::time_point deadline, std::shared_ptr<handshake_slots::Slot> slot,
                                     std::shared_ptr<connection_threads::Seat> seat) {
    auto executor = co_await asio::this_coro::executor;
    // Shared with the slot's callback, which may still be called after this coroutine has ended.
    auto timer = std::make_shared<asio::steady_timer>(executor, deadline);
    auto crowded_out = std::make_shared<bool>(false);
    // Closing the slot ends the wait early, as the time limit would (on this strand).
    slot->on_close([executor, timer, crowded_out] {
        // The slot is closed from the listener's strand, while the timer and the flag belong to
        // this one and are not guarded, so the change is posted here.
        asio::post(executor, [timer, crowded_out] {
            *crowded_out = true;
            timer->expires_at(Clock::time_point());  // past: also when the wait has not begun yet
        });
    });
    auto outcome = co_await (accept() || timer->async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
    // Index 1 is the timer, reached by the time limit or by crowding out; the flag tells the two
    // apart in the log.
    if (outcome.index() == 1) {
        support::log::error(kTarget, failure_text,
                            {{"err", *crowded_out ? "closed to make room: too many connections waiting in the handshake"
                                                  : "TLS handshake did not complete within the time limit"}});
        co_return;
    }
    auto& established = std::get<0>(outcome);
    if (!established) {
        support::log::error(kTarget, failure_text, {{"err", established.error()}});
        co_return;
    }
    slot->progressed();  // the client has its first frame's time to send it
    // Fails only when the listener has ended.
    (void)results.send(HandshakeResult{std::move(*established), deadline, std::move(slot), std::move(seat)});
}

// Takes a new socket from accept to either a running connection or a spawned handshake. Failures
// to set an option are logged and the client is still served. The socket is placed on its thread
// first, since the strand and the stream are built on its executor.
void handle_new_connection(Listener& l, tcp::socket accepted) {
    std::error_code ec = descriptors::keep_from_children(accepted.native_handle());
    if (ec)
        support::log::error(kTarget, "The incoming connection could not be kept from child processes",
                            {{"err", ec.message()}});
    std::shared_ptr<connection_threads::Seat> seat;
    tcp::socket socket = place(l, std::move(accepted), seat);
    // Frames leave in one write each; without the option, small frames wait for delayed ACKs.
    socket.set_option(tcp::no_delay(true), ec);
    if (ec)
        support::log::error(kTarget, "TCP_NODELAY could not be set on the incoming connection",
                            {{"err", ec.message()}});
    // One limit covers both the handshake and the first frame: with a timeout of 10 seconds, a
    // handshake of 4 leaves 6 for the frame.
    auto deadline = Clock::now() + l.config.first_frame_timeout;
    // The slot goes with the socket's end, so a descriptor closed and reused meanwhile can only
    // make a crowding spare, or close, a connection that is ending anyway.
    auto slot = l.handshake_slots->take([fd = socket.native_handle()] { return descriptors::has_unread_bytes(fd); });
    // Serializes a TLS handshake with its timer and its slot's callback. The plain branch does not
    // use it.
    auto strand = asio::make_strand(socket.get_executor());
    std::visit(
        [&](auto& acceptor) {
            using Kind = std::decay_t<decltype(acceptor)>;
            // With no handshake to wait for, the connection starts here directly, already on the
            // listener's strand.
            if constexpr (std::is_same_v<Kind, PlainAcceptor>) {
                start_connection(l, plain_stream::make_plain_stream(std::move(socket)), deadline, std::move(slot),
                                 std::move(seat));
            } else if constexpr (std::is_same_v<Kind, system_tls::Acceptor>) {
                // The lambda's captures are const, but the socket behind the shared_ptr can still
                // be moved out. It can be called only once, as a second call would find the socket
                // gone. The acceptor is copied so that the task does not depend on the Listener.
                auto accept = [acceptor, s = std::make_shared<tcp::socket>(std::move(socket))]() {
                    return system_tls::accept(acceptor, std::move(*s));
                };
                support::spawn_task(strand, "TLS handshake",
                                    handshake_task(std::move(accept), "Failed to accept " + l.label + " connection",
                                                   l.handshake_sender, deadline, std::move(slot), std::move(seat)));
            } else {
                auto accept = [config = acceptor.config, s = std::make_shared<tcp::socket>(std::move(socket))]() {
                    return portable_tls::accept(config, std::move(*s));
                };
                support::spawn_task(strand, "TLS handshake",
                                    handshake_task(std::move(accept),
                                                   "Failed to accept " + l.label + " connection (TLS handshake failed)",
                                                   l.handshake_sender, deadline, std::move(slot), std::move(seat)));
            }
        },
        l.acceptor);
}

// Accepts until it is stopped or meets a fatal error, and returns the reason as text.
asio::awaitable<std::string> accept_loop(Listener& l) {
    auto cs = co_await asio::this_coro::cancellation_state;
    asio::steady_timer back_off(co_await asio::this_coro::executor);
    size_t failures = 0;  // in a row; only the first of a run is logged
    while (true) {
        // The new socket gets the base executor instead of the listener's strand; place() compares
        // that executor to see whether the socket is already on the right thread.
        auto [ec, socket] =
            co_await l.socket.async_accept(l.base_executor, asio::experimental::as_tuple(asio::use_awaitable));
        if (ec) {
            // Checked before the error is classified: a cancelled accept reports an error code
            // too, which would otherwise count as fatal and give a misleading reason.
            if (cancelled(cs)) co_return "the listener was stopped";
            auto kind = classify_accept_error(ec);
            if (kind == AcceptErrorKind::Fatal) co_return "accepting a connection failed: " + ec.message();
            if (failures++ == 0)
                support::log::warn(kTarget, "Accepting a connection failed; trying again", {{"err", ec.message()}});
            // Retry errors go straight back to accepting, and a shortage of memory waits 50 ms. A
            // shortage of descriptors waits 2 ms if a connection was told to close, otherwise 50
            // ms.
            auto pause = kind == AcceptErrorKind::BackOff ? kAcceptBackOff : std::chrono::milliseconds(0);
            // Out of descriptors: the oldest connection without the nonce makes room, so a client
            // with it gets in rather than waiting for the silent ones' time limit; one closed
            // connection makes room for one new one.
            if (kind == AcceptErrorKind::OutOfDescriptors)
                pause = l.handshake_slots->crowd_out_oldest() ? kDescriptorOnItsWay : kAcceptBackOff;
            if (pause.count() > 0) {
                back_off.expires_after(pause);
                co_await back_off.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
                if (cancelled(cs)) co_return "the listener was stopped";
            }
            continue;
        }
        // Five failures in a row give one warning and then this record with 5; a single failure
        // gives only its warning.
        if (failures > 1) support::log::info(kTarget, "Accepting connections again", {{"failed_attempts", failures}});
        failures = 0;
        handle_new_connection(l, std::move(socket));
    }
}

asio::awaitable<void> page_loop(Listener& l) {
    while (auto text = co_await l.links.messages_for_tcp_socket.recv()) l.router->send_to_client(std::move(*text));
}

// One queue carries both the clients' messages and the marks that a client has finished sending. A
// mark concerns the router alone and is not passed on as a text.
asio::awaitable<void> children_loop(Listener& l) {
    while (auto message = co_await l.router->children_receiver().recv()) {
        if (message->first == router::kFinishedSending) {
            l.router->finished_sending(message->second);
            continue;
        }
        l.router->recv_from_child(std::move(*message), l.links.client_texts);
    }
}

asio::awaitable<void> drop_all_loop(Listener& l) {
    while (auto signal = co_await l.links.drop_all.recv()) l.router->drop_all_connections();
}

// A route goes when its connection ends, whether or not a message flows.
asio::awaitable<void> closed_routes_loop(Listener& l) {
    bool open = true;
    while (open) open = co_await l.router->forget_next_closed();
}

// What routes and their notes held goes back to the system at the latest a second after it adds
// up, however they were let go, also when nothing happens after.
asio::awaitable<void> give_back_loop(Listener& l) {
    bool waiting = true;
    while (waiting) waiting = co_await l.router->give_back_when_owed();
}

// Brings finished handshakes from their own strands back to the listener's, so that routes are
// created only there.
asio::awaitable<void> handshake_loop(Listener& l) {
    while (auto result = co_await l.handshake_receiver.recv())
        start_connection(l, std::move(result->stream), result->deadline, std::move(result->slot),
                         std::move(result->seat));
}

// Runs until an error ends it; returns that error.
asio::awaitable<std::string> start_listener(Listener& l) {
    std::error_code ec;
    // Without a configured port this is 0, which lets the system choose one; the real number is
    // read back after the bind.
    tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), l.config.port.value_or(0));
    std::string address = "127.0.0.1:" + std::to_string(endpoint.port());
    // Each step runs only if those before it succeeded, so the first failure is the one reported.
    // The address option has to be set before the bind to have an effect on it.
    l.socket.open(endpoint.protocol(), ec);
    if (!ec) ec = descriptors::keep_from_children(l.socket.native_handle());
    if (!ec) l.socket.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) l.socket.bind(endpoint, ec);
    if (!ec) l.socket.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) co_return "cannot bind " + address + ": " + ec.message();
    auto local = l.socket.local_endpoint(ec);
    if (ec) co_return "cannot read the local address: " + ec.message();

    std::string port = std::to_string(local.port());
    l.services.write_record(stdio_api::StdioMessage::port(port));
    l.services.write_record(stdio_api::StdioMessage::log("Listening on " + local.address().to_string() + ":" + port));
    l.server_nonce = nonce::generate_secure_nonce();
    l.services.write_record(stdio_api::StdioMessage::nonce(l.server_nonce));

    // The socket is already listening while this waits, so early clients queue in the kernel until
    // the accept loop starts. No connection can exist before the parent's nonce is known.
    auto parent_nonce = co_await l.links.parent_nonce.recv();
    l.links.parent_nonce.close();
    if (!parent_nonce) co_return "the parent's nonce channel closed without a value";
    l.parent_nonce = std::move(*parent_nonce);

    std::optional<std::string> thumbprint;
    switch (l.config.transport) {
        case Transport::Tcp:
            l.acceptor = PlainAcceptor{};
            break;
        case Transport::Tls: {
            auto prepared = system_tls::prepare(l.services.monitoring);
            if (!prepared) co_return std::move(prepared).error();
            l.acceptor = std::move(prepared->acceptor);
            l.label = std::string(system_tls::kLabel);
            thumbprint = std::move(prepared->thumbprint);
            break;
        }
        case Transport::PortableTls: {
            auto prepared = portable_tls::prepare(l.services.monitoring);
            if (!prepared) co_return std::move(prepared).error();
            // The label and the thumbprint are read before the last line of this case moves the
            // whole prepared value away.
            l.label = portable_tls::transport_label(prepared->provider_label);
            thumbprint = prepared->thumbprint;
            l.acceptor = std::move(*prepared);
            break;
        }
    }
    if (thumbprint) l.services.write_record(stdio_api::StdioMessage::cert_thumbprint(*thumbprint));

    // Created and given its backlog before any loop runs, since the loops use it from their first
    // step.
    l.router.emplace(l.services.monitoring.sink());
    l.router->set_backlog(l.links.backlog);
    // The accept loop's return cancels the six others and gives index 0 with its reason. The other
    // side completes normally only once all six have ended, so one closed source does not stop the
    // listener.
    auto ended = co_await (accept_loop(l) || (page_loop(l) && children_loop(l) && drop_all_loop(l) &&
                                              handshake_loop(l) && closed_routes_loop(l) && give_back_loop(l)));
    if (ended.index() == 0) co_return std::get<0>(ended);
    co_return "the listener's sources closed";
}

// Keeps the Listener alive until start_listener() has returned, and with it every loop that refers
// to it. A requested stop is logged here in the same way as a failure.
asio::awaitable<void> run_listener(DocumentServer config, Links links, Services services, asio::any_io_executor base) {
    auto strand = co_await asio::this_coro::executor;
    Listener listener(config, std::move(links), std::move(services), std::move(base), strand);
    std::string err = co_await start_listener(listener);
    support::log::error(kTarget, "Error in listener thread", {{"err", err}});
}

}  // namespace

// Sorts an accept error by what the loop can do about it. The numbers below are errno values and
// mean nothing in another category, so an error from elsewhere is fatal.
AcceptErrorKind classify_accept_error(const std::error_code& ec) {
    if (ec.category() != std::system_category() && ec.category() != asio::error::get_system_category())
        return AcceptErrorKind::Fatal;
    switch (ec.value()) {
        // These concern an arriving connection or a passing condition and leave the listening
        // socket usable.
        case ECONNABORTED:
        case ECONNRESET:
        case EPROTO:
        case EINTR:
        case EAGAIN:
        case EPERM:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EOPNOTSUPP:
            return AcceptErrorKind::Retry;
        // The process's or the whole system's descriptor table is full, so closing a waiting
        // connection can help.
        case EMFILE:
        case ENFILE:
            return AcceptErrorKind::OutOfDescriptors;
        case ENOBUFS:
        case ENOMEM:
            return AcceptErrorKind::BackOff;
        // Anything else, such as EBADF for a descriptor that is no longer valid, would come back
        // on each attempt and keep the loop spinning.
        default:
            return AcceptErrorKind::Fatal;
    }
}

void start(const asio::any_io_executor& executor, DocumentServer config, Links links, Services services) {
    // Calling an empty std::function throws, so a missing writer becomes one that does nothing and
    // the listener can write its records unchecked.
    if (!services.write_record) services.write_record = [](const stdio_api::StdioMessage&) {};
    // The listener runs on a new strand, while the plain executor goes along as the base for the
    // accepted sockets.
    support::spawn_task(asio::make_strand(executor), "document server listener",
                        run_listener(config, std::move(links), std::move(services), executor));
}

}  // namespace pellory_host::document_api::document_server
