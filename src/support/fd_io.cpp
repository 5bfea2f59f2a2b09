#include "support/fd_io.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

namespace support::fd_io {
namespace {

template <class Put>
bool put_all(std::string_view bytes, Put put) {
    while (!bytes.empty()) {
        ssize_t n = put(bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    return put_all(bytes, [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

bool send_all(int fd, std::string_view bytes) {
    return put_all(bytes, [fd](std::string_view rest) { return ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL); });
}

}  // namespace support::fd_io
