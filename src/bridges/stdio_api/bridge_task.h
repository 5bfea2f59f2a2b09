#pragma once
// The stdio bridge's work: reads standard input line by line on a thread of its own (blocking
// reads never occupy a runtime worker), passes the parent's nonce on once, writes the page's
// lines to standard output verbatim, and signals the end of the parent link exactly once.

#include <asio/any_io_executor.hpp>
#include <functional>
#include <string>

#include "bridges/stdio_api/output.h"
#include "bridges/stdio_api/parent_nonce.h"
#include "support/channels.h"

namespace pellory_host::stdio_api {

struct BridgeStreams {
    int input_fd;        // standard input
    LineWriter* output;  // standard output's process-wide writer
};

// Starts the bridge and returns at once.
// - Input: each line is read on the reader's own thread; while the nonce is awaited, a "nonce" record passes
//   its value on through `nonce` (once), and then nothing more is read as a record. Lines are
//   not kept: nothing in the host consumes them.
// - Output: each text of `page_lines` is handed to the writer as one line, unchanged, in queue
//   order; the writer's thread writes it (and drops it when the parent is too far behind).
// - `on_end` runs once, at the first of: end of input, a read failure or a line that is not
//   UTF-8, `page_lines` closed, a failed write of a page line. It is released once both halves
//   have stopped (the reader stops at the end of input, the writer when its queue closes or it
//   meets the failed write).
void start_bridge(asio::any_io_executor executor, BridgeStreams streams, ParentNonceSender nonce,
                  support::channel::Receiver<std::string> page_lines, std::function<void()> on_end);

}  // namespace pellory_host::stdio_api
