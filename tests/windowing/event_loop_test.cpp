// The order in which one run of the event loop hands events to the callback, driven through the
// scripted main run loop of the platform stand-in (one script step per wait, virtual clock).

#include "windowing/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/testing/testing.h"
#include "recorder.h"
#include "testing/watchdog.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/testing.h"

namespace {

using kesh::event::Event;
using kesh::event_loop::ControlFlow;
using kesh::event_loop::EventLoop;
using kesh::event_loop::EventLoopProxy;
using kesh::event_loop::EventLoopWindowTarget;
using kesh::platform_impl::platform::AppState;
using kesh::platform_impl::platform::HANDLER;
using kesh::platform_impl::platform::StaticEvent;
using kesh::test::describe;
using kesh::window::WindowId;
using Seq = std::vector<std::string>;

class EventLoopOrder : public ::testing::Test {
protected:
    void SetUp() override { kesh::testing::reset(); }

    // Runs the loop; `step` sees each event with the control flow and may change it.
    template <class F>
    int32_t run(EventLoop<int>& loop, F step) {
        testing_support::Watchdog watchdog;
        return loop.run_return([&](Event<int> ev, const EventLoopWindowTarget<int>&, ControlFlow& flow) {
            seq.push_back(describe(ev));
            step(ev, flow);
        });
    }

    static kesh::event::InternalEvent button(uint32_t n) {
        return kesh::event::InternalEvent(
            kesh::event::DeviceEvent{{}, kesh::event::device_event::Button{n, kesh::event::ElementState::Pressed}});
    }

    Seq seq;
};

// The application's delegate answering reopen and open-URLs, as AppKit sends them.
void reopen(bool has_visible_windows) {
    auto* app = macos::NSApplication::sharedApplication();
    objc::send<objc::BOOL, objc::id, objc::BOOL>(
        app->delegate().get(), "applicationShouldHandleReopen:hasVisibleWindows:", app, has_visible_windows);
}
void open_urls(std::vector<macos::NSURL> urls) {
    auto* app = macos::NSApplication::sharedApplication();
    auto array = macos::NSArray<macos::NSURL>::arrayWithObjects(std::move(urls));
    objc::send<void, objc::id, const macos::NSArray<macos::NSURL>*>(app->delegate().get(), "application:openURLs:", app,
                                                                    &array);
}

bool is_user(const Event<int>& ev, int value) {
    auto* u = ev.get_if<kesh::event::UserEvent<int>>();
    return u && u->value == value;
}

TEST_F(EventLoopOrder, EventsSentBeforeRunArriveAfterInitInSendingOrder) {
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(proxy.send_event(i).has_value());

    int32_t code = run(loop, [](const Event<int>& ev, ControlFlow& flow) {
        if (is_user(ev, 3)) flow = ControlFlow::Exit(0);
    });

    EXPECT_EQ(code, 0);
    Seq expected = {"NewEvents(Init)", "User(1)", "User(2)", "User(3)", "MainEventsCleared", "RedrawEventsCleared",
                    // the stop request wakes the loop once more before the run returns
                    "NewEvents(Poll)", "LoopDestroyed"};
    EXPECT_EQ(seq, expected);
}

TEST_F(EventLoopOrder, TwoProxiesOnTwoThreadsKeepEachProxysOrder) {
    auto loop = EventLoop<int>::create();
    auto first = loop.create_proxy();
    auto second = first;  // a copy is a proxy of its own
    macos::testing::on_main_wait([&] {
        std::thread a([&] {
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(first.send_event(100 + i).has_value());
        });
        std::thread b([&] {
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(second.send_event(200 + i).has_value());
        });
        a.join();
        b.join();
    });
    std::vector<int> got;
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>() && !flow.is_exit()) flow = ControlFlow::Wait();
        if (auto* u = ev.get_if<kesh::event::UserEvent<int>>()) got.push_back(u->value);
        if (got.size() == 6) flow = ControlFlow::Exit(0);
    });

    ASSERT_EQ(got.size(), 6u);
    std::vector<int> from_a, from_b;
    for (int v : got) (v < 200 ? from_a : from_b).push_back(v);
    EXPECT_EQ(from_a, (std::vector<int>{100, 101, 102}));
    EXPECT_EQ(from_b, (std::vector<int>{200, 201, 202}));
}

