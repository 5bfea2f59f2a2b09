#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridges/stdio_api/bridge_task.h"
#include "bridges/stdio_api/line_reader.h"
#include "support/runtime.h"
#include "support/utf8.h"
#include "testing/watchdog.h"

using namespace pellory_host::stdio_api;
using namespace std::chrono_literals;

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    void put(std::string_view bytes) const {
        ASSERT_EQ(::write(write, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
};

// What a reader reads of the input, up to the end or the first failure; without max_line the
// reader has its own limit.
std::vector<LineRead> read_all(std::string_view input, size_t buffer_size,
                               std::optional<size_t> max_line = std::nullopt) {
    Pipe p;
    // Written from a thread of its own: the input may be more than the pipe holds.
    std::thread writer([&] {
        p.put(input);
        p.close_write();
    });
    std::optional<LineReader> reader;
    if (max_line) {
        reader.emplace(p.read, buffer_size, *max_line);
    } else {
        reader.emplace(p.read, buffer_size);
    }
    std::vector<LineRead> out;
    do {
        out.push_back(reader->next_line());
    } while (out.back().kind == LineRead::Kind::Line);
    // What the reader left after a failure is drained, so that the writer ends.
    char rest[65536];
    while (::read(p.read, rest, sizeof rest) > 0) {}
    writer.join();
    return out;
}

std::vector<std::string> lines_of(const std::vector<LineRead>& reads) {
    std::vector<std::string> lines;
    for (const auto& r : reads)
        if (r.kind == LineRead::Kind::Line) lines.push_back(r.line);
    return lines;
}

// The bridge on pipes, with a runtime of its own.
struct BridgeOnPipes {
    support::Runtime runtime{2};
    Pipe input, output;
    LineWriter writer{output.write};
    support::channel::Sender<std::string> page_tx;
    ParentNonceReceiver nonce_rx;
    std::promise<void> ended;
    std::shared_future<void> ended_future = ended.get_future().share();
    std::atomic<int> end_count{0};
    // Kept until both halves of the bridge have let go of their end action: the reader thread,
    // which nothing joins, is then past its last read of the input pipe.
    std::promise<void> released;
    std::future<void> released_future = released.get_future();

    BridgeOnPipes() {
        auto [nonce_tx, nonce_rx_] = parent_nonce_channel();
        nonce_rx = std::move(nonce_rx_);
        auto [tx, rx] = support::channel::unbounded<std::string>();
        page_tx = std::move(tx);
        start_bridge(runtime.executor(), {input.read, &writer}, std::move(nonce_tx), std::move(rx),
                     [this, held = std::shared_ptr<void>(nullptr, [this](void*) { released.set_value(); })] {
                         if (end_count++ == 0) ended.set_value();
                     });
    }
    ~BridgeOnPipes() {
        // The reader ends with its input and the writer with its queue; wait for both before the
        // pipes close under them.
        input.close_write();
        page_tx = {};
        EXPECT_TRUE(wait_end());
        EXPECT_EQ(released_future.wait_for(5s), std::future_status::ready);
        runtime.shutdown();
    }
    bool wait_end() { return ended_future.wait_for(5s) == std::future_status::ready; }
    std::string read_output(size_t n) {
        std::string got;
        while (got.size() < n) {
            char buf[4096];
            ssize_t r = ::read(output.read, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0) break;
            got.append(buf, size_t(r));
        }
        return got;
    }
};

}  // namespace

TEST(LineReader, SplitsLinesAsTheParentWritesThem) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"abc\r\n", {"abc"}},
        {"abc\r\r\n", {"abc\r"}},
        {"abc", {"abc"}},
        {"abc\r", {"abc\r"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
        {std::string(20000, 'x') + "\nshort", {std::string(20000, 'x'), "short"}},
    };
    for (const auto& c : cases) {
        auto reads = read_all(c.input, 8);
        EXPECT_EQ(lines_of(reads), c.lines) << c.input.substr(0, 20);
        EXPECT_EQ(reads.back().kind, LineRead::Kind::End) << c.input.substr(0, 20);
    }
}

