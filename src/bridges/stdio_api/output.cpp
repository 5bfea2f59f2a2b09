#include "bridges/stdio_api/output.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace pellory_host::stdio_api {
namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A parent may hand over a non-blocking pipe: wait until it takes more.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

LineWriter& LineWriter::standard_output() {
    static LineWriter writer(STDOUT_FILENO);
    return writer;
}

bool LineWriter::write_line(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    return write_all(fd_, line);
}

void output_to_parent(const StdioMessage& message) {
    (void)LineWriter::standard_output().write_line(serialize(message));
}

}  // namespace pellory_host::stdio_api
