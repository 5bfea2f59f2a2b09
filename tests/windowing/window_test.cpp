/*
 * Checks how the macOS window code turns creation attributes and setter calls into AppKit state,
 * and which events it queues in return. Most tests open a window through the fixture, call the
 * handle, then read the NSWindow directly or through the testing hooks. Some setters act at once
 * while others wait on the main queue, so many tests look both before and after draining it. The
 * numbers rest on a main display 900 points high at scale 2: requested positions count down from
 * its top edge, AppKit frames count up from its bottom. Displays, pending events and replaced
 * Objective-C methods are shared by the whole process, so what a test changes there has to be put
 * back.
 */
#include "windowing/platform_impl/macos/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/macos/appkit/application.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_windows.h"
#include "second_display.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/testing.h"
#include "windowing/window.h"

using namespace kesh::platform_impl::platform;
using kesh::dpi::PixelPosition;
using kesh::dpi::PixelSize;
using kesh::dpi::PointPosition;
using kesh::dpi::PointSize;
using kesh::dpi::UnitLength;
using kesh::dpi::UnitPosition;
using kesh::dpi::UnitSize;
using kesh::window::WindowCreationAttributes;

namespace {

// Gives each test fresh state and default displays, so a test that adds a display need not remove
// it.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
    }
    void TearDown() override {
        // Queued steps run first because they can still raise events; taking the pending events
        // afterwards discards those as well.
        macos::testing::drain_main_queue();
        HANDLER().take_pending();
    }

    // Creates the window and joins it with its delegate in one handle. Dereferencing the handle
    // twice reaches the UnownedWindow, and resetting it gives up both parts.
    static std::unique_ptr<kesh::window::Window> open(WindowCreationAttributes a,
                                                      PlatformSpecificWindowBuilderAttributes p = {}) {
        auto made = UnownedWindow::create(std::move(a), std::move(p));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(made.has_value());
        auto [window, delegate] = std::move(made).value();
        return std::make_unique<kesh::window::Window>(std::move(window), std::move(delegate));
    }
};

// What the shell asks for its main window.
WindowCreationAttributes host_main_window(bool minimizable) {
    WindowCreationAttributes a;
    a.title = "main";
    a.visible = false;
    a.transparent = true;
    a.decorations = false;
    a.resizable = false;
    a.minimizable = minimizable;
    a.always_on_top = true;
    a.focusable = false;
    a.inner_size = UnitSize{PointSize{0, 0}};
    a.position = UnitPosition{PointPosition{0, 0}};
    return a;
}

// A hidden titled window of 400 × 300 points at the position.
WindowCreationAttributes hidden_titled_at(PointPosition position) {
    WindowCreationAttributes a;
    a.visible = false;
    a.inner_size = UnitSize{PointSize{400, 300}};
    a.position = UnitPosition{position};
    return a;
}

// Returns the window events queued for one window, in order. It takes the whole pending queue, so
// events of other windows are dropped by the same call and a second call sees only what was queued
// in between.
std::vector<kesh::event::WindowEventKind> queued_for(kesh::window::WindowId id) {
    std::vector<kesh::event::WindowEventKind> out;
    for (auto& w : HANDLER().take_pending())
        if (auto* st = std::get_if<StaticEvent>(&w))
            if (auto* we = st->event.get_if<kesh::event::WindowEvent>())
                if (we->window_id == id) out.push_back(we->event);
    return out;
}

}  // namespace