TEST(LineReader, InvalidUtf8IsAFailure) {
    for (std::string bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"}) {
        auto reads = read_all("ok\n" + bad + "\nlater\n", 8192);
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0].line, "ok");
        EXPECT_EQ(reads[1].kind, LineRead::Kind::Failed);
    }
    EXPECT_TRUE(support::utf8::is_valid("h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
}

TEST(LineReader, ALineLongerThanTheLimitIsAFailure) {
    struct Case {
        std::string input;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"0123456789\n", false},
        {"0123456789\r\n", false},
        {"0123456789", false},
        {"01234567890\n", true},
        {"0123456789\r\r\n", true},
        {"01234567890", true},
        {std::string(50000, 'x') + "\n", true},
    };
    for (size_t buffer : {size_t{3}, size_t{8192}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.input.substr(0, 20) + " buffer " + std::to_string(buffer));
            auto reads = read_all("ok\n" + c.input + "\nlater\n", buffer, 10);
            ASSERT_GE(reads.size(), 2u);
            EXPECT_EQ(reads[0].line, "ok");
            EXPECT_EQ(reads[1].kind == LineRead::Kind::Failed, c.fails);
        }
    }
}

TEST(LineReader, ItsOwnLimitTakesALineOfThatLengthAndFailsOneByteMore) {
    for (size_t length : {LineReader::kMaxLine, LineReader::kMaxLine + 1}) {
        SCOPED_TRACE(length);
        auto reads = read_all("ok\n" + std::string(length, 'x') + "\nlater\n", 8192);
        ASSERT_GE(reads.size(), 2u);
        EXPECT_EQ(reads[0].line, "ok");
        if (length == LineReader::kMaxLine) {
            ASSERT_EQ(reads[1].kind, LineRead::Kind::Line);
            EXPECT_EQ(reads[1].line.size(), length);
            ASSERT_GE(reads.size(), 3u);
            EXPECT_EQ(reads[2].line, "later");
        } else {
            EXPECT_EQ(reads[1].kind, LineRead::Kind::Failed);
        }
    }
}

TEST(StdioBridge, PassesTheFirstNonceRecordOnOnceAndEndsWithTheInput) {
    BridgeOnPipes bridge;
    bridge.input.put("hello\n{\"type\":\"Nonce\",\"value\":\"no\"}\n{\"type\":\"port\",\"value\":\"1\"}\n");
    bridge.input.put("{\"value\":\"first\",\"type\":\"nonce\",\"x\":1}\n[\"nonce\",\"second\"]\n");
    EXPECT_EQ(bridge.nonce_rx.recv_blocking(5s), "first");
    EXPECT_EQ(bridge.nonce_rx.recv_blocking(100ms), std::nullopt);
    bridge.input.close_write();
    ASSERT_TRUE(bridge.wait_end());
    EXPECT_EQ(bridge.end_count, 1);
}

TEST(StdioBridge, InputEndingBeforeAnyNonceClosesTheNonceChannel) {
    BridgeOnPipes bridge;
    bridge.input.put("not a record\n");
    bridge.input.close_write();
    ASSERT_TRUE(bridge.wait_end());
    EXPECT_EQ(bridge.nonce_rx.recv_blocking(5s), std::nullopt);
}

TEST(StdioBridge, InvalidUtf8OnInputEndsTheLink) {
    BridgeOnPipes bridge;
    bridge.input.put("fine\n\xfe\xfe\n");
    ASSERT_TRUE(bridge.wait_end());
}

TEST(StdioBridge, WritesPageLinesVerbatimInQueueOrder) {
    BridgeOnPipes bridge;
    for (std::string line : {"hello", "{\"type\":\"log\",\"value\":\"x\"}", "", "two\nlines"})
        ASSERT_TRUE(bridge.page_tx.send(line).sent());
    std::string expected = "hello\n{\"type\":\"log\",\"value\":\"x\"}\n\ntwo\nlines\n";
    EXPECT_EQ(bridge.read_output(expected.size()), expected);
}

