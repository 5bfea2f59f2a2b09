#include "bridges/document_api/connection.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>

#include "bridges/document_api/descriptors.h"
#include "bridges/document_api/frame_reader.h"
#include "bridges/document_api/framing.h"
#include "bridges/document_api/nonce.h"
#include "support/log.h"
#include "support/queued_cost.h"
#include "support/runtime.h"
#include "support/spawn_task.h"
#include "support/utf8.h"

namespace pellory_host::document_api::connection {
namespace {

using namespace asio::experimental::awaitable_operators;

constexpr std::string_view kTarget = "pellory_host::document_api::document_server";

// Why a connection ended with an error; nullopt for a normal end.
using Outcome = std::optional<std::string>;

// How far the nonce handshake has come: the first frame must carry the parent's nonce, and
// the first reply after it carries the server's nonce.
enum class Handshake { AwaitingNonce, AwaitingFirstReply, Done };

struct State {
    explicit State(Connection c, const asio::any_io_executor& ex)
        : conn(std::move(c)), first_frame_timer(ex), body_timer(ex), peer_timer(ex) {}
    Connection conn;
    Handshake handshake = Handshake::AwaitingNonce;
    bool first_frame_late = false;
    bool crowded_out = false;   // closed to make room for newer connections in the handshake
    bool cut = false;           // closed by the listener: the client left too much unread
    bool body_stalled = false;  // closed: a frame's body stopped coming
    bool peer_left = false;     // closed: the client left while its frame waited for room
    bool awaiting_room = false;
    size_t room_needs = 0;  // while a frame waits for room: how many of its bytes have not been read yet
    asio::steady_timer first_frame_timer;
    // While a body is read: its size, how much of it has arrived and when some last did.
    bool reading_body = false;
    uint32_t body_length = 0;
    size_t body_arrived = 0;
    std::chrono::steady_clock::time_point body_progress;
    asio::steady_timer body_timer;
    asio::steady_timer peer_timer;
};

// A connection's account in the backlog, closed when the connection ends, also when the
// runtime drops the connection's task at shutdown (the account holds the connection's executor).
class BacklogAccount {
public:
    BacklogAccount(std::shared_ptr<backlog::Backlog> backlog, std::string route_id,
                   const asio::any_io_executor& executor)
        : backlog_(std::move(backlog)), route_id_(std::move(route_id)) {
        if (backlog_) backlog_->open(route_id_, executor);
    }
    BacklogAccount(const BacklogAccount&) = delete;
    BacklogAccount& operator=(const BacklogAccount&) = delete;
    ~BacklogAccount() {
        if (backlog_) backlog_->close(route_id_);
    }

private:
    std::shared_ptr<backlog::Backlog> backlog_;
    std::string route_id_;
};

// A frame's room in the backlog, reserved before its body is read; given back unless the frame
// is passed on (the listener and the page then release it).
class Reservation {
public:
    Reservation(backlog::Backlog* backlog, const std::string& route_id, size_t bytes)
        : backlog_(backlog), route_id_(route_id), bytes_(bytes) {}
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() {
        if (backlog_) backlog_->unreserve(route_id_, bytes_);
    }
    void passed_on() { backlog_ = nullptr; }

private:
    backlog::Backlog* backlog_;
    const std::string& route_id_;
    size_t bytes_;
};

// The bytes of a first frame counted in the backlog's room for first frames, given back when the
// frame has passed its check or the connection ends.
class FirstFrameHold {
public:
    FirstFrameHold(backlog::Backlog* backlog, const std::string& route_id) : backlog_(backlog), route_id_(route_id) {}
    FirstFrameHold(const FirstFrameHold&) = delete;
    FirstFrameHold& operator=(const FirstFrameHold&) = delete;
    ~FirstFrameHold() { release(); }
    void release() {
        if (backlog_ && held_ > 0) backlog_->unreserve_first_frame(route_id_, held_);
        held_ = 0;
    }
    size_t held() const { return held_; }
    void add(size_t bytes) { held_ += bytes; }

private:
    backlog::Backlog* backlog_;
    const std::string& route_id_;
    size_t held_ = 0;
};

using support::cancelled;

constexpr const char* kCrowdedOut = "closed to make room: too many connections waiting in the handshake";
constexpr const char* kCut = "closed by the listener: the client did not read what was sent to it";

// Why the connection was closed from outside while it waited on its client; nullopt when it was not.
std::optional<std::string> closed_from_outside(const State& s) {
    if (s.first_frame_late) return "no first frame within the time limit";
    if (s.crowded_out) return kCrowdedOut;
    if (s.cut) return kCut;
    if (s.peer_left) return "the client closed the connection while its frame waited for room";
    if (s.body_stalled)
        return "the frame's body stopped coming: " + std::to_string(s.body_arrived) + " of its " +
               std::to_string(s.body_length) + " bytes arrived, then none within the time limit";
    return std::nullopt;
}

// Ends what the connection waits on, its client or room in the backlog, once the reason for
// closing it is noted in its state; the read loop then ends with that reason.
void interrupt(State& s) {
    if (!s.conn.stream || !s.conn.route) return;  // already ended
    std::error_code ignored;
    s.conn.stream->socket().cancel(ignored);
    s.peer_timer.cancel();
    if (s.conn.backlog) s.conn.backlog->stop(s.conn.route->id());
}

// Closes the connection when the body being read has had no progress for the time limit.
void watch_body(const std::shared_ptr<State>& s) {
    s->body_timer.expires_at(s->body_progress + s->conn.body_stall_timeout);
    s->body_timer.async_wait([weak = std::weak_ptr<State>(s)](std::error_code ec) {
        auto state = weak.lock();
        if (ec || !state || !state->reading_body) return;
        if (std::chrono::steady_clock::now() - state->body_progress < state->conn.body_stall_timeout) {
            watch_body(state);
            return;
        }
        state->body_stalled = true;
        interrupt(*state);
    });
}

// While a frame waits for room, how often the connection looks whether its client has left.
constexpr auto kPeerCheck = std::chrono::seconds(1);

// Whether the frame waiting for room can no longer arrive whole: the connection is gone, or the
// client has ended its sending side with fewer bytes waiting than the frame still needs. A frame
// that has arrived whole is read whatever the client did with its sending side. (Over TLS the
// bytes waiting count the records' own bytes too, so a frame a few records short may still
// wait; it ends when it is read.)
bool frame_cannot_complete(State& s) {
    switch (descriptors::peer_state(s.conn.stream->socket().native_handle())) {
        case descriptors::Peer::Sending:
            return false;
        case descriptors::Peer::Ended:
            return s.conn.stream->readable() < s.room_needs;
        case descriptors::Peer::Gone:
            return true;
    }
    return true;
}

// Looks whether the frame waiting for room can still arrive whole, now and each kPeerCheck until
// the wait ends; if not, the wait ends. Nothing is read meanwhile, so the socket itself cannot
// tell when its client leaves.
void watch_peer(const std::shared_ptr<State>& s) {
    if (!s->awaiting_room || !s->conn.stream) return;
    if (frame_cannot_complete(*s)) {
        s->peer_left = true;
        interrupt(*s);
        return;
    }
    s->peer_timer.expires_after(kPeerCheck);
    s->peer_timer.async_wait([weak = std::weak_ptr<State>(s)](std::error_code ec) {
        auto state = weak.lock();
        if (!ec && state) watch_peer(state);
    });
}

enum class Room { Frame, FirstFrame };

// Waits for room in the backlog for `bytes` more, while `unread` bytes of the frame have yet to
// be read from the client; the reason the connection ends instead, when it is closed from outside
// or the frame can no longer arrive whole meanwhile.
asio::awaitable<std::optional<Outcome>> wait_for_room(std::shared_ptr<State> s, Room room, size_t bytes,
                                                      size_t unread) {
    s->room_needs = unread;
    auto& backlog = *s->conn.backlog;
    const std::string& route_id = s->conn.route->id();
    auto waiting = [weak = std::weak_ptr<State>(s), room, bytes] {
        auto state = weak.lock();
        if (!state || !state->conn.route) return;
        support::log::debug(kTarget, room == Room::Frame ? "A frame waits for room" : "A first frame waits for room",
                            {{"conn_id", state->conn.route->id()}, {"bytes", bytes}});
        state->awaiting_room = true;
        watch_peer(state);
    };
    auto reserving = room == Room::Frame ? backlog.reserve(route_id, bytes, std::move(waiting))
                                         : backlog.reserve_first_frame(route_id, bytes, std::move(waiting));
    const bool reserved = co_await std::move(reserving);
    s->awaiting_room = false;
    s->peer_timer.cancel();
    if (reserved) co_return std::nullopt;
    if (auto closed = closed_from_outside(*s)) co_return Outcome(std::move(closed));
    co_return Outcome(std::nullopt);  // the task was cancelled
}

// Notes that bytes arrived, which is progress in the handshake; false when the connection was
// closed meanwhile.
bool bytes_arrived(State& s) {
    if (s.handshake == Handshake::AwaitingNonce && s.conn.handshake_slot) s.conn.handshake_slot->progressed();
    return !closed_from_outside(s);
}

// As bytes_arrived, for bytes of a frame's body.
bool body_arrived(State& s, size_t bytes) {
    s.body_progress = std::chrono::steady_clock::now();
    s.body_arrived += bytes;
    return bytes_arrived(s);
}

// A client that has ended its sending side at a frame's boundary gets the answers to what it sent:
// the connection goes on writing to it for as long as a request of its own awaits an answer, and
// the listener closes it once none does. It ends sooner when the connection is gone (a client that
// closed answers what is written to it with a reset) or is closed from outside.
asio::awaitable<Outcome> await_answers(std::shared_ptr<State> s) {
    auto cs = co_await asio::this_coro::cancellation_state;
    support::log::debug(kTarget, "The client has finished sending; its answers are awaited",
                        {{"conn_id", s->conn.route->id()}});
    while (true) {
        s->peer_timer.expires_after(kPeerCheck);
        co_await s->peer_timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        if (auto closed = closed_from_outside(*s)) co_return closed;
        if (cancelled(cs)) co_return std::nullopt;
        if (descriptors::peer_state(s->conn.stream->socket().native_handle()) == descriptors::Peer::Gone)
            co_return std::nullopt;
    }
}

asio::awaitable<Outcome> read_loop(std::shared_ptr<State> s) {
    auto cs = co_await asio::this_coro::cancellation_state;
    auto& stream = *s->conn.stream;
    auto* backlog = s->conn.backlog.get();
    const std::string& route_id = s->conn.route->id();
    while (true) {
        // A close noted before a read began cancelled nothing.
        if (auto closed = closed_from_outside(*s)) co_return closed;
        unsigned char prefix[4];
        // Every byte read is progress in the handshake, the prefix's too.
        // (Each awaited call is made in a statement of its own: the compiler destroys arguments
        // that are made in the awaiting statement itself twice.)
        auto reading_prefix = frame_reader::read_prefix(stream, prefix, [s](size_t) { return bytes_arrived(*s); });
        auto ec = co_await std::move(reading_prefix);
        if (auto closed = closed_from_outside(*s)) co_return closed;
        if (ec) {
            if (cancelled(cs)) co_return std::nullopt;
            support::log::error(kTarget, "Failed to read the message size.",
                                {{"err", ec.message()}, {"conn_id", s->conn.route->id()}});
            // A client that has finished sending may still await answers.
            if (ec == asio::error::eof && s->handshake != Handshake::AwaitingNonce) {
                s->conn.route->finished_sending();
                auto awaiting = await_answers(s);
                co_return co_await std::move(awaiting);
            }
            co_return std::nullopt;
        }
        uint32_t length = framing::decode_length(prefix);
        const bool first = s->handshake == Handshake::AwaitingNonce;
        uint32_t limit = first ? framing::kMaxFirstFrame : framing::kMaxFrame;
        if (length > limit)
            co_return "frame of " + std::to_string(length) + " bytes is over the limit of " + std::to_string(limit) +
                " bytes";
        // A frame's whole size is reserved before its body is read: over its share of what
        // waits for the page, the client is not read until the page has taken enough. A first
        // frame instead holds only what has arrived of it, in the first frames' room, until it
        // has passed its check. A close from outside, or the client leaving, ends a wait.
        std::optional<Reservation> reservation;
        if (backlog && !first) {
            auto waiting = wait_for_room(s, Room::Frame, length, length);
            auto ended = co_await std::move(waiting);
            if (ended) co_return *ended;
            reservation.emplace(backlog, route_id, length);
        }
        FirstFrameHold hold(first ? backlog : nullptr, route_id);
        std::optional<Outcome> room_ended;  // why a wait for room ended the reading
        frame_reader::Room room;
        if (first && backlog) {
            room = [s, &hold, &room_ended](size_t size) -> asio::awaitable<bool> {
                if (size <= hold.held()) co_return true;
                // Waiting for room is not a stalled body.
                s->reading_body = false;
                s->body_timer.cancel();
                auto waiting = wait_for_room(s, Room::FirstFrame, size - hold.held(), s->body_length - s->body_arrived);
                room_ended = co_await std::move(waiting);
                if (room_ended) co_return false;
                hold.add(size - hold.held());
                s->reading_body = true;
                s->body_progress = std::chrono::steady_clock::now();
                watch_body(s);
                co_return true;
            };
        }
        std::string body;
        s->reading_body = true;
        s->body_length = length;
        s->body_arrived = 0;
        s->body_progress = std::chrono::steady_clock::now();
        watch_body(s);
        auto reading_body = frame_reader::read_body(
            stream, length, body, [s](size_t n) { return body_arrived(*s, n); }, std::move(room));
        ec = co_await std::move(reading_body);
        s->reading_body = false;
        s->body_timer.cancel();
        if (auto closed = closed_from_outside(*s)) co_return closed;
        if (room_ended) co_return *room_ended;
        if (ec) {
            if (cancelled(cs)) co_return std::nullopt;
            co_return "Error while reading json; expected more bytes";
        }
        if (!support::utf8::is_valid(body)) co_return "invalid data: the message is not valid UTF-8";
        if (first) {
            auto checked = nonce::expect_nonce_in_handshake(body, s->conn.parent_nonce);
            if (!checked) {
                support::log::error(kTarget, "Nonce validation failed", {{"err", checked.error()}});
                co_return std::nullopt;
            }
            // Only connections without the nonce make room for others: from here on, no crowding
            // closes this one (one that crowding closed just before ends as closed).
            if (s->conn.handshake_slot && !s->conn.handshake_slot->settle()) co_return kCrowdedOut;
            s->conn.handshake_slot.reset();
            // Checked: the frame now takes its room like any other, still within the first
            // frame's time limit.
            if (backlog) {
                auto waiting = wait_for_room(s, Room::Frame, length, 0);
                auto ended = co_await std::move(waiting);
                if (ended) co_return *ended;
                reservation.emplace(backlog, route_id, length);
            }
            hold.release();
            s->handshake = Handshake::AwaitingFirstReply;
            s->first_frame_timer.cancel();
        }
        if (!s->conn.route->send_to_listener(std::move(body))) {
            support::log::error(kTarget, "Failed to forward incoming message to the webview.",
                                {{"err", "channel closed"}});
            continue;  // nobody takes it: the reservation goes back
        }
        if (reservation) reservation->passed_on();
    }
}

asio::awaitable<Outcome> write_loop(std::shared_ptr<State> s) {
    auto cs = co_await asio::this_coro::cancellation_state;
    while (true) {
        auto action = co_await s->conn.route->messages_for_client().async_recv(asio::use_awaitable);
        if (!action) {
            if (cancelled(cs)) co_return std::nullopt;
            support::log::info(kTarget, "Closing connection as 'messages_for_client' channel has closed.",
                               {{"conn_id", s->conn.route->id()}});
            co_return std::nullopt;
        }
        if (const auto* close = std::get_if<router::CloseAction>(&*action)) {
            // A client that has finished sending and has all its answers ends as one that
            // disconnected between frames: its records say so already.
            if (!close->answered)
                support::log::info(kTarget, "Closing connection upon router's request.",
                                   {{"conn_id", s->conn.route->id()}});
            co_return std::nullopt;
        }
        std::string text = std::move(std::get<router::SendAction>(*action).text);
        const size_t counted = support::queued_cost(text);  // as the listener counted it, before any nonce goes in
        if (s->cut) co_return kCut;
        if (s->handshake == Handshake::AwaitingFirstReply) {
            auto augmented = nonce::send_augmented_response(text, s->conn.server_nonce);
            if (augmented) {
                text = std::move(*augmented);
                s->handshake = Handshake::Done;
            } else {
                support::log::error(kTarget, "Failed to write nonce into handshake response.",
                                    {{"err", augmented.error()}});
            }
        }
        unsigned char prefix[4];
        framing::encode_length(text.size(), prefix);
        if (auto ec = co_await s->conn.stream->write_frame(asio::buffer(prefix), asio::buffer(text)); ec) {
            if (s->cut) co_return kCut;
            co_return ec.message();
        }
        if (auto* unsent = s->conn.route->outbox()) unsent->taken(counted);
    }
}

}  // namespace

asio::awaitable<void> handle_new_stream(Connection connection) {
    auto executor = co_await asio::this_coro::executor;
    auto s = std::make_shared<State>(std::move(connection), executor);
    const std::string conn_id = s->conn.route->id();
    std::optional<BacklogAccount> account(std::in_place, s->conn.backlog, conn_id, executor);
    const std::string label = s->conn.label;
    support::log::info(kTarget, label + " connection opened.", {{"conn_id", conn_id}});

    s->first_frame_timer.expires_at(s->conn.first_frame_deadline);
    s->first_frame_timer.async_wait([weak = std::weak_ptr<State>(s)](std::error_code ec) {
        auto state = weak.lock();
        if (ec || !state || state->handshake != Handshake::AwaitingNonce) return;
        state->first_frame_late = true;
        interrupt(*state);
    });

    if (s->conn.handshake_slot) {
        s->conn.handshake_slot->on_close([weak = std::weak_ptr<State>(s), executor] {
            asio::post(executor, [weak] {
                auto state = weak.lock();
                if (!state || state->handshake != Handshake::AwaitingNonce) return;
                state->crowded_out = true;
                interrupt(*state);
            });
        });
    }

    if (auto* unsent = s->conn.route->outbox()) {
        // The listener cuts a connection whose client leaves too much unread: whatever the
        // connection waits on ends at once, and nothing more is started.
        unsent->on_cut([weak = std::weak_ptr<State>(s), executor] {
            asio::post(executor, [weak] {
                auto state = weak.lock();
                if (!state || !state->conn.stream) return;
                state->cut = true;
                std::error_code ignored;
                state->conn.stream->socket().shutdown(asio::socket_base::shutdown_both, ignored);
                interrupt(*state);
            });
        });
    }

    auto ended = co_await (read_loop(s) || write_loop(s));
    Outcome outcome = std::visit([](auto& o) { return std::move(o); }, ended);

    s->first_frame_timer.cancel();
    s->body_timer.cancel();
    s->peer_timer.cancel();
    account.reset();
    // From here no crowding closes the connection. One that crowding closed keeps its slot until
    // its socket is closed below: the listener counts its descriptor as on its way back till then.
    if (s->conn.handshake_slot && s->conn.handshake_slot->settle()) s->conn.handshake_slot.reset();
    s->conn.server_nonce.clear();
    s->conn.parent_nonce.clear();
    s->conn.route.reset();
    // The connection ends at once: no TLS close alert and no orderly TLS shutdown. The socket is
    // shut down before it is closed, so the client sees the end even if another process holds a
    // copy of the descriptor.
    std::error_code ignored;
    s->conn.stream->socket().shutdown(asio::socket_base::shutdown_both, ignored);
    s->conn.stream->socket().close(ignored);
    s->conn.stream.reset();
    s->conn.handshake_slot.reset();

    if (outcome) {
        support::log::error(kTarget, label + " connection error.", {{"conn_id", conn_id}, {"err", *outcome}});
    } else {
        support::log::info(kTarget, label + " connection closed.", {{"conn_id", conn_id}});
    }
}

void start_connection(const asio::any_io_executor& executor, Connection connection) {
    support::spawn_task(asio::make_strand(executor), "client connection", handle_new_stream(std::move(connection)));
}

}  // namespace pellory_host::document_api::connection
