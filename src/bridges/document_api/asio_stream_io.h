#pragma once
// Reads and whole-buffer writes on an asio stream (a TCP socket, or a TLS stream over one), as
// the byte streams built on such a stream answer them.

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <system_error>
#include <utility>

namespace pellory_host::document_api::asio_stream_io {

template <class Stream>
asio::awaitable<std::pair<std::error_code, size_t>> read_some(Stream& stream, asio::mutable_buffer buffer) {
    auto [ec, n] = co_await stream.async_read_some(buffer, asio::experimental::as_tuple(asio::use_awaitable));
    co_return std::pair{ec, n};
}

template <class Stream, class Buffers = asio::const_buffer>
asio::awaitable<std::error_code> write_all(Stream& stream, Buffers buffers) {
    auto [ec, n] = co_await asio::async_write(stream, buffers, asio::experimental::as_tuple(asio::use_awaitable));
    if (!ec && n != asio::buffer_size(buffers)) ec = asio::error::eof;
    co_return ec;
}

}  // namespace pellory_host::document_api::asio_stream_io