TEST(StdioBridge, FailedWriteOfAPageLineEndsTheLink) {
    BridgeOnPipes bridge;
    bridge.output.close_read();
    ASSERT_TRUE(bridge.page_tx.send("lost").sent());
    ASSERT_TRUE(bridge.wait_end());
    EXPECT_EQ(bridge.end_count, 1);
}

TEST(StdioBridge, ClosedPageLineQueueEndsTheLink) {
    BridgeOnPipes bridge;
    bridge.page_tx = {};
    ASSERT_TRUE(bridge.wait_end());
}

TEST(LineWriter, LinesOfTwoWritersNeverInterleave) {
    Pipe pipe;
    LineWriter writer(pipe.write);
    constexpr int kLines = 300;
    auto line_of = [](char who, int i) { return std::string(1, who) + std::to_string(i) + std::string(9000, who); };
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(pipe.read, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    });
    std::thread a([&] {
        for (int i = 0; i < kLines; ++i) writer.write_record(line_of('a', i));
    });
    std::thread b([&] {
        for (int i = 0; i < kLines; ++i) ASSERT_TRUE(writer.write_page_line(line_of('b', i)));
    });
    a.join();
    b.join();
    ASSERT_TRUE(writer.flush(std::chrono::seconds(10)));
    pipe.close_write();
    reader.join();
    int next_a = 0, next_b = 0;
    size_t pos = 0;
    while (pos < got.size()) {
        size_t end = got.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = got.substr(pos, end - pos);
        pos = end + 1;
        if (line[0] == 'a') {
            ASSERT_EQ(line, line_of('a', next_a++));
        } else {
            ASSERT_EQ(line, line_of('b', next_b++));
        }
    }
    EXPECT_EQ(next_a, kLines);
    EXPECT_EQ(next_b, kLines);
}

TEST(LineWriter, AParentThatDoesNotReadCostsPageLinesButNeverTheHostsRecords) {
    testing_support::Watchdog watchdog(std::chrono::seconds(20), "a line for the parent waited on it");
    Pipe pipe;
    ASSERT_GT(::fcntl(pipe.write, F_SETPIPE_SZ, 4096), 0);
    constexpr size_t kBound = 16 * 1024;
    LineWriter writer(pipe.write, kBound);
    auto page_line = [](int i) { return "page " + std::to_string(i) + " " + std::string(1000, 'p'); };
    auto record = [](int i) { return R"({"type":"log","value":"record )" + std::to_string(i) + "\"}"; };
    constexpr int kLines = 200;  // ten times what the pipe and the bound hold
    for (int i = 0; i < kLines; ++i) {
        ASSERT_TRUE(writer.write_page_line(page_line(i)));  // returns at once, taken or dropped
        if (i % 50 == 0) writer.write_record(record(i));
    }
    const uint64_t dropped = writer.dropped_page_lines();
    EXPECT_GT(dropped, 0u);

    // The parent reads again: every record, and the page lines that were kept, whole and in order.
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(pipe.read, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    });
    ASSERT_TRUE(writer.flush(std::chrono::seconds(10)));
    pipe.close_write();
    reader.join();
    std::vector<std::string> records;
    int pages = 0, last_page = -1;
    size_t pos = 0;
    for (size_t end; (end = got.find('\n', pos)) != std::string::npos; pos = end + 1) {
        std::string line = got.substr(pos, end - pos);
        if (line.rfind("page ", 0) != 0) {
            records.push_back(line);
            continue;
        }
        int n = std::stoi(line.substr(5));
        EXPECT_GT(n, last_page);
        EXPECT_EQ(line, page_line(n));
        last_page = n;
        ++pages;
    }
    EXPECT_EQ(pos, got.size());
    EXPECT_EQ(records, (std::vector<std::string>{record(0), record(50), record(100), record(150)}));
    EXPECT_EQ(uint64_t(pages) + dropped, uint64_t(kLines));
}

TEST(LineWriter, FlushGivesUpOnAParentThatDoesNotRead) {
    Pipe pipe;
    LineWriter writer(pipe.write);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(writer.write_page_line(std::string(4096, 'x')));
    EXPECT_FALSE(writer.flush(std::chrono::milliseconds(50)));
    pipe.close_read();  // the writer's write in progress fails, and it can stop
}