TEST_F(Windows, HostMainWindowIsBorderlessTransparentOnTopHiddenAndEmptyAtTheOrigin) {
    // The minimizable flag is the one attribute that varies here, and it shows up only in the
    // style mask.
    for (bool minimizable : {true, false}) {
        SCOPED_TRACE(minimizable);
        PlatformSpecificWindowBuilderAttributes p;
        p.has_shadow = false;
        auto handle = open(host_main_window(minimizable), p);
        macos::NSWindow* w = (*handle)->ns_window.get();
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(w)), "KeshWindow");
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(w->contentView())), "KeshView");
        // Bit 4 is the miniaturizable style. With no decorations and no resizing it is the only
        // bit that can remain.
        EXPECT_EQ(w->styleMask(), minimizable ? 4u : 0u);
        // The requested top-left corner (0, 0) lies on the display's top edge, which is y = 900 in
        // AppKit. With a height of 0 the origin is 900 - 0 - 0 = 900.
        EXPECT_EQ(w->frame(), macos::NSMakeRect(0, 900, 0, 0));
        // An explicit position suppresses the centring that a window without one receives, even
        // when that position is (0, 0).
        EXPECT_EQ(macos::testing::center_calls(*w), 0);
        EXPECT_FALSE(w->isOpaque());
        EXPECT_EQ(w->backgroundColor(), macos::NSColor::clearColor());
        EXPECT_EQ(w->level(), 5);
        EXPECT_FALSE(w->hasShadow());
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->isKeyWindow());
        // The focusable attribute is stored as an instance variable on the Objective-C object,
        // where runtime code can read it too.
        EXPECT_FALSE(objc::ivar_get<objc::BOOL>(w, "focusable"));
        EXPECT_FALSE(objc::send<objc::BOOL>(w, "canBecomeKeyWindow"));
        EXPECT_EQ((*handle)->inner_size(), (PixelSize<std::uint32_t>{0, 0}));
        EXPECT_EQ((*handle)->outer_position().value(), (PixelPosition<std::int32_t>{0, 0}));
        ASSERT_NE(w->delegate(), nullptr);
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(w->delegate())), "KeshWindowDelegate");
    }
}

// Each row starts from the default attributes and changes at most a few fields, so the expected
// values show what that change alone does.
TEST_F(Windows, CreationAttributesGiveSizeLevelAndButtons) {
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*tweak)(WindowCreationAttributes&, PlatformSpecificWindowBuilderAttributes&);
        // Expected content size in points. The default 800 x 600 pixels give 400 x 300 at scale 2,
        // and a minimum width of 1000 pixels gives 500.
        PointSize content;
        macos::NSWindowLevel level;
        bool zoom_enabled;
    } rows[] = {
        {"default size is 800 x 600 pixels", [](auto&, auto&) {}, {400, 300}, 0, true},
        {"a minimum width of 1000 pixels wins over the default",
         [](auto& a, auto&) { a.inner_size_constraints.min_width = UnitLength{1000}; },
         {500, 300},
         0,
         true},
        {"on top and on bottom end on bottom",
         [](auto& a, auto&) { a.always_on_top = a.always_on_bottom = true; },
         {400, 300},
         -1,
         true},
        {"not maximizable disables zoom only", [](auto& a, auto&) { a.maximizable = false; }, {400, 300}, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowCreationAttributes a;
        a.visible = false;
        PlatformSpecificWindowBuilderAttributes p;
        // With this pair the window ends up with no resize increments at all, the height of 10
        // included, as checked below.
        p.resize_increments = PointSize{0.5, 10};
        row.tweak(a, p);
        auto handle = open(a, p);
        macos::NSWindow* w = (*handle)->ns_window.get();
        EXPECT_EQ(w->contentView()->frame().size, (macos::NSSize{row.content.width, row.content.height}));
        EXPECT_EQ(w->level(), row.level);
        // All four basic style bits (titled, closable, miniaturizable, resizable) stay set, also
        // for the row that is not maximizable: there only the zoom button is disabled.
        EXPECT_EQ(w->styleMask(), 0xFu);
        EXPECT_EQ(w->standardWindowButton(macos::NSWindowZoomButton)->isEnabled(), row.zoom_enabled);
        EXPECT_FALSE(w->resizeIncrements().has_value());
        // No row asks for a position, so the window is centred exactly once.
        EXPECT_EQ(macos::testing::center_calls(*w), 1);
    }
}

// The constraint fields come in the order minimum width, minimum height, maximum width, maximum
// height. An integer UnitLength counts pixels and a floating-point one counts points, so a maximum
// of 100.0 at scale 2 caps the width at 200 pixels.
TEST_F(Windows, ClampKeepsSizesInsideTheConstraintsAndTheMinimumWinsOverASmallerMaximum) {
    using K = kesh::window::WindowSizeConstraints;
    struct Row {
        K k;
        UnitSize desired;
        double scale;
        PixelSize<std::uint32_t> want;
    } rows[] = {
        {K{}, UnitSize{PointSize{400, 300}}, 2, {800, 600}},
        {K{UnitLength{1000}, std::nullopt, std::nullopt, std::nullopt},
         UnitSize{PixelSize<std::uint32_t>{800, 600}},
         2,
         {1000, 600}},
        {K{std::nullopt, std::nullopt, UnitLength{100.0}, UnitLength{50.0}},
         UnitSize{PointSize{400, 300}},
         2,
         {200, 100}},
        // The maximum lies below the minimum: the minimum wins.
        {K{UnitLength{1000}, std::nullopt, UnitLength{500}, std::nullopt},
         UnitSize{PixelSize<std::uint32_t>{700, 10}},
         1,
         {1000, 10}},
        {K{UnitLength{-5}, std::nullopt, std::nullopt, std::nullopt}, UnitSize{PointSize{-3, 2.25}}, 2, {0, 5}},
    };
    // In the fourth row 700 is first capped to 500 and then raised to 1000. In the last row the
    // width -3 points becomes -6 pixels, the minimum lifts it to -5, and the unsigned result is 0;
    // the height 2.25 becomes 4.5 and rounds up to 5.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        auto got = rows[i].k.clamp(rows[i].desired, rows[i].scale);
        // Reading alternative 0 also checks that the answer is in pixels whatever unit went in,
        // since std::get throws when the variant holds another alternative.
        EXPECT_EQ(std::get<0>(got.value), rows[i].want);
    }
}

