#pragma once
// The server's sockets belong to this process alone. The web engine starts helper processes
// while clients are connected; a socket that such a process inherits stays open there after the
// server closes it, and its client never learns that the connection ended.

#include <cstddef>
#include <system_error>

namespace pellory_host::document_api::descriptors {

// Marks the descriptor close-on-exec, so that no process that this one starts keeps it.
std::error_code keep_from_children(int fd);
// Whether bytes wait unread in the socket's receive buffer.
bool has_unread_bytes(int fd);
// How many bytes wait unread in the socket's receive buffer; 0 when it cannot tell.
size_t unread_bytes(int fd);
// What the peer has done with its side of the connection.
enum class Peer {
    Sending,  // it may send more
    Ended,    // it has shut its sending side down (or closed): it sends nothing more, though bytes
              // it sent may still wait unread, and what is written to it may still reach it
    Gone,     // the connection has failed or is closed: nothing more moves either way
};
Peer peer_state(int fd);

}  // namespace pellory_host::document_api::descriptors
