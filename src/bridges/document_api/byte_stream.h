#pragma once
// An established connection to a companion client: plain TCP or one of the two TLS stacks.
// One read and one write may be outstanding at once when both run on the connection's strand.

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>
#include <system_error>

namespace pellory_host::document_api::byte_stream {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads exactly buffer.size() bytes.
    virtual asio::awaitable<std::error_code> read_exact(asio::mutable_buffer buffer) = 0;
    // Writes every byte of buffer; a write that accepts nothing is an error.
    virtual asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) = 0;
    // The TCP socket underneath, for cancelling and socket options.
    virtual asio::ip::tcp::socket& socket() = 0;
};

}  // namespace pellory_host::document_api::byte_stream
