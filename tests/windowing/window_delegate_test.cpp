// What the window delegate reports, delivered by a running event loop: moves and resizes, a
// close request, the system's theme switch and a change of the display's scale factor.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/macos/appkit/appearance.h"
#include "platform/macos/appkit/pasteboard.h"
#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/foundation/notification_center.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_appearance.h"
#include "platform/macos/testing/testing_windows.h"
#include "platform/macos/window_server/window_server.h"
#include "short_events.h"
#include "testing/watchdog.h"
#include "windowing/event_loop.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"
#include "windowing/window.h"

using kesh::platform_impl::platform::HANDLER;
using kesh::platform_impl::platform::StaticEvent;
using kesh::platform_impl::platform::view_state;

namespace {

using kesh::event::Event;
using kesh::event_loop::ControlFlow;
using kesh::event_loop::EventLoop;
using kesh::event_loop::EventLoopWindowTarget;
using kesh::platform_impl::platform::UnownedWindow;
using Strings = std::vector<std::string>;

// Runs an event loop that opens one hidden 800 × 600-point window at (100, 100) when it starts,
// runs each step in turn between iterations (the window passed in), and ends after the last.
// `on_window_event` may answer a window event (the scale-change size, say). Gives the window's
// events in delivery order, "--" marking the end of each iteration's queued events.
Strings run_with_window(std::vector<std::function<void(kesh::window::Window&)>> steps,
                        std::function<void(kesh::event::WindowEvent&)> on_window_event = {}) {
    // The loop below ends only when the user event sent by the last queued block reaches the
    // callback. If a step blocks or that event never arrives, the watchdog aborts the program
    // after its default 20 seconds instead of letting the run hang.
    testing_support::Watchdog watchdog;
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    std::unique_ptr<kesh::window::Window> handle;
    // The steps are queued before the loop runs, while `handle` is still null. Each block holds
    // its own copy of the step but a reference to `handle`, so it relies on the Init branch below
    // having filled it by the time the block runs.
    for (auto& step : steps)
        macos::testing::on_main_wait([&handle, step] {
            step(*handle);
            macos::CFRunLoopWakeUp(macos::CFRunLoopGetMain());  // as the system's event that caused it would
        });
    // Queued after the steps, so the user event that ends the loop is sent once they have all had
    // their turn.
    macos::testing::on_main_wait([&] { ASSERT_TRUE(proxy.send_event(0).has_value()); });
    Strings seen;
    loop.run_return([&](Event<int> ev, const EventLoopWindowTarget<int>&, ControlFlow& flow) {
        if (auto* n = ev.get_if<kesh::event::NewEvents>();
            n && std::holds_alternative<kesh::event::start_cause::Init>(n->cause)) {
            kesh::window::WindowCreationAttributes a;
            a.visible = false;
            a.inner_size = kesh::dpi::UnitSize{kesh::dpi::PointSize{800, 600}};
            a.position = kesh::dpi::UnitPosition{kesh::dpi::PointPosition{100, 100}};
            auto made = UnownedWindow::create(a, {});
            ASSERT_TRUE(made.has_value());
            handle = std::make_unique<kesh::window::Window>(made->first, made->second);
            // With Wait the loop sleeps until something wakes it, which is why each step above
            // ends with a wake-up call.
            flow = ControlFlow::Wait();
        }
        // Window events count only once `handle` is set and only when they carry this window's id,
        // so whatever is delivered before creation has finished stays out of the list.
        if (auto* w = ev.get_if<kesh::event::WindowEvent>(); w && handle && w->window_id == handle->id()) {
            // The hook runs before the event is recorded and gets it by reference, so an answer it
            // writes, such as a new size, is in place when the callback returns to the loop.
            if (on_window_event) on_window_event(*w);
            seen.push_back(kesh::test::window_event_text(w->event));
        }
        if (auto* d = ev.get_if<kesh::event::DeviceEvent>();
            d && std::holds_alternative<kesh::event::device_event::Button>(d->event))
            seen.push_back("Device:Button");
        // The mark is added only behind a recorded event and never twice in a row. Iterations that
        // deliver nothing leave no trace, so the expected lists do not depend on how many of them
        // the loop makes.
        if (ev.is<kesh::event::MainEventsCleared>() && !seen.empty() && seen.back() != "--") seen.push_back("--");
        if (ev.is<kesh::event::UserEvent<int>>()) flow = ControlFlow::Exit(0);
    });
    // The window goes away after `run_return` has ended, so nothing that its release reports can
    // reach `seen`.
    handle.reset();
    return seen;
}

// Tests in which real loop iterations deliver the events. Each starts from reset library state and
// the default displays, whose scale factor of 2 is behind the pixel values expected below.
class DelegateInTheLoop : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
    }
};