TEST_F(Windows, PositionsAndSizesConvertAgainstTheMainDisplayAndTheScale) {
    WindowCreationAttributes a;
    a.visible = false;
    a.decorations = false;
    auto handle = open(a);
    auto& win = **handle;
    struct Row {
        macos::NSRect frame;
        PixelPosition<std::int32_t> outer;
        PixelSize<std::uint32_t> size;
    } rows[] = {
        {macos::NSMakeRect(100, 500, 400, 300), {200, 200}, {800, 600}},
        {macos::NSMakeRect(-10, 700, 100.25, 300), {-20, -200}, {201, 600}},  // top edge above the display
    };
    // In the first row the top edge is at 500 + 300 = 800, which is 100 points below 900 and so
    // 200 pixels. In the second it is at 1000, giving -100 points or -200 pixels, and the width
    // 100.25 becomes 200.5 pixels, rounded to 201.
    for (const Row& row : rows) {
        win.ns_window->setFrame(row.frame, false);
        EXPECT_EQ(win.outer_position().value(), row.outer);
        EXPECT_EQ(win.inner_position().value(), row.outer);  // borderless: content fills the frame
        EXPECT_EQ(win.outer_size(), row.size);
    }
}

TEST_F(Windows, DeferredSizePositionLevelAndClickThroughApplyOnlyWhenTheMainQueueDrains) {
    WindowCreationAttributes a;
    a.visible = false;
    a.decorations = false;
    a.position = UnitPosition{PointPosition{10, 10}};
    auto handle = open(a);
    auto& win = **handle;
    macos::NSWindow* w = win.ns_window.get();

    win.set_inner_size(UnitSize{PixelSize<std::uint32_t>{1600, 1200}});
    win.set_outer_position(UnitPosition{PointPosition{100, 100}});
    win.set_level_async(5);
    // Deferred levels run in the order submitted, so this 0 replaces the 5 before it until the
    // last call below submits 5 again.
    win.set_level_async(0);
    win.set_ignore_mouse_events(true);
    // An inline step overtakes the deferred ones submitted before it.
    win.set_visible(true);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->ignoresMouseEvents());
    // Still the default size: neither the resize nor the move has run yet.
    EXPECT_EQ(w->contentView()->frame().size, (macos::NSSize{400, 300}));
    EXPECT_EQ(w->level(), 0);
    win.set_level_async(5);

    macos::testing::run_main_loop_turn();
    EXPECT_TRUE(w->ignoresMouseEvents());
    EXPECT_EQ(w->contentView()->frame().size, (macos::NSSize{800, 600}));
    // Top-left corner at AppKit point (100, 900 - 100).
    EXPECT_EQ(w->frame().origin.x, 100);
    // The top edge is compared because the request named the top-left corner. With a height of 600
    // the AppKit origin itself ends at y = 200.
    EXPECT_EQ(macos::CGRectGetMaxY(w->frame()), 800);
    EXPECT_EQ(w->level(), 5);
    EXPECT_EQ(win.inner_size(), (PixelSize<std::uint32_t>{1600, 1200}));
}

