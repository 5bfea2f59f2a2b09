#pragma once
// Writing to the parent: every line (a record or a page text) is written whole, text and line
// feed, by one writer thread in the order the lines were handed over, so lines of different
// writers never interleave and no caller ever waits on the parent.
//
// A parent that stops reading costs page lines, never the host's own records and never memory
// without bound: page lines that would make those waiting behind the line under way cost more
// than kMaxWaitingPageCost (what they hold in memory, support/queued_cost.h) are dropped and
// counted. The host's log says when dropping starts and,
// once the parent has read up, how many lines went missing.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "bridges/stdio_api/stdio_message.h"

namespace pellory_host::stdio_api {

// How long an exiting host lets the lines it has handed over leave (LineWriter::flush).
inline constexpr std::chrono::milliseconds kExitFlushLimit{500};

class LineWriter {
public:
    static constexpr size_t kMaxWaitingPageCost = 64 * 1024 * 1024;

    explicit LineWriter(int fd, size_t max_waiting_page_cost = kMaxWaitingPageCost);
    // Stops the writer thread once a write in progress has ended; lines still waiting are dropped.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The process-wide writer of standard output.
    static LineWriter& standard_output();

    // One of the host's own records: it waits its turn, however many lines wait before it.
    void write_record(std::string_view line);
    // One page text: dropped (and counted) when the page lines waiting would pass the bound.
    // False, and not queued, once a page text has failed to be written.
    bool write_page_line(std::string text);
    // `action` runs once, on the writer thread, when a page text fails to be written (standard
    // output is gone). An empty action takes the earlier one back.
    void on_page_line_failure(std::function<void()> action);
    // Waits until every line handed over has been written (or has failed), at most `limit`;
    // false when lines still wait.
    bool flush(std::chrono::milliseconds limit);

    uint64_t dropped_page_lines() const;

private:
    struct Line {
        std::string text;  // with its line feed
        bool page;
    };
    void run();
    // Under the lock: how many page lines went missing since the last report, to be logged once
    // the lock is released; the count starts again.
    uint64_t take_drop_report();

    const int fd_;
    const size_t max_waiting_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Line> lines_;        // the front one is the one under way
    size_t waiting_page_cost_ = 0;  // what the page lines behind the front one cost
    bool page_line_failed_ = false;
    bool stop_ = false;
    uint64_t unreported_drops_ = 0;
    uint64_t dropped_ = 0;
    std::function<void()> on_failure_;
    std::thread thread_;
};

// Writes one record as one line on standard output. Safe from any thread, never waits; a failed
// write is ignored and the record is lost.
void output_to_parent(const StdioMessage& message);

}  // namespace pellory_host::stdio_api
