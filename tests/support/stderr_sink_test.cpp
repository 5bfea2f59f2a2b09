#include "support/stderr_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/watchdog.h"

namespace support {
namespace {

// Standard error's two ends as a parent may hand them over: a pipe or a stream socket.
struct Ends {
    int read = -1, write = -1;
    explicit Ends(bool socket) {
        int fds[2];
        if (socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0 : ::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Ends() {
        ::close(read);
        ::close(write);
    }
    // Everything the writing side has put in so far.
    std::string drain() const {
        std::string got;
        ::fcntl(read, F_SETFL, ::fcntl(read, F_GETFL) | O_NONBLOCK);
        char buf[65536];
        for (ssize_t n; (n = ::read(read, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
        return got;
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    EXPECT_EQ(start, text.size()) << "a line was cut short";
    return lines;
}

std::string numbered(int i) { return "line " + std::to_string(i) + " " + std::string(200, 'x'); }

TEST(StderrSink, AReaderThatStopsCostsLinesNeverAWait) {
    testing_support::Watchdog watchdog(std::chrono::seconds(20), "a write to standard error waited");
    for (bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "pipe");
        Ends ends(socket);
        StderrSink sink(ends.write);
        constexpr int kLines = 20000;  // about 4 MiB: far more than the pipe or socket holds
        for (int i = 0; i < kLines; ++i) sink.write_line(numbered(i) + "\n");
        const uint64_t dropped = sink.dropped();
        EXPECT_GT(dropped, 0u);
        // The writer's own descriptor never became non-blocking for others who share it.
        EXPECT_EQ(::fcntl(ends.write, F_GETFL) & O_NONBLOCK, 0);

        // What went out is whole lines in order; once the reader is back, the next line comes
        // after a note of how many were dropped before it. Notes account for every drop.
        std::string got = ends.drain();
        sink.write_line("after\n");
        got += ends.drain();
        auto lines = lines_of(got);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "after");
        lines.pop_back();
        const std::string note = "[standard error was not read: ";
        uint64_t noted = 0, kept = 0;
        int last = -1;
        for (const auto& line : lines) {
            if (line.rfind(note, 0) == 0) {
                noted += std::stoull(line.substr(note.size()));
                continue;
            }
            int n = std::stoi(line.substr(5));
            ASSERT_GT(n, last);
            ASSERT_EQ(line, numbered(n));
            last = n;
            ++kept;
        }
        EXPECT_EQ(noted, dropped);
        EXPECT_EQ(kept + dropped, uint64_t(kLines));
    }
}

TEST(StderrSink, ALineTakenInPartIsFinishedBeforeAnyLaterLine) {
    Ends ends(false);
    ASSERT_GT(::fcntl(ends.write, F_SETPIPE_SZ, 4096), 0);
    StderrSink sink(ends.write);
    const std::string long_line = std::string(10000, 'L') + "\n";
    sink.write_line(long_line);       // the pipe takes 4096 bytes of it
    sink.write_line("overtaking\n");  // would tear the long line: dropped
    EXPECT_EQ(sink.dropped(), 1u);
    std::string got = ends.drain();
    while (got.size() < long_line.size()) {
        sink.write_line("next\n");  // each call first goes on with the long line
        got += ends.drain();
    }
    sink.write_line("last\n");
    got += ends.drain();
    auto lines = lines_of(got);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front() + "\n", long_line);
    EXPECT_EQ(lines[1].rfind("[standard error was not read: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines.back(), "last");
    EXPECT_EQ(std::count(got.begin(), got.end(), 'L'), 10000);
}

}  // namespace
}  // namespace support
