#include "bridges/document_api/frame_reader.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <cstring>

namespace pellory_host::document_api::frame_reader {
namespace {

// A client that sends `available` bytes and then ends its stream.
class ShortStream : public byte_stream::ByteStream {
public:
    explicit ShortStream(asio::io_context& io, size_t available) : socket_(io), available_(available) {}
    asio::awaitable<std::error_code> read_exact(asio::mutable_buffer buffer) override {
        if (buffer.size() > available_) co_return asio::error::eof;
        std::memset(buffer.data(), 'x', buffer.size());
        available_ -= buffer.size();
        co_return std::error_code();
    }
    asio::awaitable<std::error_code> write_all(asio::const_buffer) override { co_return std::error_code(); }
    asio::ip::tcp::socket& socket() override { return socket_; }

private:
    asio::ip::tcp::socket socket_;
    size_t available_;
};

std::error_code read(size_t available, uint32_t length, std::string& body) {
    asio::io_context io;
    ShortStream stream(io, available);
    auto done = asio::co_spawn(io, read_body(stream, length, body), asio::use_future);
    io.run();
    return done.get();
}

TEST(FrameReader, TheBodyGrowsOnlyAsItsBytesArrive) {
    // A 64 MiB announcement followed by a few bytes reserves about one chunk, not the whole.
    std::string body;
    EXPECT_EQ(read(100, 64u * 1024 * 1024, body), asio::error::eof);
    EXPECT_LE(body.capacity(), 2 * kReadChunk);

    for (size_t length : {size_t{0}, size_t{1}, kReadChunk - 1, kReadChunk, 3 * kReadChunk + 7}) {
        SCOPED_TRACE(length);
        std::string whole;
        EXPECT_FALSE(read(length, static_cast<uint32_t>(length), whole));
        EXPECT_EQ(whole, std::string(length, 'x'));
    }
}

}  // namespace
}  // namespace pellory_host::document_api::frame_reader
