// The monitor under the pointer: the producer's change detection on the stand-in displays, and
// the JSON the pages get for monitors and pointer events.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <limits>
#include <stdexcept>

#include "overlay/mouse_tracking/pipeline.h"
#include "overlay/mouse_tracking/pointer_monitor.h"
#include "platform/macos/core_graphics/pointer.h"
#include "platform/macos/testing/testing_pointer.h"
#include "platform/macos/testing/testing_windows.h"
#include "support/spawn_task.h"

namespace {

using namespace pellory_host::mouse_tracking;
using pellory_host::pointer_events::Monitor;
using pellory_host::pointer_events::PointerEventDidEmit;
using pellory_host::pointer_events::PointerEventKind;
using pellory_host::pointer_events::PointerMonitorDidChange;

struct Displays : ::testing::Test {
    void SetUp() override {
        auto second = macos::testing::default_display();
        second.id = 2;
        second.bounds = {{1440, 0}, {1440, 900}};  // the same display model, right of the first
        macos::testing::set_displays({macos::testing::default_display(), second});
    }
    void TearDown() override {
        macos::testing::reset_displays();
        macos::testing::reset_pointer();
    }
    static void point_at(double x, double y) { macos::CGWarpMouseCursorPosition({x, y}); }
};

TEST_F(Displays, CrossingToAnIdenticalSecondDisplayIsReportedOnce) {
    MonitorChangeDetector detector;
    point_at(100, 100);
    auto first = detector.poll();
    ASSERT_TRUE(first) << "the first poll reports the display under the pointer";
    ASSERT_TRUE(first->monitor);
    EXPECT_EQ(first->monitor->position.x, 0);
    EXPECT_FALSE(detector.poll());

    point_at(2000, 100);
    auto crossed = detector.poll();
    ASSERT_TRUE(crossed);
    ASSERT_TRUE(crossed->monitor);
    EXPECT_EQ(crossed->monitor->position.x, 2880);  // 1440 points at scale 2
    EXPECT_EQ(crossed->monitor->size.width, 2880u);
    EXPECT_EQ(crossed->monitor->scale_factor, 2);

    point_at(2100, 300);
    EXPECT_FALSE(detector.poll()) << "staying on the display reports nothing";

    point_at(-50, -50);
    auto outside = detector.poll();
    ASSERT_TRUE(outside);
    EXPECT_FALSE(outside->monitor);
    EXPECT_FALSE(detector.poll());
}

// The producer's clock in tests: virtual time that a sleep moves on at once, with a hook that
// plays what happens meanwhile. A producer that keeps sleeping without end fails the test.
struct VirtualClock {
    using time_point = ProducerClock::time_point;
    time_point now{};
    std::vector<time_point> sleeps;      // the instants slept until, in order
    std::function<void()> while_asleep;  // runs at each sleep, after the clock moved

    static asio::awaitable<void> sleep(VirtualClock* self, time_point until) {
        self->sleeps.push_back(until);
        if (self->sleeps.size() > 100) throw std::runtime_error("the producer never ended");
        self->now = std::max(self->now, until);
        if (self->while_asleep) self->while_asleep();
        co_return;
    }
    ProducerClock clock() {
        return {[this] { return now; }, [this](time_point until) { return sleep(this, until); }};
    }
    double seconds(time_point t) const { return std::chrono::duration<double>(t - time_point{}).count(); }
};

// Runs the producer on this thread until it ends; false (with the reason) when it failed.
::testing::AssertionResult run_producer(support::channel::Sender<MonitorChangeEvent> sender,
                                        std::function<std::optional<MonitorChangeEvent>()> poll, VirtualClock& clock) {
    asio::io_context io;
    std::exception_ptr failure;
    bool ended = false;
    asio::co_spawn(io, produce_monitor_change_events(std::move(sender), std::move(poll), clock.clock()),
                   [&](std::exception_ptr e) {
                       ended = true;
                       failure = e;
                   });
    io.run();
    if (!ended) return ::testing::AssertionFailure() << "the producer did not end";
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return ::testing::AssertionFailure() << e.what();
        }
    }
    return ::testing::AssertionSuccess();
}

