#include "support/channels.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace support::channel;

namespace {

template <class F>
void run_coroutine(F f) {
    asio::io_context io;
    bool done = false;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        co_await f();
        done = true;
    }, asio::detached);
    io.run_for(std::chrono::seconds(10));
    ASSERT_TRUE(done) << "coroutine did not finish";
}

}  // namespace

TEST(Channels, UnboundedKeepsOrderAcrossThreadsAndEndsWhenSendersAreGone) {
    auto [tx, rx] = unbounded<int>();
    std::thread producer([tx = std::move(tx)] {
        for (int i = 0; i < 1000; ++i) ASSERT_FALSE(tx.send(i));
    });
    std::vector<int> got;
    run_coroutine([&, rx = &rx]() -> asio::awaitable<void> {
        while (auto v = co_await rx->recv()) got.push_back(*v);
    });
    producer.join();
    ASSERT_EQ(got.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(got[i], i);
}

TEST(Channels, BoundedTrySendGivesTheValueBackWhenFullOrClosed) {
    auto [tx, rx] = bounded<std::string>(1);
    EXPECT_FALSE(tx.try_send("a"));
    auto full = tx.try_send("b");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->reason, SendError::Full);
    EXPECT_EQ(full->value, "b");
    rx.close();
    auto closed = tx.try_send("c");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->reason, SendError::Closed);
    EXPECT_EQ(closed->value, "c");
}

TEST(Channels, OneshotDroppedWithoutSendingGivesNullopt) {
    auto [tx, rx] = oneshot<int>();
    { auto dropped = std::move(tx); }
    EXPECT_EQ(rx.recv_blocking(std::chrono::seconds(1)), std::nullopt);
}

TEST(Channels, BroadcastWakesSubscriberAndClosesWhenSendersAreGone) {
    auto [tx, rx] = broadcast<int>();
    std::optional<int> first, second;
    asio::io_context io;
    asio::co_spawn(io, [&, rx = &rx]() -> asio::awaitable<void> {
        first = co_await rx->recv();
        second = co_await rx->recv();
    }, asio::detached);
    io.poll();
    EXPECT_FALSE(tx.send(1));
    io.poll();
    { auto gone = std::move(tx); }
    io.run_for(std::chrono::seconds(5));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, std::nullopt);
}
