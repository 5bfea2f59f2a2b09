#pragma once
// An established connection to a companion client: plain TCP or one of the two TLS stacks.
// One read and one write may be outstanding at once when both run on the connection's strand.

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

namespace pellory_host::document_api::byte_stream {

class ByteStream {
public:
    // Bodies up to this size are joined to their prefix before they are written.
    static constexpr size_t kJoinedFrame = 16 * 1024;

    virtual ~ByteStream() = default;
    // Completes once a read would find something: bytes, the end of the stream or an error.
    virtual asio::awaitable<std::error_code> wait_readable() = 0;
    // How many bytes from the client have arrived and wait to be read: no read returns more.
    // Over TLS this counts the records' own bytes too, so a read may return fewer.
    virtual size_t readable() = 0;
    // Reads what has arrived, at least one byte and at most buffer.size(), waiting for the
    // first; the number read, or the error that ended the stream.
    virtual asio::awaitable<std::pair<std::error_code, size_t>> read_some(asio::mutable_buffer buffer) = 0;
    // Writes every byte of buffer; a write that accepts nothing is an error.
    virtual asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) = 0;
    // Writes a frame's prefix and body, neither copied into a new buffer unless it is small: a
    // small frame leaves in one write (one record), a large one as its prefix and its body.
    virtual asio::awaitable<std::error_code> write_frame(asio::const_buffer prefix, asio::const_buffer body) {
        if (body.size() <= kJoinedFrame) {
            std::string joined(static_cast<const char*>(prefix.data()), prefix.size());
            joined.append(static_cast<const char*>(body.data()), body.size());
            co_return co_await write_all(asio::buffer(joined));
        }
        if (auto ec = co_await write_all(prefix); ec) co_return ec;
        co_return co_await write_all(body);
    }
    // The TCP socket underneath, for cancelling and socket options.
    virtual asio::ip::tcp::socket& socket() = 0;
};

}  // namespace pellory_host::document_api::byte_stream