TEST_F(DelegateInTheLoop, MovesAndResizesArriveInOrderAndAnUnchangedPositionIsNotRepeated) {
    auto seen = run_with_window({[](kesh::window::Window& w) {
        macos::NSWindow* ns = w->ns_window.get();
        // Ten points to the right is x = 110 points, 220 pixels. The reported y is the top of the
        // frame, not of the content: 144 pixels are 72 points, 28 above the content's 100.
        ns->setFrameOrigin({ns->frame().origin.x + 10, ns->frame().origin.y});  // moved
        ns->setFrameOrigin(ns->frame().origin);                                 // unchanged
        macos::NSRect f = ns->frame();
        // AppKit measures y upwards from the bottom, so lowering the origin by 50 and adding 50 to
        // the height leaves the top edge in place. Only a resize follows: 650 points of content,
        // 1300 pixels.
        f.origin.y -= 50;
        f.size.height += 50;  // the bottom edge: the top-left corner stays
        ns->setFrame(f, true);
        // With the origin unchanged the extra height pushes the top edge up by 50 points, so a
        // resize to 1400 pixels is followed by a move from y = 144 to 144 - 100 = 44.
        f.size.height += 50;  // the top edge: the top-left corner moves up
        ns->setFrame(f, true);
        ns->setFrameOrigin(ns->frame().origin);
    }});
    EXPECT_EQ(seen, (Strings{"Moved(220,144)", "Resized(1600,1300)", "Resized(1600,1400)", "Moved(220,44)", "--"}));
}

TEST_F(DelegateInTheLoop, AClickFromTheWindowServerArrivesAsEnteredButtonMotionAndInput) {
    auto seen = run_with_window({[](kesh::window::Window& w) {
        macos::NSWindow* ns = w->ns_window.get();
        // The helper creates the window with `visible` false, so it is put on screen before the
        // press is posted.
        ns->orderFront(nullptr);
        macos::NSEvent down;
        down.type = macos::NSEventTypeLeftMouseDown;
        // The frame's origin is added because the posted location is in screen points. Inside the
        // window the press is 100 from the left and 150 from the bottom; in a 600-point-high
        // content area that is 450 from the top, which gives (200, 900) in pixels.
        down.locationInWindow = {ns->frame().origin.x + 100, ns->frame().origin.y + 150};
        macos::post_mouse_event(down);
    }});
    EXPECT_EQ(seen,
              (Strings{"CursorEntered", "Device:Button", "CursorMoved(200,900)", "MouseInput(Left,Pressed)", "--"}));
}

TEST_F(DelegateInTheLoop, TheCloseButtonOnlyAsksAndTheWindowStaysOpen) {
    macos::NSWindow* ns = nullptr;
    auto seen = run_with_window({[&](kesh::window::Window& w) {
        ns = w->ns_window.get();
        ns->performClose(nullptr);
        EXPECT_FALSE(macos::testing::is_closed(*ns));
    }});
    // The request is the only event: no report of a destroyed window follows it, so closing is
    // left to the application.
    EXPECT_EQ(seen, (Strings{"CloseRequested", "--"}));
}

TEST_F(DelegateInTheLoop, SwitchingTheSystemToDarkReportsTheThemeOnceAndAgainNothing) {
    // Both start as the opposite of what is expected, so a step that never ran would fail the
    // checks below.
    kesh::window::Theme before = kesh::window::Theme::Dark, after = kesh::window::Theme::Light;
    // Three separate steps give the loop a turn after each switch. The notice of a new appearance
    // is passed on through the main thread, so the theme is read back in a later step than the one
    // that changes it.
    auto seen = run_with_window(
        {[&](kesh::window::Window& w) {
             before = w->theme();
             macos::testing::set_system_appearance(macos::NSAppearanceNameDarkAqua);
         },
         [](kesh::window::Window&) { macos::testing::set_system_appearance(macos::NSAppearanceNameDarkAqua); },
         [&](kesh::window::Window& w) { after = w->theme(); }});
    EXPECT_EQ(before, kesh::window::Theme::Light);
    EXPECT_EQ(after, kesh::window::Theme::Dark);
    EXPECT_EQ(seen, (Strings{"ThemeChanged(Dark)", "--"}));
}