TEST_F(Windows, SizeLimitsGrowTheFrameKeepingItsTopEdge) {
    WindowCreationAttributes a;
    a.visible = false;
    a.position = UnitPosition{PointPosition{0, 0}};
    auto handle = open(a);
    macos::NSWindow* w = (*handle)->ns_window.get();
    // AppKit keeps a window's origin at the bottom left, so changing the height alone would move
    // the top edge. The limits must shift the origin by the same amount to hold this value.
    double top = macos::CGRectGetMaxY(w->frame());
    (*handle)->set_min_inner_size(UnitSize{PointSize{500, 400}});
    EXPECT_EQ(w->minSize(), (macos::NSSize{500, 428}));  // the title bar counts on top
    EXPECT_EQ(w->contentView()->frame().size, (macos::NSSize{500, 400}));
    EXPECT_EQ(macos::CGRectGetMaxY(w->frame()), top);
    (*handle)->set_min_inner_size(std::nullopt);
    // Here an absent minimum means a content size of zero, so only the 28 points of the title bar
    // remain.
    EXPECT_EQ(w->minSize(), (macos::NSSize{0, 28}));
    (*handle)->set_max_inner_size(UnitSize{PixelSize<std::uint32_t>{600, 400}});
    // 600 x 400 pixels are 300 x 200 points. The content was 500 x 400 points, so the maximum
    // shrinks it at once and does not wait for the next resize.
    EXPECT_EQ(w->contentView()->frame().size, (macos::NSSize{300, 200}));
    EXPECT_EQ(macos::CGRectGetMaxY(w->frame()), top);
}

TEST_F(Windows, AbsentMaximumsOfTheTwoSettersAreDifferentNoLimits) {
    WindowCreationAttributes a;
    a.visible = false;
    auto handle = open(a);  // titled: the title bar adds 28 points of height
    macos::NSWindow* w = (*handle)->ns_window.get();
    (*handle)->set_max_inner_size(std::nullopt);
    // The largest float, widened to double. At that magnitude adding 28 is lost in rounding, so
    // the height equals the width.
    EXPECT_EQ(w->maxSize(), (macos::NSSize{3.4028234663852886e38, 3.4028234663852886e38 + 28}));
    (*handle)->set_inner_size_constraints({});
    // This setter uses the largest finite double instead. The title bar height vanishes in
    // rounding here as well.
    EXPECT_EQ(w->maxSize(), (macos::NSSize{1.7976931348623157e308, 1.7976931348623157e308}));
    EXPECT_EQ(w->minSize(), (macos::NSSize{-1.7976931348623157e308, -1.7976931348623157e308}))
        << "an absent minimum is the lowest double, not zero";
    EXPECT_EQ(w->contentView()->frame().size, (macos::NSSize{400, 300})) << "no limit moves the frame";

    kesh::window::WindowSizeConstraints k;
    k.min_width = UnitLength{1000};    // pixels: 500 points at scale 2
    k.max_height = UnitLength{200.0};  // points
    (*handle)->set_inner_size_constraints(k);
    // Constraints are handled per dimension: the width gets its limit while the absent minimum
    // height stays at the lowest double.
    EXPECT_EQ(w->minSize(), (macos::NSSize{500, -1.7976931348623157e308}));
    EXPECT_EQ(w->maxSize(), (macos::NSSize{1.7976931348623157e308, 228}));
    // Both limits act in one call: the width 400 rises to the minimum 500 and the height 300 falls
    // to the maximum 200.
    EXPECT_EQ(w->contentView()->frame().size, (macos::NSSize{500, 200}));
}

TEST_F(Windows, MaximizingATitledWindowZoomsItOnItsOwnScreenLater) {
    kesh::test::use_two_displays();
    auto handle = open(hidden_titled_at({1500, 100}));
    auto& win = **handle;
    const macos::NSRect before = win.ns_window->frame();
    const macos::NSRect second_visible = win.ns_window->screen()->visibleFrame();
    // If both screens had the same visible frame, the check after zooming could not tell which of
    // them the window filled.
    ASSERT_NE(second_visible, macos::NSScreen::mainScreen()->visibleFrame());

    win.set_maximized(true);
    EXPECT_EQ(win.ns_window->frame(), before);
    macos::testing::drain_main_queue();
    // zoom: fills the window's own screen; a frame set directly would fill the main screen.
    EXPECT_EQ(win.ns_window->frame(), second_visible);
    EXPECT_TRUE(win.is_zoomed());
    EXPECT_TRUE(win.shared_state->state.maximized);
    // Holds the frame from before the zoom, which is the one the window returns to below.
    EXPECT_EQ(win.shared_state->state.standard_frame, std::optional<macos::NSRect>(before));
    win.set_maximized(false);
    macos::testing::drain_main_queue();
    EXPECT_EQ(win.ns_window->frame(), before);
    EXPECT_FALSE(win.shared_state->state.maximized);
}

