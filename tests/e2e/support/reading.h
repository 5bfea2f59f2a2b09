#pragma once
// Reading what the host writes against a deadline: the time left for poll(2), and whole lines
// out of what has arrived so far.

#include <poll.h>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace e2e::reading {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, 0 once it has passed.
inline int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits until the descriptor has something to read; false at the deadline or on an error.
inline bool wait_readable(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, remaining_ms(deadline));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

// The first whole line in the buffer, taken out of it without its newline. `scanned` holds how
// far earlier calls found no newline, so a long line arriving in pieces is scanned once.
inline std::optional<std::string> take_line(std::string& buffer, size_t& scanned) {
    auto nl = buffer.find('\n', scanned < buffer.size() ? scanned : buffer.size());
    if (nl == std::string::npos) {
        scanned = buffer.size();
        return std::nullopt;
    }
    scanned = 0;
    if (nl + 1 == buffer.size()) {
        // The buffer holds just this line, as it does for a large one: it is handed on whole.
        std::string line = std::move(buffer);
        buffer.clear();
        line.pop_back();
        return line;
    }
    std::string line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    return line;
}
inline std::optional<std::string> take_line(std::string& buffer) {
    size_t scanned = 0;
    return take_line(buffer, scanned);
}

}  // namespace e2e::reading
