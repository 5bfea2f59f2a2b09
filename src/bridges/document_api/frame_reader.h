#pragma once
// Reading one frame's body from a client. The body grows as its bytes arrive, never ahead of
// them by more than kReadChunk, so a length prefix alone makes the host reserve nothing.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include "bridges/document_api/byte_stream.h"

namespace pellory_host::document_api::frame_reader {

inline constexpr size_t kReadChunk = 64 * 1024;

// Told after each chunk of the body has arrived; false stops the reading.
using Progress = std::function<bool()>;

// Reads `length` bytes into body (replacing what it held); the stream's error when it ends first,
// operation_aborted when `progressed` stopped it.
asio::awaitable<std::error_code> read_body(byte_stream::ByteStream& stream, uint32_t length, std::string& body,
                                           Progress progressed = {});

}  // namespace pellory_host::document_api::frame_reader
