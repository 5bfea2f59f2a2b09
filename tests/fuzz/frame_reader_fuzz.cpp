// A client's byte stream cut into frames: length prefixes and bodies as the connection reads them.
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bridges/document_api/frame_reader.h"
#include "bridges/document_api/framing.h"
#include "support/utf8.h"

namespace {

namespace da = pellory_host::document_api;

class BytesStream : public da::byte_stream::ByteStream {
public:
    BytesStream(asio::io_context& io, const uint8_t* data, size_t size) : socket_(io), data_(data), left_(size) {}
    asio::awaitable<std::error_code> wait_readable() override { co_return std::error_code(); }
    size_t readable() override { return left_; }
    asio::awaitable<std::pair<std::error_code, size_t>> read_some(asio::mutable_buffer buffer) override {
        if (left_ == 0) co_return std::pair{std::error_code(asio::error::eof), size_t{0}};
        size_t n = std::min(left_, buffer.size());
        std::memcpy(buffer.data(), data_, n);
        data_ += n;
        left_ -= n;
        co_return std::pair{std::error_code(), n};
    }
    asio::awaitable<std::error_code> write_all(asio::const_buffer) override { co_return std::error_code(); }
    asio::ip::tcp::socket& socket() override { return socket_; }

private:
    asio::ip::tcp::socket socket_;
    const uint8_t* data_;
    size_t left_;
};

asio::awaitable<void> read_frames(da::byte_stream::ByteStream& stream) {
    bool first = true;
    while (true) {
        unsigned char prefix[4];
        if (co_await da::frame_reader::read_prefix(stream, prefix)) co_return;
        uint32_t length = da::framing::decode_length(prefix);
        if (length > (first ? da::framing::kMaxFirstFrame : da::framing::kMaxFrame)) co_return;
        std::string body;
        if (co_await da::frame_reader::read_body(stream, length, body)) co_return;
        (void)support::utf8::is_valid(body);
        first = false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    asio::io_context io;
    BytesStream stream(io, data, size);
    auto done = asio::co_spawn(io, read_frames(stream), asio::use_future);
    io.run();
    done.get();
    return 0;
}
