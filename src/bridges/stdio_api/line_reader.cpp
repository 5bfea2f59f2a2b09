#include "bridges/stdio_api/line_reader.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "support/utf8.h"

namespace pellory_host::stdio_api {

LineReader::LineReader(int fd, size_t buffer_size, size_t max_line)
    : fd_(fd), buffer_(buffer_size == 0 ? 1 : buffer_size), max_line_(max_line) {}

LineRead LineReader::next_line() {
    std::string line;
    bool ended_with_feed = false;
    for (;;) {
        if (begin_ < end_) {
            const char* start = buffer_.data() + begin_;
            size_t available = end_ - begin_;
            const void* feed = std::memchr(start, '\n', available);
            size_t take = feed ? static_cast<size_t>(static_cast<const char*>(feed) - start) : available;
            // Past the limit (and a carriage return that may end the line) the line can only fail.
            if (line.size() + take > max_line_ + 1) return {LineRead::Kind::Failed, {}};
            line.append(start, take);
            begin_ += take;
            if (feed) {
                ++begin_;
                ended_with_feed = true;
                break;
            }
        }
        begin_ = end_ = 0;
        if (eof_) {
            if (line.empty()) return {LineRead::Kind::End, {}};
            break;
        }
        ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n > 0) {
            end_ = static_cast<size_t>(n);
        } else if (n == 0) {
            eof_ = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A parent may hand over a non-blocking pipe: wait for data instead of spinning.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return {LineRead::Kind::Failed, {}};
        } else {
            return {LineRead::Kind::Failed, {}};
        }
    }
    if (ended_with_feed && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_line_) return {LineRead::Kind::Failed, {}};
    if (!support::utf8::is_valid(line)) return {LineRead::Kind::Failed, {}};
    return {LineRead::Kind::Line, std::move(line)};
}

}  // namespace pellory_host::stdio_api
