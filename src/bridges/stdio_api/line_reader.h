#pragma once
// Reads standard input line by line through a fixed read buffer (8 KiB by default). A line
// ends at a line feed, which is removed together with one carriage return before it; a last
// line without a line feed is still a line. A line whose bytes are not valid UTF-8, or that
// grows past the line limit (64 MiB by default), is a read failure. The calls block: run them on a thread of their own,
// never on a runtime worker.

#include <cstddef>
#include <string>
#include <vector>

namespace pellory_host::stdio_api {

struct LineRead {
    enum class Kind { Line, End, Failed };
    Kind kind;
    std::string line;  // for Kind::Line
};

class LineReader {
public:
    static constexpr size_t kMaxLine = 64 * 1024 * 1024;

    explicit LineReader(int fd, size_t buffer_size = 8192, size_t max_line = kMaxLine);

    // The next line, the end of the input, or a failure (read error, invalid UTF-8).
    LineRead next_line();

private:
    int fd_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    size_t max_line_;
};

}  // namespace pellory_host::stdio_api
