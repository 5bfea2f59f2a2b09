#include "bridges/document_api/frame_reader.h"

#include <algorithm>
#include <asio/error.hpp>

namespace pellory_host::document_api::frame_reader {
namespace {

// Grows the body to `size` bytes; its buffer doubles as it grows, but never past the whole body.
void grow(std::string& body, size_t size, size_t length) {
    if (size > body.capacity() && 2 * body.capacity() >= length) {
        std::string whole;
        whole.reserve(length);  // a new, small string takes the exact size
        whole.append(body);
        body.swap(whole);
    }
    body.resize(size);
}

}  // namespace

asio::awaitable<std::error_code> read_prefix(byte_stream::ByteStream& stream, unsigned char (&prefix)[4],
                                             Progress progressed) {
    size_t done = 0;
    while (done < sizeof prefix) {
        auto [ec, n] = co_await stream.read_some(asio::buffer(prefix + done, sizeof prefix - done));
        if (ec) co_return ec;
        done += n;
        if (progressed && !progressed(n)) co_return asio::error::operation_aborted;
    }
    co_return std::error_code();
}

asio::awaitable<std::error_code> read_body(byte_stream::ByteStream& stream, uint32_t length, std::string& body,
                                           Progress progressed, Room room) {
    body.clear();
    while (body.size() < length) {
        if (auto ec = co_await stream.wait_readable(); ec) co_return ec;
        const size_t at = body.size();
        // At the end of the stream nothing waits: one byte lets the read report the end.
        const size_t wanted = std::clamp<size_t>(stream.readable(), 1, length - at);
        if (room && !co_await room(at + wanted)) co_return asio::error::operation_aborted;
        grow(body, at + wanted, length);
        auto [ec, n] = co_await stream.read_some(asio::buffer(body.data() + at, wanted));
        body.resize(at + n);
        if (ec) co_return ec;
        if (progressed && !progressed(n)) co_return asio::error::operation_aborted;
    }
    co_return std::error_code();
}

}  // namespace pellory_host::document_api::frame_reader