TEST_F(Windows, MaximizingInFullscreenIsKeptForWhenFullscreenEnds) {
    auto handle = open(hidden_titled_at({20, 20}));
    auto& win = **handle;
    win.set_fullscreen(kesh::window::Fullscreen{kesh::window::Fullscreen::Borderless{}});
    macos::testing::drain_main_queue();
    // Read after draining, because entering fullscreen is itself deferred and changes the frame.
    const macos::NSRect in_fullscreen = win.ns_window->frame();
    win.set_maximized(true);
    macos::testing::drain_main_queue();
    EXPECT_EQ(win.ns_window->frame(), in_fullscreen) << "no frame changes in fullscreen";
    // The request is recorded although the frame stays put, and leaving fullscreen then acts on
    // it.
    EXPECT_TRUE(win.shared_state->state.maximized);
    win.set_fullscreen(std::nullopt);
    macos::testing::drain_main_queue();
    // Leaving fullscreen leads to the maximized frame and not back to the frame the window was
    // opened with.
    EXPECT_EQ(win.ns_window->frame(), macos::NSScreen::mainScreen()->visibleFrame());
    EXPECT_TRUE(win.is_zoomed());
}

TEST_F(Windows, MaximizingABorderlessWindowFillsTheVisibleFrameLaterAndRestoresIt) {
    WindowCreationAttributes a;
    a.visible = false;
    a.decorations = false;
    a.position = UnitPosition{PointPosition{20, 20}};
    auto handle = open(a);
    auto& win = **handle;
    macos::NSRect before = win.ns_window->frame();
    EXPECT_FALSE(win.is_zoomed());
    EXPECT_EQ(win.ns_window->styleMask(), 0xCu);  // asked as titled and resizable, then restored
    win.set_maximized(false);                     // already not zoomed: nothing submitted
    win.set_maximized(true);
    EXPECT_EQ(win.ns_window->frame(), before);
    macos::testing::drain_main_queue();
    // A borderless window is given the visible frame directly, whereas a titled one is zoomed.
    EXPECT_EQ(win.ns_window->frame(), macos::NSScreen::mainScreen()->visibleFrame());
    win.set_maximized(false);
    macos::testing::drain_main_queue();
    EXPECT_EQ(win.ns_window->frame(), before);
}

TEST_F(Windows, FocusAndMinimizeFollowTheWindowsState) {
    WindowCreationAttributes a;
    a.visible = false;
    auto handle = open(a);
    auto& win = **handle;
    win.set_focus();  // hidden: nothing
    EXPECT_FALSE(win.ns_window->isKeyWindow());
    // Unlike most setters here this one acts at once, and showing the window also makes it key.
    win.set_visible(true);
    EXPECT_TRUE(win.ns_window->isKeyWindow());
    win.set_minimized(true);
    EXPECT_TRUE(win.ns_window->isMiniaturized());
    win.set_focus();  // minimized: nothing
    EXPECT_FALSE(win.ns_window->isKeyWindow());
    win.set_minimized(false);
    win.set_focus();
    EXPECT_TRUE(win.ns_window->isKeyWindow());
    win.set_title("renamed");
    // The rename is deferred, so the old, empty title is still reported until the queue drains.
    EXPECT_EQ(win.title(), "");
    macos::testing::drain_main_queue();
    EXPECT_EQ(win.title(), "renamed");
    win.request_user_attention(std::nullopt);
    win.request_user_attention(kesh::window::UserAttentionType::Informational);
    // Clearing the request with nullopt asks AppKit for nothing, so one entry is left: 10, the
    // value of NSInformationalRequest.
    EXPECT_EQ(macos::NSApplication::sharedApplication()->attention_requests(), std::vector<macos::NSInteger>{10});
}