TEST_F(EventLoopOrder, ExitSetDuringUserEventsStillFinishesTheIterationAndReturnsTheCode) {
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    ASSERT_TRUE(proxy.send_event(1).has_value());
    std::optional<ControlFlow> flow_at_destroy;

    int32_t code = run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (is_user(ev, 1)) {
            flow = ControlFlow::Exit(7);
            AppState::queue_event(StaticEvent{button(5)});
            AppState::queue_redraw(WindowId{42});
        }
        if (ev.is<kesh::event::MainEventsCleared>()) flow = ControlFlow::Wait();  // cannot undo the exit
        if (ev.is<kesh::event::LoopDestroyed>()) flow_at_destroy = flow;
    });

    EXPECT_EQ(code, 7);
    Seq expected = {"NewEvents(Init)",   "User(1)",      "Device(Button { button: 5, state: Pressed })",
                    "MainEventsCleared", "Redraw(42)",   "RedrawEventsCleared",
                    "NewEvents(Poll)",   "LoopDestroyed"};
    EXPECT_EQ(seq, expected);
    ASSERT_TRUE(flow_at_destroy.has_value());
    EXPECT_EQ(*flow_at_destroy, ControlFlow::Exit(7));
}

TEST_F(EventLoopOrder, RedrawRequestsDeliverEachWindowOnceInAskingOrder) {
    auto loop = EventLoop<int>::create();
    int iteration = 0;
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>()) ++iteration;
        if (iteration == 1 && ev.is<kesh::event::NewEvents>()) {
            for (uint64_t id : {1, 1, 2, 1}) AppState::queue_redraw(WindowId{id});
        }
        if (iteration == 2 && ev.is<kesh::event::RedrawEventsCleared>()) flow = ControlFlow::Exit(0);
    });
    Seq expected = {"NewEvents(Init)",     "MainEventsCleared", "Redraw(1)",         "Redraw(2)",
                    "RedrawEventsCleared", "NewEvents(Poll)",   "MainEventsCleared", "RedrawEventsCleared",
                    "NewEvents(Poll)",     "LoopDestroyed"};
    EXPECT_EQ(seq, expected);
}

TEST_F(EventLoopOrder, QueuedEventsFollowUserEventsAndLateOnesWaitForTheNextIteration) {
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    ASSERT_TRUE(proxy.send_event(1).has_value());
    int iteration = 0;
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>()) ++iteration;
        if (iteration == 1 && ev.is<kesh::event::NewEvents>()) {
            AppState::queue_event(StaticEvent{button(1)});
            AppState::queue_event(StaticEvent{button(2)});
        }
        if (auto* d = ev.get_if<kesh::event::DeviceEvent>()) {
            auto& b = std::get<kesh::event::device_event::Button>(d->event);
            if (b.button == 1) AppState::queue_event(StaticEvent{button(3)});  // from inside a delivery
        }
        if (iteration == 2 && ev.is<kesh::event::RedrawEventsCleared>()) flow = ControlFlow::Exit(0);
    });
    Seq expected = {"NewEvents(Init)",
                    "User(1)",
                    "Device(Button { button: 1, state: Pressed })",
                    "Device(Button { button: 2, state: Pressed })",
                    "MainEventsCleared",
                    "RedrawEventsCleared",
                    "NewEvents(Poll)",
                    "Device(Button { button: 3, state: Pressed })",
                    "MainEventsCleared",
                    "RedrawEventsCleared",
                    "NewEvents(Poll)",
                    "LoopDestroyed"};
    EXPECT_EQ(seq, expected);
}