TEST_F(DelegateInTheLoop, AScaleChangeOffersTheSizeAndTheSizeTheApplicationChoseFollowsAsResized) {
    auto seen =
        run_with_window({[](kesh::window::Window&) {
                             auto display = macos::testing::default_display();
                             // The window was created at scale 2 with 1600 × 1200 pixels. At scale
                             // 1 the same 800 × 600 points are 800 × 600 pixels, and this is the
                             // size the event offers.
                             display.scale = 1;
                             macos::testing::set_displays({display});
                         },
                         [](kesh::window::Window&) {}},
                        [](kesh::event::WindowEvent& w) {
                            // `new_inner_size` points to a size the callback may overwrite. The
                            // value left there is the one applied, so the resize that follows
                            // reports 1000 × 700 and not the size offered.
                            if (auto* s = std::get_if<kesh::event::window_event::ScaleFactorChanged>(&w.event)) {
                                EXPECT_EQ(*s->new_inner_size, (kesh::dpi::PixelSize<std::uint32_t>{800, 600}));
                                *s->new_inner_size = {1000, 700};
                            }
                        });
    // Only the scale and size events are compared, in their order; other events that the change
    // may cause, and the iteration marks, do not matter here.
    Strings scale_and_size;
    for (auto& s : seen)
        if (s.starts_with("Scale") || s.starts_with("Resized")) scale_and_size.push_back(s);
    EXPECT_EQ(scale_and_size, (Strings{"ScaleFactorChanged(1)", "Resized(1000,700)"}));
}

}  // namespace

namespace {

using kesh::test::take_queued;

// Tests without a running loop: they send the delegate its Objective-C messages directly and read
// what these put in the handler's queue. The fixture empties the queue after creation, so a test
// sees only the events it causes itself.
class DelegateMessages : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
        kesh::window::WindowCreationAttributes a;
        a.focused = false;
        auto made = UnownedWindow::create(a, {});
        ASSERT_TRUE(made.has_value());
        handle_ = std::make_unique<kesh::window::Window>(made->first, made->second);
        take_queued();
    }
    void TearDown() override {
        // The order matters: releasing the window can leave work on the main queue and that work
        // can queue events, so the queue of events is emptied last and the next test starts with
        // none.
        handle_.reset();
        macos::testing::drain_main_queue();
        take_queued();
    }
    objc::id delegate() const { return (*handle_)->ns_window->delegate(); }
    std::unique_ptr<kesh::window::Window> handle_;
};

TEST_F(DelegateMessages, DraggedFilesHoverLeaveAndDropInPasteboardOrderWithBrokenBytesReplaced) {
    auto board = macos::NSPasteboard::make();
    // The second path ends in the lead byte of a two-byte UTF-8 sequence, and the third has a
    // three-byte sequence cut short by an "x".
    board->setPropertyList({"/a", "/b\xC3", "/c\xE2\x82x"}, macos::NSFilenamesPboardType);
    auto info = macos::NSDraggingInfo::make(board);
    objc::id sender = info.get();
    EXPECT_EQ((objc::send<std::uint64_t, objc::id>(delegate(), "draggingEntered:", sender)), 1u);
    objc::send<void, objc::id>(delegate(), "draggingExited:", sender);
    // A second entry after the exit reports the three files again, so a cancelled hover leaves
    // nothing behind that would suppress the next one.
    objc::send<std::uint64_t, objc::id>(delegate(), "draggingEntered:", sender);
    EXPECT_TRUE((objc::send<objc::BOOL, objc::id>(delegate(), "prepareForDragOperation:", sender)));
    EXPECT_TRUE((objc::send<objc::BOOL, objc::id>(delegate(), "performDragOperation:", sender)));
    objc::send<void, objc::id>(delegate(), "concludeDragOperation:", sender);
    // Each broken sequence becomes one U+FFFD, the bytes EF BF BD, however many bytes it had. The
    // "x" that cuts the sequence short is kept.
    const std::string b = "/b\xEF\xBF\xBD", c = "/c\xEF\xBF\xBDx";
    std::vector<std::string> paths;
    // The raw events are taken here because the test compares the paths they hold. Leaving gives a
    // single cancellation for all three files, whereas hovering and dropping give one event per
    // file.
    for (auto& w : HANDLER().take_pending()) {
        auto& e = std::get<StaticEvent>(w).event.get_if<kesh::event::WindowEvent>()->event;
        if (auto* h = std::get_if<kesh::event::window_event::HoveredFile>(&e))
            paths.push_back("hover " + h->path);
        else if (auto* d = std::get_if<kesh::event::window_event::DroppedFile>(&e))
            paths.push_back("drop " + d->path);
        else
            paths.push_back("cancelled");
    }
    EXPECT_EQ(paths, (Strings{"hover /a", "hover " + b, "hover " + c, "cancelled", "hover /a", "hover " + b,
                              "hover " + c, "drop /a", "drop " + b, "drop " + c}));
}