// The last owner may let go on any thread, but AppKit windows have to be closed on the main one.
TEST_F(Windows, ReleasingTheHandleOffTheMainThreadClosesTheWindowOnTheMainThread) {
    WindowCreationAttributes a;
    a.visible = true;
    a.focused = false;  // no focus events in the way
    auto handle = open(a);
    // Keeps its own reference to the AppKit window, so the object can still be inspected once the
    // handle is gone.
    auto ns_window = (*handle)->ns_window;
    // Read now, because the handle is moved into the worker below.
    kesh::window::WindowId id = handle->id();
    std::atomic<bool> released{false};
    // The handle moves into the closure, which must be mutable so that reset() can change its own
    // copy.
    std::thread worker([&, h = std::move(handle)]() mutable {
        h.reset();
        released = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The main thread keeps draining and does not join straight away: the release may need work
    // done on this thread, and a blocked main thread could never do it.
    while (!released) {
        macos::testing::drain_main_queue();
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the release did not finish";
            break;
        }
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(macos::testing::is_closed(*ns_window));
    EXPECT_EQ(macos::testing::closed_on_thread(*ns_window), std::this_thread::get_id());
    EXPECT_FALSE(ns_window->isVisible());
    EXPECT_EQ(ns_window->delegate(), nullptr);
    auto events = queued_for(id);
    // Creation with focused = false queues no focus events, so Destroyed must be the only event,
    // and it must come exactly once.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<kesh::event::window_event::Destroyed>(events[0]));
    EXPECT_EQ(ns_window->retain_count(), 1u) << "only the test still holds the AppKit window";
}

TEST_F(Windows, AClosedWindowsIdIsNeverGivenToALaterWindow) {
    WindowCreationAttributes a;
    a.visible = false;
    auto first = open(a);
    kesh::window::WindowId old_id = first->id();
    first.reset();  // closes on the main thread; Destroyed waits in the queue
    // Each round closes its window before the next one opens, so memory may be reused. An id
    // derived from an object's address could then come up again, and the waiting Destroyed event
    // would name the wrong window.
    for (int i = 0; i < 20; ++i) {
        auto later = open(a);
        EXPECT_NE(later->id(), old_id);
    }
    auto events = queued_for(old_id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<kesh::event::window_event::Destroyed>(events[0]));
}

TEST_F(Windows, TheCloseButtonOnlyAsksAndAMovableWindowDragsOnLeftMouseDown) {
    WindowCreationAttributes a;
    a.visible = true;
    a.focused = false;  // no focus events in the way
    PlatformSpecificWindowBuilderAttributes p;
    p.movable_by_window_background = true;
    auto handle = open(a, p);
    macos::NSWindow* w = (*handle)->ns_window.get();
    // The delegate answers NO and queues CloseRequested, which leaves the decision to the program.
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_FALSE((objc::send<objc::BOOL, objc::id>(w->delegate(), "windowShouldClose:", nullptr)));
    EXPECT_FALSE(macos::testing::is_closed(*w));
    auto events = queued_for(handle->id());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<kesh::event::window_event::CloseRequested>(events[0]));

    macos::NSEvent down;
    down.type = macos::NSEventTypeLeftMouseDown;
    w->sendEvent(down);
    macos::NSEvent up;
    up.type = macos::NSEventTypeLeftMouseUp;
    // Releasing the button must not start a second drag, so the count stays at 1.
    w->sendEvent(up);
    EXPECT_EQ(macos::testing::window_drags(*w), 1);
}

TEST_F(Windows, DrawingPlacesTheTitleBarButtonsByTheInset) {
    WindowCreationAttributes a;
    a.visible = false;
    PlatformSpecificWindowBuilderAttributes p;
    p.traffic_light_inset = UnitPosition{PixelPosition<std::int32_t>{40, 20}};  // (20, 10) points at scale 2
    auto handle = open(a, p);
    macos::NSWindow* w = (*handle)->ns_window.get();
    // The buttons are placed while the content view draws, so the window has to draw once before
    // their frames are read.
    w->contentView()->display();
    macos::NSButton* close = w->standardWindowButton(macos::NSWindowCloseButton);
    macos::NSView* container = close->superview()->superview();
    EXPECT_EQ(container->frame().size.height, 24);
    // The title bar container hangs from the window's top edge, so its origin is the window height
    // minus its own height of 24.
    EXPECT_EQ(container->frame().origin.y, w->frame().size.height - 24);
    // Indexes 0 to 2 are the close, miniaturize and zoom buttons. They start at the inset and lie
    // 20 points apart: 20, 40 and 60.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w->standardWindowButton(i)->frame().origin.x, 20 + 20 * i);
}

TEST(WindowIcons, ChecksComeInOrder) {
    using namespace kesh::icon;
    // 15 bytes also fail to match 2 x 2 pixels, but the divisibility error is the one reported, so
    // that check comes before the pixel count.
    auto r = Icon::from_rgba(std::vector<std::uint8_t>(15), 2, 2);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(),
              "The length of the `rgba` argument (15) isn't divisible by 4, making it impossible to interpret as 32bpp "
              "RGBA pixels.");
    // Three bytes are not divisible by 4 either, so this result shows that zero dimensions are
    // checked first of all.
    EXPECT_TRUE(std::holds_alternative<bad_icon::DimensionsZero>(Icon::from_rgba({1, 2, 3}, 0, 5).error().value));
    // 12 bytes pass the divisibility check as 3 whole pixels, which leaves the comparison with 2 x
    // 2 = 4 to fail.
    auto v = Icon::from_rgba(std::vector<std::uint8_t>(12), 2, 2);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().to_string(),
              "The specified dimensions (2x2) don't match the number of pixels supplied by the `rgba` argument (3). "
              "For those dimensions, the expected pixel count is 4.");
    EXPECT_TRUE(Icon::from_rgba(std::vector<std::uint8_t>(16), 2, 2).has_value());
}

