#include "support/channels.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <string>
#include <thread>
#include <vector>

using namespace support::channel;

namespace {

template <class F>
void run_coroutine(F f) {
    asio::io_context io;
    bool done = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            co_await f();
            done = true;
        },
        asio::detached);
    io.run_for(std::chrono::seconds(10));
    ASSERT_TRUE(done) << "coroutine did not finish";
}

}  // namespace

TEST(Channels, UnboundedKeepsOrderAcrossThreadsAndEndsWhenSendersAreGone) {
    auto [tx, rx] = unbounded<int>();
    std::thread producer([tx = std::move(tx)] {
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(i).sent());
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
    EXPECT_TRUE(tx.try_send("a").sent());
    auto full = tx.try_send("b");
    ASSERT_TRUE(full.failed());
    EXPECT_EQ(full.error().reason, SendError::Full);
    EXPECT_EQ(full.error().value, "b");
    rx.close();
    auto closed = tx.try_send("c");
    ASSERT_TRUE(closed.failed());
    EXPECT_EQ(closed.error().reason, SendError::Closed);
    EXPECT_EQ(closed.error().value, "c");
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
    asio::co_spawn(
        io,
        [&, rx = &rx]() -> asio::awaitable<void> {
            first = co_await rx->recv();
            second = co_await rx->recv();
        },
        asio::detached);
    io.poll();
    EXPECT_TRUE(tx.send(1).sent());
    io.poll();
    { auto gone = std::move(tx); }
    io.run_for(std::chrono::seconds(5));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, std::nullopt);
}

TEST(Channels, ClosedReceiverReceivesNothingAndSendersSeeItClosed) {
    auto [tx, rx] = unbounded<int>();
    ASSERT_TRUE(tx.send(1).sent());
    rx.close();
    EXPECT_EQ(rx.try_recv(), std::nullopt);
    EXPECT_EQ(rx.recv_blocking(std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(rx.size(), 0u);
    std::optional<int> awaited = 7;
    run_coroutine([&, rx = &rx]() -> asio::awaitable<void> { awaited = co_await rx->recv(); });
    EXPECT_EQ(awaited, std::nullopt);
    EXPECT_TRUE(tx.is_closed());
    EXPECT_EQ(tx.send(2).error().reason, SendError::Closed);
}

// A coroutine parked on a receive when its context goes away is freed with the context, though
// the channel it waits on is held by that very coroutine: channel -> waiter -> frame -> receiver.
TEST(Channels, WaitParkedAtContextShutdownIsFreedWithTheContext) {
    auto [tx, rx] = unbounded<int>();
    auto [btx, brx] = broadcast<int>();
    std::weak_ptr<int> queue_frame, broadcast_frame;
    {
        asio::io_context io;
        auto spawn_parked = [&](std::weak_ptr<int>& frame, auto wait) {
            auto alive = std::make_shared<int>(0);
            frame = alive;
            asio::co_spawn(
                io, [alive, wait = std::move(wait)]() mutable -> asio::awaitable<void> { co_await wait(); },
                asio::detached);
        };
        spawn_parked(queue_frame, [rx = std::move(rx)]() mutable { return rx.recv(); });
        spawn_parked(broadcast_frame, [brx = std::move(brx)]() mutable { return brx.recv(); });
        io.poll();
        EXPECT_FALSE(queue_frame.expired());
        EXPECT_FALSE(broadcast_frame.expired());
        EXPECT_FALSE(tx.is_closed());
    }
    EXPECT_TRUE(queue_frame.expired());
    EXPECT_TRUE(broadcast_frame.expired());
    EXPECT_TRUE(tx.is_closed());
    EXPECT_TRUE(btx.send(1).failed());
}