TEST_F(DelegateMessages, LosingKeyStatusClearsHeldModifiersFirst) {
    macos::NSWindow* ns = (*handle_)->ns_window.get();
    objc::send<void, objc::id>(delegate(), "windowDidResignKey:", ns);
    EXPECT_EQ(take_queued(), (Strings{"Focused(false)"}));
    // The held key is written straight into the view's state, so no key event is needed and none
    // gets into the queue.
    view_state((*handle_)->ns_view.get()).modifiers =
        kesh::keyboard::ModifiersState{kesh::keyboard::ModifiersState::SHIFT};
    objc::send<void, objc::id>(delegate(), "windowDidResignKey:", ns);
    EXPECT_EQ(take_queued(), (Strings{"ModifiersChanged(0)", "Focused(false)"}));
    // The stored state is cleared along with the report, so losing key status again would not
    // report the modifiers a second time.
    EXPECT_EQ(view_state((*handle_)->ns_view.get()).modifiers, kesh::keyboard::ModifiersState{});
}

TEST_F(DelegateMessages, AnUnchangedScaleFactorAsksNothingAndAResizeWhileCheckingZoomReportsNothing) {
    // The display's scale has not changed since creation, so the message must not offer the
    // application a new size.
    objc::send<void, objc::id>(delegate(), "windowDidChangeBackingProperties:", nullptr);
    EXPECT_EQ(take_queued(), Strings{});
    // Between the mark and the clear message, frame changes are taken as part of the zoom check
    // and are not reported.
    objc::send<void>(delegate(), "markIsCheckingZoomedIn");
    macos::NSWindow* ns = (*handle_)->ns_window.get();
    macos::NSRect f = ns->frame();
    f.size.width = 300;
    ns->setFrame(f, true);
    EXPECT_EQ(take_queued(), Strings{});
    objc::send<void>(delegate(), "clearIsCheckingZoomedIn");
    f.size.width = 400;
    ns->setFrame(f, true);
    auto queued = take_queued();
    ASSERT_EQ(queued.size(), 2u);
    // 400 points at scale 2 are 800 pixels. The height is left open because the fixture asks for
    // no particular size.
    EXPECT_TRUE(queued[0].starts_with("Resized(800,")) << queued[0];
    EXPECT_TRUE(queued[1].starts_with("Moved(")) << "the first move step always reports";
}

TEST_F(DelegateMessages, AReleasedWindowsDelegateAndViewObserveNothingAnyMore) {
    // Both ids are fetched while the window exists, since the handle cannot supply them after the
    // reset; from then on they serve only to look up observers.
    objc::id d = delegate();
    objc::id view = (*handle_)->ns_view.get();
    EXPECT_TRUE(macos::NSDistributedNotificationCenter::defaultCenter().has_observer(d));
    EXPECT_TRUE(macos::NSNotificationCenter::defaultCenter().has_observer(view));
    handle_.reset();
    // Drops what the release itself queued, so that the last check sees only what the appearance
    // switch could add.
    take_queued();
    EXPECT_FALSE(macos::NSDistributedNotificationCenter::defaultCenter().has_observer(d));
    EXPECT_FALSE(macos::NSNotificationCenter::defaultCenter().has_observer(view));
    macos::testing::set_system_appearance(macos::NSAppearanceNameDarkAqua);
    // The notice of a switch goes through the main queue. Without draining it the final check
    // would pass even if the delegate were still listening.
    macos::testing::drain_main_queue();
    EXPECT_EQ(take_queued(), Strings{});
}

}  // namespace
