#include "bridges/document_api/plain_stream.h"

#include "bridges/document_api/asio_stream_io.h"

namespace pellory_host::document_api::plain_stream {
namespace {

class PlainStream final : public byte_stream::ByteStream {
public:
    explicit PlainStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

    asio::awaitable<std::error_code> read_exact(asio::mutable_buffer buffer) override {
        return asio_stream_io::read_exact(socket_, buffer);
    }
    asio::awaitable<std::error_code> write_all(asio::const_buffer buffer) override {
        return asio_stream_io::write_all(socket_, buffer);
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