TEST_F(EventLoopOrder, WaitUntilWokenEarlyIsCancelledAndAtTheDeadlineIsReached) {
    using namespace std::chrono_literals;
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    kesh::Instant deadline{};
    std::vector<kesh::event::NewEventsCause> causes;
    double fire_in = 0;

    // First wait: the waker is armed one second ahead; a send ends the wait early.
    macos::testing::on_main_wait([&] {
        auto timer = HANDLER().waker()->timer();
        fire_in = macos::CFRunLoopTimerGetNextFireDate(timer) - macos::CFAbsoluteTimeGetCurrent();
        ASSERT_TRUE(proxy.send_event(1).has_value());
    });
    // Second wait: nothing wakes the loop before the deadline.
    macos::testing::on_main_wait([] {});

    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (auto* n = ev.get_if<kesh::event::NewEvents>()) {
            causes.push_back(n->cause);
            if (causes.size() == 1) {
                deadline = kesh::now() + 1s;
                flow = ControlFlow::WaitUntil(deadline);
            }
            if (causes.size() == 3) flow = ControlFlow::Exit(0);
        }
    });

    EXPECT_NEAR(fire_in, 1.0, 1e-6);
    ASSERT_GE(causes.size(), 3u);
    auto* cancelled = std::get_if<kesh::event::start_cause::WaitCancelled>(&causes[1]);
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(cancelled->requested_resume, std::optional<kesh::Instant>(deadline));
    auto* reached = std::get_if<kesh::event::start_cause::ResumeTimeReached>(&causes[2]);
    ASSERT_NE(reached, nullptr);
    EXPECT_EQ(reached->requested_resume, deadline);
    EXPECT_GE(kesh::now(), deadline);
}

TEST_F(EventLoopOrder, WaitSetAtInitStopsTheWakerAndTheNextWakeIsCancelledWithoutDeadline) {
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    double fire_date = 0;
    macos::testing::on_main_wait([&] {
        fire_date = macos::CFRunLoopTimerGetNextFireDate(HANDLER().waker()->timer());
        ASSERT_TRUE(proxy.send_event(9).has_value());
    });
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>() && !flow.is_exit()) flow = ControlFlow::Wait();
        if (is_user(ev, 9)) flow = ControlFlow::Exit(0);
    });
    EXPECT_EQ(fire_date, 1.7976931348623157e308);
    ASSERT_GE(seq.size(), 3u);
    EXPECT_EQ(seq[0], "NewEvents(Init)");
    EXPECT_EQ(seq[3], "NewEvents(WaitCancelled)");
    EXPECT_EQ(seq[4], "User(9)");
}

TEST_F(EventLoopOrder, PollKeepsIteratingWithPollCauses) {
    auto loop = EventLoop<int>::create();
    int wakes = 0;
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>() && ++wakes == 4) flow = ControlFlow::Exit(0);
    });
    Seq wake_causes;
    for (auto& s : seq) {
        if (s.rfind("NewEvents", 0) == 0) wake_causes.push_back(s);
    }
    Seq expected = {"NewEvents(Init)", "NewEvents(Poll)", "NewEvents(Poll)", "NewEvents(Poll)", "NewEvents(Poll)"};
    EXPECT_EQ(wake_causes, expected);
}

TEST_F(EventLoopOrder, ImmediateDeliveryFromInsideTheCallbackArrivesAfterTheRunningCall) {
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    ASSERT_TRUE(proxy.send_event(1).has_value());
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>() && seq.size() == 1) {
            // The delegate's reopen answer, raised while the callback runs.
            reopen(true);
            seq.push_back("returned");
        }
        if (is_user(ev, 1)) {
            reopen(false);
            flow = ControlFlow::Exit(0);
        }
    });
    Seq expected = {"NewEvents(Init)", "returned",          "Reopen(1)",           "User(1)",
                    "Reopen(0)",       "MainEventsCleared", "RedrawEventsCleared", "NewEvents(Poll)",
                    "LoopDestroyed"};
    EXPECT_EQ(seq, expected);
}

