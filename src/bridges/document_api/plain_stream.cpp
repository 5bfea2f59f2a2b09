#include "bridges/document_api/plain_stream.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

namespace document_api::plain_stream {
namespace {

class PlainStream final : public byte_stream::ByteStream {
public:
    explicit PlainStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

    asio::awaitable<std::error_code> read_exact(asio::mutable_buffer buffer) override {
        auto [ec, n] = co_await asio::async_read(socket_, buffer, asio::experimental::as_tuple(asio::use_awaitable));
        co_return ec;
    }
    asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) override {
        auto [ec, n] = co_await asio::async_write(socket_, buffer, asio::experimental::as_tuple(asio::use_awaitable));
        if (!ec && n != buffer.size()) ec = asio::error::eof;
        co_return ec;
    }
    asio::ip::tcp::socket& socket() override { return socket_; }

private:
    asio::ip::tcp::socket socket_;
};

}  // namespace

std::unique_ptr<byte_stream::ByteStream> make_plain_stream(asio::ip::tcp::socket socket) {
    return std::make_unique<PlainStream>(std::move(socket));
}

}  // namespace document_api::plain_stream
