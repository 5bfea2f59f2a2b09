#pragma once
// The document server: a loopback listener that relays framed JSON messages between local
// companion clients and the page. One task binds 127.0.0.1, announces the port and its
// nonce to the parent, waits for the parent's nonce, prepares TLS, then accepts connections
// and routes every message between the connections and the page.

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "bridges/document_api/backlog.h"
#include "bridges/document_api/connection.h"
#include "bridges/document_api/connection_threads.h"
#include "bridges/document_api/handshake_slots.h"
#include "bridges/document_api/telemetry.h"
#include "bridges/document_api/transport.h"
#include "bridges/stdio_api/stdio_message.h"
#include "support/channels.h"

namespace pellory_host::document_api::document_server {

namespace channel = support::channel;

using document_api::parse_transport;
using document_api::Transport;

// An order to close every client connection.
using DropAllSignal = std::monostate;

struct DocumentServer {
    std::optional<uint16_t> port;  // absent: a port chosen by the system
    // TCP_NODELAY is set on every accepted socket whatever this says: each frame leaves in one
    // write, and with Nagle's algorithm on, a reply could wait for the client's delayed ACK.
    bool enable_transport_optimizations = false;
    Transport transport = Transport::Tls;
    // A connection that has not completed TLS and passed its first frame by then is closed.
    std::chrono::milliseconds first_frame_timeout = std::chrono::seconds(30);
    // A connection in the handshake is not closed to make room for a new one within this time of
    // its acceptance or of its last progress.
    std::chrono::milliseconds handshake_grace = handshake_slots::kGrace;
    // A connection whose frame's body stops coming for this long is closed.
    std::chrono::milliseconds body_stall_timeout = connection::kBodyStallTimeout;
};

// Writes one status record ("port", "log", "nonce", "cert_thumbprint") to the parent.
using RecordWriter = std::function<void(const stdio_api::StdioMessage& record)>;

struct Links {
    channel::Receiver<std::string> parent_nonce;             // one text, once
    channel::Receiver<std::string> messages_for_tcp_socket;  // page to client
    channel::Sender<std::string> client_texts;               // client to page
    channel::Receiver<DropAllSignal> drop_all;
    // The bytes waiting for the page; nothing is capped when absent.
    std::shared_ptr<backlog::Backlog> backlog;
};

struct Services {
    RecordWriter write_record;
    telemetry::Monitoring monitoring;
    // Where connections run; when absent, every connection runs on the listener's executor.
    std::shared_ptr<connection_threads::ConnectionThreads> connection_threads;
};

// Starts the listener task on the executor and returns at once. The task logs
// "Error in listener thread" when it ends; nothing restarts it.
void start(const asio::any_io_executor& executor, DocumentServer config, Links links, Services services);

}  // namespace pellory_host::document_api::document_server

namespace pellory_host::document_api::document_server {

// What the listener does after a failed accept: try again at once, try again after a short
// pause (the system is out of memory), make room by closing the oldest connection that has not
// shown the nonce and try again (out of descriptors), or end.
enum class AcceptErrorKind { Retry, BackOff, OutOfDescriptors, Fatal };
AcceptErrorKind classify_accept_error(const std::error_code& ec);

}  // namespace pellory_host::document_api::document_server
