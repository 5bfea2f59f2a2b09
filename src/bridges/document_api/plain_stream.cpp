#include "bridges/document_api/plain_stream.h"

#include "bridges/document_api/asio_stream_io.h"
#include "bridges/document_api/descriptors.h"

#include <array>

namespace pellory_host::document_api::plain_stream {
namespace {

class PlainStream final : public byte_stream::ByteStream {
public:
    explicit PlainStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

    asio::awaitable<std::error_code> wait_readable() override {
        auto [ec] = co_await socket_.async_wait(asio::ip::tcp::socket::wait_read,
                                                asio::experimental::as_tuple(asio::use_awaitable));
        co_return ec;
    }
    size_t readable() override { return descriptors::unread_bytes(socket_.native_handle()); }
    asio::awaitable<std::pair<std::error_code, size_t>> read_some(asio::mutable_buffer buffer) override {
        return asio_stream_io::read_some(socket_, buffer);
    }
    asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) override {
        return asio_stream_io::write_all(socket_, buffer);
    }
    // Prefix and body in one gathering write: one system call for a frame the socket takes whole.
    asio::awaitable<std::error_code> write_frame(asio::const_buffer prefix, asio::const_buffer body) override {
        return asio_stream_io::write_all(socket_, std::array<asio::const_buffer, 2>{prefix, body});
    }
    asio::ip::tcp::socket& socket() override { return socket_; }

private:
    asio::ip::tcp::socket socket_;
};

}  // namespace

std::unique_ptr<byte_stream::ByteStream> make_plain_stream(asio::ip::tcp::socket socket) {
    return std::make_unique<PlainStream>(std::move(socket));
}

}  // namespace pellory_host::document_api::plain_stream