std::optional<std::string> name_of(const MonitorChangeEvent& e) {
    return e.monitor ? e.monitor->name : std::optional<std::string>("(none)");
}

TEST_F(Displays, TheProducerSendsTheFirstDisplayAtOnceThenPollsOnceASecondFromEachPollsStart) {
    using namespace std::chrono_literals;
    auto [tx, rx] = support::channel::bounded<MonitorChangeEvent>(kMonitorChannelCapacity);
    auto receiver = std::make_shared<support::channel::Receiver<MonitorChangeEvent>>(std::move(rx));
    VirtualClock clock;
    MonitorChangeDetector detector;
    point_at(100, 100);
    std::vector<double> polls;
    std::vector<size_t> sent_before_sleep;
    std::vector<MonitorChangeEvent> received;
    auto poll = [&] {
        polls.push_back(clock.seconds(clock.now));
        if (polls.size() == 3) clock.now += 1500ms;  // a slow display query
        return detector.poll();
    };
    clock.while_asleep = [&] {
        while (auto e = receiver->try_recv()) received.push_back(std::move(*e));
        sent_before_sleep.push_back(received.size());
        if (clock.sleeps.size() == 4) point_at(-50, -50);  // off every display
        if (clock.sleeps.size() == 5) {
            receiver.reset();  // the consumer is gone
            point_at(100, 100);
        }
    };
    ASSERT_TRUE(run_producer(std::move(tx), poll, clock));
    EXPECT_EQ(polls, (std::vector<double>{0, 1, 2, 3.5, 4.5, 5.5})) << "a late poll is followed at once";
    std::vector<double> sleeps;
    for (auto t : clock.sleeps) sleeps.push_back(clock.seconds(t));
    EXPECT_EQ(sleeps, (std::vector<double>{1, 2, 3, 4.5, 5.5})) << "no sleep after the send that failed";
    EXPECT_EQ(sent_before_sleep.front(), 1u) << "the display under the pointer went out before the first sleep";
    ASSERT_EQ(received.size(), 2u);
    ASSERT_TRUE(received[0].monitor);
    EXPECT_EQ(received[0].monitor->position.x, 0);
    EXPECT_FALSE(received[1].monitor) << "the pointer left every display";
}

TEST(MonitorProducer, AFullChannelMakesItWaitWithoutPollingAndNothingIsLost) {
    auto [tx, rx] = support::channel::bounded<MonitorChangeEvent>(kMonitorChannelCapacity);
    auto receiver = std::make_shared<support::channel::Receiver<MonitorChangeEvent>>(std::move(rx));
    VirtualClock clock;
    int polls = 0;
    // Every poll finds another display; nobody reads until the channel has been full a while.
    auto poll = [&] {
        ++polls;
        return MonitorChangeEvent{shell::MonitorDescription{"Monitor #" + std::to_string(polls), {}, {}, 1}};
    };
    std::vector<std::optional<std::string>> received;
    auto drain = [&] {
        while (auto e = receiver->try_recv()) received.push_back(name_of(*e));
    };
    int sleeps_while_full = 0;
    clock.while_asleep = [&] {
        if (polls == static_cast<int>(kMonitorChannelCapacity) + 1 && received.empty()) {
            // The eleventh change waits for room; the consumer catches up after three waits.
            if (++sleeps_while_full == 3) drain();
        } else if (polls == static_cast<int>(kMonitorChannelCapacity) + 3) {
            drain();
            receiver.reset();
        }
    };
    ASSERT_TRUE(run_producer(std::move(tx), poll, clock));
    EXPECT_EQ(sleeps_while_full, 3) << "the full channel was waited on without polling, not given up";
    EXPECT_EQ(polls, static_cast<int>(kMonitorChannelCapacity) + 4) << "the send after the consumer left ended it";
    std::vector<std::optional<std::string>> expected;
    for (size_t i = 1; i <= kMonitorChannelCapacity + 3; ++i) expected.push_back("Monitor #" + std::to_string(i));
    EXPECT_EQ(received, expected) << "every change, in order, none dropped while full";
}

