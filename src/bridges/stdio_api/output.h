#pragma once
// Writing to the parent: every line (a record or a page text) is written whole, text and line
// feed, under one process-wide lock, so lines of different writers never interleave.

#include <mutex>
#include <string_view>

#include "bridges/stdio_api/stdio_message.h"

namespace pellory_host::stdio_api {

class LineWriter {
public:
    explicit LineWriter(int fd) : fd_(fd) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The process-wide writer of standard output.
    static LineWriter& standard_output();

    // Writes text and one line feed as one line. False when the write failed (the line may
    // then be lost in part or in whole).
    bool write_line(std::string_view text);

private:
    std::mutex mutex_;
    int fd_;
};

// Writes one record as one line on standard output. Safe from any thread; a failed write is
// ignored and the record is lost.
void output_to_parent(const StdioMessage& message);

}  // namespace pellory_host::stdio_api
