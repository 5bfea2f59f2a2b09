#pragma once
// Reading one frame from a client: its length prefix, then its body. The body grows only as its
// bytes arrive, so a length prefix alone makes the host hold nothing, and each read, however
// small, is reported as it happens.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include "bridges/document_api/byte_stream.h"

namespace pellory_host::document_api::frame_reader {

// Told after each read with the number of bytes it brought; false stops the reading.
using Progress = std::function<bool(size_t)>;
// Asked before the body's buffer grows to this many bytes (it grows only by bytes that have
// arrived); completes with false, which stops the reading, when the room is not given.
using Room = std::function<asio::awaitable<bool>(size_t)>;

// Reads the 4-byte prefix; the stream's error when it ends first, operation_aborted when
// `progressed` stopped it.
asio::awaitable<std::error_code> read_prefix(byte_stream::ByteStream& stream, unsigned char (&prefix)[4],
                                             Progress progressed = {});

// Reads `length` bytes into body (replacing what it held); the stream's error when it ends first,
// operation_aborted when `progressed` or `room` stopped it. The body's buffer never holds more
// than twice what has arrived, nor more than `length`.
asio::awaitable<std::error_code> read_body(byte_stream::ByteStream& stream, uint32_t length, std::string& body,
                                           Progress progressed = {}, Room room = {});

}  // namespace pellory_host::document_api::frame_reader
