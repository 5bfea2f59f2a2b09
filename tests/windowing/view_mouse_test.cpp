// Pointer input on a window's content view: what each AppKit pointer message queues, in order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/core_graphics/pointer.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_windows.h"
#include "platform/macos/window_server/window_server.h"
#include "short_events.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"
#include "windowing/window.h"

using namespace kesh::platform_impl::platform;
using kesh::test::take_queued;
using Strings = std::vector<std::string>;

namespace {

class PointerInput : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
        kesh::window::WindowCreationAttributes a;
        a.focused = false;
        a.inner_size = kesh::dpi::UnitSize{kesh::dpi::PointSize{800, 600}};
        a.position = kesh::dpi::UnitPosition{kesh::dpi::PointPosition{100, 100}};
        auto made = UnownedWindow::create(a, {});
        ASSERT_TRUE(made.has_value());
        handle_ = std::make_unique<kesh::window::Window>(made->first, made->second);
        take_queued();
    }
    void TearDown() override {
        handle_.reset();
        macos::testing::drain_main_queue();
        HANDLER().take_pending();
    }

    macos::NSWindow* window() const { return (*handle_)->ns_window.get(); }

    // An event at a point of the content view (which starts at the window's bottom-left corner).
    static macos::NSEvent at(macos::NSEventType type, double x, double y, macos::NSUInteger flags = 0) {
        macos::NSEvent e;
        e.type = type;
        e.locationInWindow = {x, y};
        e.modifierFlags = flags;
        return e;
    }

    std::unique_ptr<kesh::window::Window> handle_;
};

TEST_F(PointerInput, MotionIsReportedInPixelsFromTheTopLeftAndOutsideOnlyWhileAButtonIsHeld) {
    struct Case {
        macos::NSEventType type;
        double x, y;
        macos::NSUInteger held;
        Strings expected;
    };
    const Case cases[] = {
        {macos::NSEventTypeMouseMoved, 100, 150, 0, {"CursorMoved(200,900)"}},
        {macos::NSEventTypeMouseMoved, 0, 0, 0, {"CursorMoved(0,1200)"}},
        {macos::NSEventTypeMouseMoved, 800, 600, 0, {"CursorMoved(1600,0)"}},  // the edge is inside
        {macos::NSEventTypeMouseMoved, -1, 10, 0, {}},
        {macos::NSEventTypeMouseMoved, -0.0, 10, 0, {}},  // negative zero is outside
        {macos::NSEventTypeLeftMouseDragged, -1, 10, 1, {"CursorMoved(-2,1180)"}},
        {macos::NSEventTypeRightMouseDragged, 900, 10, 2, {"CursorMoved(1800,1180)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        macos::pointer_state::set_pressed_buttons(c.held);
        window()->sendEvent(at(c.type, c.x, c.y));
        EXPECT_EQ(take_queued(), c.expected);
    }
    macos::pointer_state::set_pressed_buttons(0);
}

TEST_F(PointerInput, ButtonsWheelAndPressureQueueTheirEventsInOrder) {
    const auto shift = macos::NSEventModifierFlagShift;
    window()->sendEvent(at(macos::NSEventTypeLeftMouseDown, 100, 150, shift));
    EXPECT_EQ(take_queued(), (Strings{"ModifiersChanged(4)", "CursorMoved(200,900)", "MouseInput(Left,Pressed)"}));
    window()->sendEvent(at(macos::NSEventTypeLeftMouseUp, 100, 150, shift));
    EXPECT_EQ(take_queued(), (Strings{"CursorMoved(200,900)", "MouseInput(Left,Released)"}));
    window()->sendEvent(at(macos::NSEventTypeRightMouseDown, 100, 150));
    EXPECT_EQ(take_queued(), (Strings{"ModifiersChanged(0)", "CursorMoved(200,900)", "MouseInput(Right,Pressed)"}));
    for (int button : {3, 4, 5}) {
        auto e = at(macos::NSEventTypeOtherMouseDown, 100, 150);
        e.buttonNumber = button;
        window()->sendEvent(e);
        EXPECT_EQ(take_queued(), (Strings{"CursorMoved(200,900)", "MouseInput(Middle,Pressed)"})) << button;
    }

    auto precise = at(macos::NSEventTypeScrollWheel, 100, 150);
    precise.scrollingDeltaX = 3;
    precise.scrollingDeltaY = -4;
    precise.hasPreciseScrollingDeltas = true;
    window()->sendEvent(precise);
    EXPECT_EQ(take_queued(),
              (Strings{"CursorMoved(200,900)", "Device:MouseWheel(Pixel(-6,-8))", "MouseWheel(Pixel(-6,-8),Moved)"}));
    auto lines = precise;
    lines.hasPreciseScrollingDeltas = false;
    for (auto [phase, text] : {std::pair{macos::NSEventPhaseBegan, "Started"},
                               {macos::NSEventPhaseMayBegin, "Started"},
                               {macos::NSEventPhaseEnded, "Ended"},
                               {macos::NSEventPhaseNone, "Moved"}}) {
        lines.phase = phase;
        window()->sendEvent(lines);
        EXPECT_EQ(take_queued(), (Strings{"CursorMoved(200,900)", "Device:MouseWheel(Line(-3,-4))",
                                          std::string("MouseWheel(Line(-3,-4),") + text + ")"}));
    }

    auto pressure = at(macos::NSEventTypePressure, 100, 150);
    pressure.pressure = 0.5f;
    pressure.stage = 2;
    window()->sendEvent(pressure);
    EXPECT_EQ(take_queued(), (Strings{"CursorMoved(200,900)", "Pressure(0.5,2)"}));
}

TEST_F(PointerInput, TheWindowServerReportsEnteringAndLeavingTheViewAndAimsAtTheWindowUnderThePointer) {
    auto* app = macos::NSApplication::sharedApplication();
    auto dispatch = [&] {
        while (auto e = app->nextEventMatchingMask(macos::NSEventMaskAny, 0, macos::kCFRunLoopDefaultMode, true))
            app->sendEvent(*e);
    };
    macos::NSRect f = window()->frame();
    auto move_to = [&](double x, double y) {
        macos::NSEvent e;
        e.type = macos::NSEventTypeMouseMoved;
        e.locationInWindow = {f.origin.x + x, f.origin.y + y};
        macos::post_mouse_event(e);
        dispatch();
    };
    move_to(-20, 10);  // beside the window
    EXPECT_EQ(take_queued(), Strings{});
    move_to(100, 150);
    EXPECT_EQ(take_queued(), (Strings{"CursorEntered", "CursorMoved(200,900)"}));
    move_to(110, 150);
    EXPECT_EQ(take_queued(), (Strings{"CursorMoved(220,900)"}));
    move_to(900, 150);
    EXPECT_EQ(take_queued(), (Strings{"CursorLeft"}));

    // A frame change installs a new tracking rectangle over the new size.
    (*handle_)->ns_view->setFrameSize(macos::NSSize{500, 600});
    ASSERT_EQ((*handle_)->ns_view->tracking_rects().size(), 1u);
    EXPECT_EQ((*handle_)->ns_view->tracking_rects()[0].rect.size.width, 500);
    move_to(600, 150);  // in the window, beside the smaller view
    EXPECT_EQ(take_queued(), Strings{});
    move_to(400, 150);
    EXPECT_EQ(take_queued(), (Strings{"CursorEntered", "CursorMoved(800,900)"}));
}

}  // namespace