TEST(MonitorProducer, EndsAtTheFirstChangeOnceTheConsumerIsGone) {
    auto [tx, rx] = support::channel::bounded<MonitorChangeEvent>(kMonitorChannelCapacity);
    { auto gone = std::move(rx); }
    VirtualClock clock;
    int polls = 0;
    auto poll = [&]() -> std::optional<MonitorChangeEvent> {
        // Nothing changes at first: the producer goes on polling until a change finds no one.
        if (++polls < 3) return std::nullopt;
        return MonitorChangeEvent{};
    };
    ASSERT_TRUE(run_producer(std::move(tx), poll, clock));
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(clock.sleeps.size(), 2u);
}

// The producer started as the pipeline starts its tasks, with a display query that throws.
void run_producer_whose_poll_throws() {
    asio::io_context io;
    auto [tx, rx] = support::channel::bounded<MonitorChangeEvent>(kMonitorChannelCapacity);
    VirtualClock clock;
    auto poll = []() -> std::optional<MonitorChangeEvent> { throw std::runtime_error("the displays cannot be read"); };
    support::spawn_task(io.get_executor(), "monitor producer",
                        produce_monitor_change_events(std::move(tx), poll, clock.clock()));
    io.run();
}

TEST(PointerTasks, AnExceptionEscapingATaskIsAFatalErrorNamingTheTaskWhereItWasStarted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(run_producer_whose_poll_throws(),
                 "panicked at tests/overlay/pointer_monitor_test.cpp:[0-9]+: task 'monitor producer' failed: the "
                 "displays cannot be read");
}

TEST(MonitorComparison, SizeScaleNameAndPositionCount) {
    shell::MonitorDescription base{"Monitor #41234", {2880, 1800}, {0, 0}, 2};
    struct Case {
        const char* name;
        std::optional<shell::MonitorDescription> other;
        bool same;
    };
    auto with = [&](auto change) {
        std::optional<shell::MonitorDescription> d = base;
        change(*d);
        return d;
    };
    const std::vector<Case> cases = {
        {"identical", base, true},
        {"moved", with([](auto& d) { d.position.x = 2880; }), false},
        {"resized", with([](auto& d) { d.size.height = 1600; }), false},
        {"rescaled", with([](auto& d) { d.scale_factor = 1; }), false},
        {"renamed", with([](auto& d) { d.name = std::nullopt; }), false},
        {"absent", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(same_monitor(base, c.other), c.same);
    }
    EXPECT_TRUE(same_monitor(std::nullopt, std::nullopt));
    auto nan = with([](auto& d) { d.scale_factor = std::numeric_limits<double>::quiet_NaN(); });
    EXPECT_FALSE(same_monitor(nan, nan));
}

TEST(PointerJson, PayloadsKeepTheirKeyOrderAndCase) {
    EXPECT_EQ(to_json(PointerEventDidEmit{PointerEventKind::pointermove, {12, 40}, "main/0"}).dump(),
              R"({"kind":"pointermove","position":{"x":12,"y":40},"window_label":"main/0"})");
    EXPECT_EQ(to_json(PointerMonitorDidChange{Monitor{{-2880, 0, 2880, 1800}, 2}}).dump(),
              R"({"monitor":{"bounds":{"x":-2880.0,"y":0.0,"width":2880.0,"height":1800.0},"scaleFactor":2.0}})");
    EXPECT_EQ(to_json(PointerMonitorDidChange{}).dump(), R"({"monitor":null})");
    EXPECT_EQ(to_json(std::optional(Monitor{{0, 0, 1, 1}, std::numeric_limits<double>::infinity()})).dump(),
              R"({"bounds":{"x":0.0,"y":0.0,"width":1.0,"height":1.0},"scaleFactor":null})");
}

}  // namespace