TEST_F(EventLoopOrder, NothingAskedForDuringLoopDestroyedFollowsIt) {
    auto loop = EventLoop<int>::create();
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>()) flow = ControlFlow::Exit(0);
        if (ev.is<kesh::event::LoopDestroyed>()) {
            reopen(true);
        }
    });
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), "LoopDestroyed");
}

TEST_F(EventLoopOrder, OpenedUrlsKeepOnlyThoseThatParse) {
    auto loop = EventLoop<int>::create();
    std::vector<std::string> urls;
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>() && seq.size() == 1) {
            open_urls({{"https://Example.com"}, {"not a url"}, {std::nullopt}});
        }
        if (auto* o = ev.get_if<kesh::event::Opened>()) {
            for (auto& u : o->urls) urls.push_back(u.as_str());
            flow = ControlFlow::Exit(0);
        }
    });
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.com/"}));
}

TEST_F(EventLoopOrder, ApplicationTurnsMouseEventsIntoDeviceEventsBeforePassingThemOn) {
    auto loop = EventLoop<int>::create();
    struct KeyWindow : macos::NSResponder {
        std::vector<macos::NSEventType> got;
        void sendEvent(const macos::NSEvent& e) override { got.push_back(e.type); }
    } key_window;
    macos::NSApplication::setWindowDirectory({[&] { return &key_window; }, nullptr});

    macos::NSEvent moved;
    moved.type = macos::NSEventTypeMouseMoved;
    moved.deltaX = 3;
    macos::NSEvent still = moved;
    still.deltaX = 0;
    macos::NSEvent right;
    right.type = macos::NSEventTypeRightMouseDown;
    right.buttonNumber = 1;
    macos::NSEvent cmd_up;
    cmd_up.type = macos::NSEventTypeKeyUp;
    cmd_up.modifierFlags = macos::NSEventModifierFlagCommand;
    macos::NSEvent key_down;
    key_down.type = macos::NSEventTypeKeyDown;
    for (const auto& e : {moved, still, right, cmd_up, key_down}) macos::testing::inject_event(e);

    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>() && !flow.is_exit()) flow = ControlFlow::Wait();
        if (ev.is<kesh::event::RedrawEventsCleared>() && seq.size() > 3) flow = ControlFlow::Exit(0);
    });

    Seq device;
    for (auto& s : seq) {
        if (s.rfind("Device", 0) == 0) device.push_back(s);
    }
    Seq expected = {"Device(Motion { axis: 0, value: 3 })", "Device(MouseMotion { delta: (3, 0) })",
                    "Device(Button { button: 1, state: Pressed })"};
    EXPECT_EQ(device, expected);
    // The Command key-up went to the key window directly; the key-down through the routing.
    EXPECT_EQ(key_window.got, (std::vector<macos::NSEventType>{macos::NSEventTypeKeyUp, macos::NSEventTypeKeyDown}));
}

TEST_F(EventLoopOrder, SendingAfterTheLoopIsGoneGivesTheEventBack) {
    std::optional<EventLoopProxy<std::string>> proxy;
    {
        auto loop = EventLoop<std::string>::create();
        proxy.emplace(loop.create_proxy());
        auto clone = *proxy;
        { auto dropped = clone; }
        EXPECT_TRUE(clone.send_event("still open").has_value());
    }
    auto result = proxy->send_event("late");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().event, "late");
}

