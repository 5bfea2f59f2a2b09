#include "bridges/document_api/frame_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <cstring>
#include <deque>
#include <numeric>
#include <vector>

namespace pellory_host::document_api::frame_reader {
namespace {

// A client whose bytes arrive in the given pieces, one piece per wait, and whose stream then ends.
class PiecesStream : public byte_stream::ByteStream {
public:
    PiecesStream(asio::io_context& io, std::vector<size_t> pieces)
        : socket_(io), pieces_(pieces.begin(), pieces.end()) {}
    asio::awaitable<std::error_code> wait_readable() override {
        if (arrived_ == 0 && !pieces_.empty()) {
            arrived_ = pieces_.front();
            pieces_.pop_front();
        }
        co_return std::error_code();
    }
    size_t readable() override { return arrived_; }
    asio::awaitable<std::pair<std::error_code, size_t>> read_some(asio::mutable_buffer buffer) override {
        co_await wait_readable();
        if (arrived_ == 0) co_return std::pair{std::error_code(asio::error::eof), size_t{0}};
        size_t n = std::min(arrived_, buffer.size());
        std::memset(buffer.data(), 'x', n);
        arrived_ -= n;
        co_return std::pair{std::error_code(), n};
    }
    asio::awaitable<std::error_code> write_all(asio::const_buffer) override { co_return std::error_code(); }
    asio::ip::tcp::socket& socket() override { return socket_; }

private:
    asio::ip::tcp::socket socket_;
    std::deque<size_t> pieces_;
    size_t arrived_ = 0;
};

struct Reading {
    std::error_code ec;
    std::string body;
    std::vector<size_t> progress;  // bytes per read, as reported
    std::vector<size_t> room;      // sizes asked for
};

Reading read(std::vector<size_t> pieces, uint32_t length) {
    asio::io_context io;
    PiecesStream stream(io, std::move(pieces));
    Reading r;
    auto done = asio::co_spawn(io,
                               read_body(
                                   stream, length, r.body,
                                   [&](size_t n) {
                                       r.progress.push_back(n);
                                       return true;
                                   },
                                   [&](size_t size) -> asio::awaitable<bool> {
                                       r.room.push_back(size);
                                       co_return true;
                                   }),
                               asio::use_future);
    io.run();
    r.ec = done.get();
    return r;
}

constexpr uint32_t kPiece = 64 * 1024;

TEST(FrameReader, TheBodyGrowsOnlyAsItsBytesArriveAndEveryReadIsReported) {
    // A 64 MiB announcement followed by 16 bytes holds about those bytes, not the whole.
    auto stalled = read({16}, 64u * 1024 * 1024);
    EXPECT_EQ(stalled.ec, asio::error::eof);
    EXPECT_LE(stalled.body.capacity(), 32u);
    EXPECT_EQ(stalled.progress, (std::vector<size_t>{16}));
    EXPECT_EQ(stalled.room, (std::vector<size_t>{16, 17}));  // the last asks for the byte that shows the end

    struct Case {
        std::vector<size_t> pieces;
        uint32_t length;
    };
    for (const auto& c : std::vector<Case>{{{}, 0},
                                           {{1}, 1},
                                           {{1, 1, 1, 1, 1}, 5},
                                           {{kPiece - 1, 1}, kPiece},
                                           {{3 * kPiece + 7}, 3 * kPiece + 7},
                                           {{100, 5000}, 3000}}) {
        SCOPED_TRACE(c.length);
        auto r = read(c.pieces, c.length);
        EXPECT_FALSE(r.ec);
        EXPECT_EQ(r.body, std::string(c.length, 'x'));
        EXPECT_EQ(std::accumulate(r.progress.begin(), r.progress.end(), size_t{0}), c.length);
        EXPECT_LE(r.body.capacity(), std::max<size_t>(c.length, 15));
        // Room is asked before each read, never beyond what has arrived or the body's length.
        EXPECT_EQ(r.room.size(), r.progress.size());
        size_t arrived = 0;
        for (size_t i = 0; i < r.room.size(); ++i) {
            arrived += i < c.pieces.size() ? c.pieces[i] : 0;
            EXPECT_LE(r.room[i], std::min<size_t>(arrived, c.length));
        }
    }
}

}  // namespace
}  // namespace pellory_host::document_api::frame_reader
