#pragma once
// One companion connection: reads frames from the client and passes them to the listener,
// checks the first frame against the parent's nonce, writes the frames that the listener
// routes to it, and puts the server's nonce into the first successful reply.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "bridges/document_api/backlog.h"
#include "bridges/document_api/byte_stream.h"
#include "bridges/document_api/connection_threads.h"
#include "bridges/document_api/handshake_slots.h"
#include "bridges/document_api/router.h"

namespace pellory_host::document_api::connection {

inline constexpr std::chrono::milliseconds kBodyStallTimeout = std::chrono::seconds(30);

struct Connection {
    std::unique_ptr<byte_stream::ByteStream> stream;
    std::unique_ptr<router::ChildRoute> route;  // its id names the connection in log records
    std::string server_nonce;
    std::string parent_nonce;
    std::string label;  // "TCP", "OpenSSL", "GnuTLS+nettle"
    // Until the first frame has passed the check; the connection closes when it passes.
    std::chrono::steady_clock::time_point first_frame_deadline;
    // The bytes waiting for the page; none when absent.
    std::shared_ptr<backlog::Backlog> backlog;
    // Held until the first frame has passed; closing it closes the connection.
    std::shared_ptr<handshake_slots::Slot> handshake_slot;
    // Its place among the connection threads, if it has one; held while the connection lives.
    std::shared_ptr<connection_threads::Seat> seat;
    // A frame's body must keep coming: the connection closes when none of it arrives for this long.
    std::chrono::milliseconds body_stall_timeout = kBodyStallTimeout;
};

// Starts the connection's task on a strand of its own on the executor (that of the connection's
// socket); the task ends by itself.
void start_connection(const asio::any_io_executor& executor, Connection connection);

asio::awaitable<void> handle_new_stream(Connection connection);

}  // namespace pellory_host::document_api::connection