namespace {
// The replaced implementation, kept so that recording_init can forward to it and the test can put
// it back.
objc::IMP g_original_init;
std::vector<std::string> g_initialised;
// Stands in for the NSWindow initializer. Its parameters must match the method's after the
// receiver and selector, because the runtime calls it through an untyped pointer.
objc::id recording_init(objc::id self, objc::SEL s, macos::NSRect r, std::uint64_t mask, std::uint64_t backing,
                        objc::BOOL defer) {
    // Records the class the object has while it is being initialized, which is what a library
    // hooking this method would see.
    g_initialised.push_back(objc::class_getName(objc::object_getClass(self)));
    return objc::call_imp<objc::id, macos::NSRect, std::uint64_t, std::uint64_t, objc::BOOL>(g_original_init, self, s,
                                                                                             r, mask, backing, defer);
}
objc::BOOL always_focusable(objc::id, objc::SEL) { return objc::YES; }
}  // namespace

TEST_F(Windows, AnotherLibraryCanRecogniseAndAdjustTheWindowClassThroughTheRuntime) {
    // The method is looked up on NSWindow and not on the subclass, so the test also shows that
    // creation passes through the AppKit initializer.
    objc::Method* init = objc::class_getInstanceMethod(macos::NSWindow::class_object(),
                                                       objc::sel("initWithContentRect:styleMask:backing:defer:"));
    g_original_init = objc::method_setImplementation(init, objc::imp(&recording_init));
    g_initialised.clear();
    auto handle = open(host_main_window(true));
    // Restored as soon as the window exists, since the replacement applies to every NSWindow in
    // the process.
    objc::method_setImplementation(init, g_original_init);
    EXPECT_EQ(g_initialised, std::vector<std::string>{"KeshWindow"});

    // An exchange of canBecomeKeyWindow on the class changes what the window answers.
    objc::Class* cls = window_class();
    // The type string describes a method that returns a char-sized BOOL and takes only the
    // receiver and the selector.
    objc::class_addMethod(cls, objc::sel("testFocusPolicy"), objc::imp(&always_focusable), "c@:");
    objc::Method* own = objc::class_getInstanceMethod(cls, objc::sel("canBecomeKeyWindow"));
    objc::Method* policy = objc::class_getInstanceMethod(cls, objc::sel("testFocusPolicy"));
    // The two methods trade implementations, so the window now answers YES although it was created
    // with focusable = false.
    objc::method_exchangeImplementations(own, policy);
    EXPECT_TRUE(objc::send<objc::BOOL>((*handle)->ns_window.get(), "canBecomeKeyWindow"));
    // A second exchange undoes the first and gives the class its own answer back for later tests.
    objc::method_exchangeImplementations(own, policy);
    EXPECT_FALSE(objc::send<objc::BOOL>((*handle)->ns_window.get(), "canBecomeKeyWindow"));
}