TEST_F(EventLoopOrder, ScaleFactorChangeAppliesTheSizeTheCallbackChooses) {
    using kesh::platform_impl::platform::DpiChangedProxy;
    using kesh::platform_impl::platform::EventProxy;
    auto loop = EventLoop<int>::create();
    std::vector<kesh::dpi::PointSize> content_sizes;
    auto proxy_for = [&](uint64_t id) {
        return EventProxy{DpiChangedProxy{
            {WindowId{id}, nullptr, [&](kesh::dpi::PointSize s) { content_sizes.push_back(s); }}, {100.25, 50}, 2.0}};
    };
    std::vector<kesh::dpi::PixelSize<uint32_t>> offered;
    run(loop, [&](const Event<int>& ev, ControlFlow& flow) {
        if (ev.is<kesh::event::NewEvents>() && seq.size() == 1) {
            AppState::queue_event(proxy_for(1));  // left alone
            AppState::queue_event(proxy_for(2));  // width doubled
        }
        if (auto* w = ev.get_if<kesh::event::WindowEvent>()) {
            auto& change = std::get<kesh::event::window_event::ScaleFactorChanged>(w->event);
            offered.push_back(*change.new_inner_size);
            if (w->window_id.id == 2) change.new_inner_size->width *= 2;
        }
        if (ev.is<kesh::event::RedrawEventsCleared>()) flow = ControlFlow::Exit(0);
    });
    using PS = kesh::dpi::PixelSize<uint32_t>;
    EXPECT_EQ(offered, (std::vector<PS>{{201, 100}, {201, 100}}));
    ASSERT_EQ(content_sizes.size(), 1u);
    EXPECT_EQ(content_sizes[0], (kesh::dpi::PointSize{201, 50}));
}

using EventLoopDeathTest = EventLoopOrder;

TEST_F(EventLoopDeathTest, QueueingFromAnotherThreadStopsTheProgram) {
    EXPECT_DEATH(
        {
            std::thread worker([] { AppState::queue_event(StaticEvent{button(4)}); });
            worker.join();
        },
        "Event queued from different thread: StaticEvent\\(");
    EXPECT_DEATH(
        {
            std::thread worker([] {
                std::deque<kesh::platform_impl::platform::EventWrapper> batch;
                batch.emplace_back(std::in_place_type<StaticEvent>, StaticEvent{button(1)});
                AppState::queue_events(std::move(batch));
            });
            worker.join();
        },
        "Events queued from different thread: \\[");
}

TEST_F(EventLoopDeathTest, CreatingTheLoopOffTheMainThreadStopsTheProgram) {
    EXPECT_DEATH(
        {
            std::thread worker([] { auto loop = EventLoop<int>::create(); });
            worker.join();
        },
        "On macOS, `EventLoop` must be created on the main thread!");
}

TEST_F(EventLoopDeathTest, AnObserverFiringAfterTheLoopIsGoneStopsTheProgram) {
    EXPECT_DEATH(
        {
            { auto loop = EventLoop<int>::create(); }
            macos::CFRunLoopRunInMode(macos::kCFRunLoopDefaultMode, 1, false);
        },
        "The panic info must exist here");
}

}  // namespace

namespace {

// Live mode: real clock; between events the main run loop sleeps until a proxy wakes it.
TEST(EventLoopLive, AProxySendFromAWorkerWakesTheSleepingLoop) {
    kesh::testing::reset_live();
    testing_support::Watchdog watchdog;
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    std::thread worker;
    std::vector<std::string> seq;
    int32_t code = loop.run_return([&](Event<int> ev, const EventLoopWindowTarget<int>&, ControlFlow& flow) {
        seq.push_back(describe(ev));
        if (ev.is<kesh::event::NewEvents>() && !flow.is_exit()) flow = ControlFlow::Wait();
        if (seq.size() == 1) worker = std::thread([proxy] { ASSERT_TRUE(proxy.send_event(5).has_value()); });
        if (is_user(ev, 5)) flow = ControlFlow::Exit(3);
    });
    worker.join();
    kesh::testing::reset();
    EXPECT_EQ(code, 3);
    EXPECT_EQ(seq.back(), "LoopDestroyed");
    EXPECT_NE(std::find(seq.begin(), seq.end(), "User(5)"), seq.end());
}

}  // namespace
