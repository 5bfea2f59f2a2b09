#pragma once
// Writing a whole buffer to a descriptor that blocks: retried when a signal interrupts it,
// given up at the first failure or a write that takes nothing.

#include <string_view>

namespace support::fd_io {

// True when every byte went out.
bool write_all(int fd, std::string_view bytes);

// The same on a socket, without SIGPIPE when the peer has gone.
bool send_all(int fd, std::string_view bytes);

}  // namespace support::fd_io