TEST_F(Windows, TheScreenUnderTheRequestedPositionGivesTheScale) {
    auto second = kesh::test::second_display();
    macos::testing::set_displays({macos::testing::default_display(), second});
    struct Row {
        const char* name;
        UnitPosition position;
        std::optional<kesh::window::Fullscreen> fullscreen;
        macos::NSRect frame;
        std::uint64_t mask;
    } rows[] = {
        {"on the second display, scale 1", UnitPosition{PointPosition{1500, 100}}, std::nullopt,
         macos::NSMakeRect(1500, 200, 800, 600), 0xC},
        {"outside every display: the main screen's scale, placed anyway", UnitPosition{PointPosition{5000, 5000}},
         std::nullopt, macos::NSMakeRect(5000, 900 - 5000 - 300, 400, 300), 0xC},
        {"borderless fullscreen on the second display: its frame, titled", UnitPosition{PointPosition{0, 0}},
         kesh::window::Fullscreen{kesh::window::Fullscreen::Borderless{MonitorHandle(2)}},
         macos::NSMakeRect(1440, 100, 1000, 800 + macos::kTitleBarHeight), 0xF},
    };
    // At scale 1 the default 800 x 600 pixels are also 800 x 600 points, so the first origin is
    // 900 - 100 - 600 = 200. A position outside every display falls back to scale 2 and a height
    // of 300. Fullscreen adds the title bar height and the titled style although decorations are
    // off.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowCreationAttributes a;
        a.visible = false;
        a.decorations = false;
        a.position = row.position;
        a.fullscreen = row.fullscreen;
        auto handle = open(a);
        EXPECT_EQ((*handle)->ns_window->frame(), row.frame);
        EXPECT_EQ((*handle)->ns_window->styleMask(), row.mask);
    }
    // A window on the second display reports it as its monitor.
    WindowCreationAttributes a;
    a.visible = false;
    a.position = UnitPosition{PointPosition{1500, 100}};
    auto handle = open(a);
    EXPECT_EQ((*handle)->current_monitor(), std::optional<MonitorHandle>(MonitorHandle(2)));

    // A screen number wider than a display id names no monitor, never the display its low bits name.
    second.screen_number = (std::uint64_t{1} << 32) | 1;
    // The window stays open while the displays change, so the monitor has to be looked up anew at
    // each call.
    macos::testing::set_displays({macos::testing::default_display(), second});
    EXPECT_EQ((*handle)->current_monitor(), std::nullopt);
}

TEST_F(Windows, VisibleOnAllWorkspacesSetsBitZeroAndClearingDropsUnknownBits) {
    WindowCreationAttributes a;
    a.visible = false;
    a.visible_on_all_workspaces = true;
    auto handle = open(a);
    macos::NSWindow* w = (*handle)->ns_window.get();
    EXPECT_EQ(w->collectionBehavior(), 1u);
    // Written directly to the AppKit window, so that the setter meets bits it did not set itself.
    w->setCollectionBehavior(0x80000 | 0x100 | 1);
    handle->set_visible_on_all_workspaces(false);
    // Clearing removes bit 0 and also loses 0x80000, while 0x100 is kept.
    EXPECT_EQ(w->collectionBehavior(), 0x100u);
    EXPECT_EQ(handle->window_handle(), w->contentView());
}

namespace {
// Follows the Cocoa rule for a failing initializer: it releases the object it was given and
// returns nil, so the caller must not use or release the allocated object again.
objc::id refusing_init(objc::id self, objc::SEL, macos::NSRect, std::uint64_t, std::uint64_t, objc::BOOL) {
    self->release();
    return nullptr;
}
}  // namespace

TEST_F(Windows, AWindowTheSystemDoesNotMakeIsAnErrorValue) {
    objc::Method* init = objc::class_getInstanceMethod(macos::NSWindow::class_object(),
                                                       objc::sel("initWithContentRect:styleMask:backing:defer:"));
    objc::IMP original = objc::method_setImplementation(init, objc::imp(&refusing_init));
    auto made = UnownedWindow::create(WindowCreationAttributes{}, {});
    // Put back before the first ASSERT, which would leave the test early and break window creation
    // for later tests.
    objc::method_setImplementation(init, original);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().message, "Couldn't create `NSWindow`");
    // The error text also names the source file and line where it was raised.
    EXPECT_NE(made.error().to_string().find("window.cpp:"), std::string::npos);
}

// GoogleTest runs suites whose names end in DeathTest before the others. The statement runs in a
// child process, so the thread it starts and the abort do not touch this one.
TEST(WindowsDeathTest, CreationOffTheMainThreadStopsTheProgram) {
    EXPECT_DEATH(
        {
            std::thread t([] { (void)UnownedWindow::create(WindowCreationAttributes{}, {}); });
            t.join();
        },
        "Windows can only be created on the main thread on macOS");
}

TEST_F(Windows, AWindowObjectKeptBeyondItsHandleLosesItsDelegateSafely) {
    WindowCreationAttributes a;
    a.visible = true;
    auto handle = open(a);
    // A second owner of the window object, but not of the delegate.
    std::shared_ptr<UnownedWindow> kept = handle->window();
    handle.reset();  // the delegate goes with the handle; the window object stays
    EXPECT_EQ(kept->ns_window->delegate(), nullptr);
    // The AppKit window closes when its last owner goes, not when the handle does.
    EXPECT_FALSE(macos::testing::is_closed(*kept->ns_window));
    // The window still accepts calls while it has no delegate to report to.
    kept->set_visible(false);
    kept.reset();  // closes without a delegate to tell
}
