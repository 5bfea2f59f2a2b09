/*
 * Asks the kernel about a socket without reading from it or blocking.
 */
#include "bridges/document_api/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace pellory_host::document_api::descriptors {

// Adds the flag to those already set, which a plain F_SETFD would replace.
std::error_code keep_from_children(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) return {errno, std::system_category()};
    return {};
}

bool has_unread_bytes(int fd) { return unread_bytes(fd) > 0; }

size_t unread_bytes(int fd) {
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 ? static_cast<size_t>(unread) : 0;
}

// Nothing to report, or a failed poll, counts as Sending. Gone is tested first, because a hang-up
// can come together with POLLRDHUP.
Peer peer_state(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) != 1) return Peer::Sending;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Peer::Gone;
    return (p.revents & POLLRDHUP) != 0 ? Peer::Ended : Peer::Sending;
}

}  // namespace pellory_host::document_api::descriptors
