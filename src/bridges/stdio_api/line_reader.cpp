#include "bridges/stdio_api/line_reader.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace pellory_host::stdio_api {

bool is_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        if (i + len > n) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

LineReader::LineReader(int fd, size_t buffer_size) : fd_(fd), buffer_(buffer_size == 0 ? 1 : buffer_size) {}

LineRead LineReader::next_line() {
    std::string line;
    bool ended_with_feed = false;
    for (;;) {
        if (begin_ < end_) {
            const char* start = buffer_.data() + begin_;
            size_t available = end_ - begin_;
            const void* feed = std::memchr(start, '\n', available);
            size_t take = feed ? static_cast<size_t>(static_cast<const char*>(feed) - start) : available;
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
    if (!is_valid_utf8(line)) return {LineRead::Kind::Failed, {}};
    return {LineRead::Kind::Line, std::move(line)};
}

}  // namespace pellory_host::stdio_api
