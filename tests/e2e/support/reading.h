#pragma once
// Reading what the host writes against a deadline: the time left for poll(2), and whole lines
// out of what has arrived so far.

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

// The first whole line in the buffer, taken out of it without its newline.
inline std::optional<std::string> take_line(std::string& buffer) {
    auto nl = buffer.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    std::string line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    return line;
}

}  // namespace e2e::reading
