#pragma once
// Lines for standard error that never hold their writer up. A parent that stops reading its end
// costs lines, dropped and counted, never a thread waiting in a write. Each line goes out whole:
// a line the descriptor takes only in part is finished before any later line, so lines of
// different threads never interleave. When lines were dropped, a note with their number goes out
// first once standard error takes lines again.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace support {

class StderrSink {
public:
    // Writes to a non-blocking description of its own when `fd` is a pipe or a terminal (opened
    // anew, so the flag never reaches whoever else writes to `fd`), and with non-waiting sends
    // when it is a socket. Anything else (a file, /dev/null) is written as it is: it never holds
    // a writer up for long.
    explicit StderrSink(int fd);
    ~StderrSink();
    StderrSink(const StderrSink&) = delete;
    StderrSink& operator=(const StderrSink&) = delete;

    // The process-wide sink of standard error. The first call opens it; make it before the
    // threads that write start.
    static StderrSink& standard_error();

    // One line, its line feed included; dropped when the descriptor takes nothing now.
    void write_line(std::string_view line);
    // Lines dropped so far.
    uint64_t dropped() const;

    // The descriptor it writes to (its own, or `fd`).
    int descriptor() const { return out_; }

private:
    enum class Kind { Plain, NonBlocking, Socket };
    // Bytes written now, without waiting; -1 when the descriptor has failed for good.
    long put(std::string_view bytes);

    mutable std::mutex mutex_;
    int fd_;
    int out_;
    Kind kind_ = Kind::Plain;
    std::string rest_;            // the unwritten end of a line already started
    uint64_t pending_drops_ = 0;  // dropped since the last line that went out
    uint64_t dropped_ = 0;
};

}  // namespace support
