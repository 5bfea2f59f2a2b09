// Tracking areas: the hit test, the emission rule, the pass over every window for one pointer
// event with its click-through switch, and the four commands.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "overlay/mouse_tracking/commands.h"
#include "overlay/mouse_tracking/pipeline.h"
#include "overlay/tracking_fakes.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/testing/testing_windows.h"

namespace {

using namespace tracking_test;
using pellory_host::overlay::TrackingAreaOptions;
using Strings = std::vector<std::string>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MouseEvent move(double x, double y) { return {x, y, MouseEventKind::move}; }
MouseEvent down(double x, double y) { return {x, y, MouseEventKind::down}; }
MouseEvent up(double x, double y) { return {x, y, MouseEventKind::up}; }

std::string create(PluginState& state, const std::string& label, bool enter_leave, bool clickable) {
    auto id = commands::tracking_area_create(state, label, TrackingAreaOptions{enter_leave, clickable});
    EXPECT_TRUE(id);
    return id ? id->get<std::string>() : std::string();
}

TEST(HitTest, RegionsAgainstLogicalPoints) {
    struct Case {
        const char* name;
        TrackingAreaRegion region;
        LogicalPoint point;
        bool inside;
    };
    const double w = 400, h = 300;
    const std::vector<Case> cases = {
        {"rect interior", Rect{10, 20, 100, 40}, {50, 30}, true},
        {"rect top-left corner is inside", Rect{10, 20, 100, 40}, {10, 20}, true},
        {"rect bottom-right corner is inside", Rect{10, 20, 100, 40}, {110, 60}, true},
        {"rect just beyond the right edge", Rect{10, 20, 100, 40}, {110.001, 30}, false},
        {"rect with negative width", Rect{10, 20, -100, 40}, {5, 30}, false},
        {"rect with negative height", Rect{10, 20, 100, -40}, {50, 10}, false},
        {"NaN point", Rect{0, 0, 100, 100}, {kNaN, 5}, false},
        {"NaN bound", Rect{kNaN, 0, 100, 100}, {5, 5}, false},
        {"insets interior", EdgeInsets{10, 10, 10, 10}, {200, 150}, true},
        {"insets far edge is inside", EdgeInsets{10, 10, 10, 10}, {390, 290}, true},
        {"insets beyond the bottom", EdgeInsets{0, 0, 8, 0}, {5, 292.5}, false},
        {"insets wider than the content", EdgeInsets{0, 250, 0, 250}, {200, 10}, false},
        {"no region", std::monostate{}, {5, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackingArea area;
        area.inside = !c.inside;
        area.handle_update_region(c.region, c.point, w, h);
        EXPECT_EQ(area.inside, c.inside);
    }

    TrackingArea kept;
    kept.inside = true;
    kept.handle_update_region(Rect{0, 0, 1, 1}, std::nullopt, w, h);
    EXPECT_TRUE(kept.inside) << "without a point the answer stays";
    EXPECT_TRUE(std::holds_alternative<Rect>(kept.region));
}

TEST(EmissionRule, EnterAndLeaveOnlyWhenAsked) {
    struct Case {
        bool enter_leave;
        bool previous;
        bool inside;
        PointerEventKind kind;
        Strings expected;
    };
    using K = PointerEventKind;
    const std::vector<Case> cases = {
        {true, false, true, K::pointerdown, {"pointerenter@3,4:w/0", "pointerdown@3,4:w/0"}},
        {true, true, false, K::pointermove, {"pointerleave@3,4:w/0"}},
        {true, true, true, K::pointerup, {"pointerup@3,4:w/0"}},
        {true, false, false, K::pointermove, {}},
        {false, false, true, K::pointermove, {"pointermove@3,4:w/0"}},
        {false, true, false, K::pointermove, {}},
        {false, true, true, K::pointerdown, {"pointerdown@3,4:w/0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enter_leave << c.previous << c.inside << int(c.kind));
        FakeWindow window;
        TrackingArea area{{}, "w/0", c.enter_leave, false, c.inside};
        area.emit_events(c.previous, window, c.kind, 3.9, 4.2);
        EXPECT_EQ(window.event_texts(), c.expected);
    }
}

TEST(Emission, PositionIsTruncatedClampedAndNaNIsZero) {
    using pellory_host::pointer_events::whole_pixel;
    EXPECT_EQ(whole_pixel(12.9), 12);
    EXPECT_EQ(whole_pixel(-12.9), -12);
    EXPECT_EQ(whole_pixel(kNaN), 0);
    EXPECT_EQ(whole_pixel(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(whole_pixel(-1e12), std::numeric_limits<std::int32_t>::min());
}

// One window with one clickable enter/leave area at logical (10,10)-(60,60) of its content.
struct OneArea : ::testing::Test {
    PluginState state;
    FakeWindow window;
    FakeDirectory directory;
    std::string id;

    void SetUp() override {
        directory.windows["main"] = &window;
        id = create(state, "main", true, true);
        ASSERT_EQ(id, "main/0");
    }
    void set_region(TrackingAreaRegion region) {
        auto answer = commands::tracking_area_set_region(state, window, "main", id, std::move(region));
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, nullptr);
    }
    void set_rect(Rect r) { set_region(r); }
    void set_insets(EdgeInsets i) { set_region(i); }
};

TEST_F(OneArea, PassUsesScaleFactorAndContentPosition) {
    set_rect(Rect{10, 10, 50, 50});
    struct Case {
        double scale;
        shell::PhysicalPosition content;
        MouseEvent event;
        Strings expected;
    };
    const std::vector<Case> cases = {
        // Scale 1, content at the desktop's origin: the point is the offset.
        {1, {0, 0}, move(20, 30), {"pointerenter@20,30:main/0", "pointermove@20,30:main/0"}},
        // Scale 2: desktop point (120, 115) is pixel (240, 230); content at (200, 200) gives offset
        // (40, 30), logical (20, 15).
        {2, {200, 200}, move(120, 115), {"pointerenter@40,30:main/0", "pointermove@40,30:main/0"}},
        // Scale 1.5, the same logical point just outside the area's left edge.
        {1.5, {150, 0}, move(106, 20), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        window.scale = c.scale;
        window.position = c.content;
        window.size = {static_cast<std::uint32_t>(400 * c.scale), static_cast<std::uint32_t>(300 * c.scale)};
        send_mouse_event(state, directory, move(-1000, -1000));  // outside: start from a clean state
        window.clear();
        send_mouse_event(state, directory, c.event);
        EXPECT_EQ(window.event_texts(), c.expected);
    }
}

TEST_F(OneArea, ClickThroughFlipsOnlyWhenTheAnswerChanges) {
    set_rect(Rect{10, 10, 50, 50});
    const std::vector<std::pair<MouseEvent, Strings>> steps = {
        {move(0, 0), {}},
        {move(20, 20), {"pointerenter@20,20:main/0", "pointermove@20,20:main/0"}},
        {down(21, 21), {"pointerdown@21,21:main/0"}},
        {up(22, 22), {"pointerup@22,22:main/0"}},
        {move(100, 100), {"pointerleave@100,100:main/0"}},
        {move(101, 101), {}},
    };
    for (const auto& [event, expected] : steps) {
        send_mouse_event(state, directory, event);
        EXPECT_EQ(window.event_texts(), expected);
        window.events.clear();
    }
    // Takes clicks on entering, lets them through again on leaving; nothing in between.
    EXPECT_EQ(window.ignore_switches, (std::vector<bool>{false, true}));
}

TEST_F(OneArea, HiddenWindowGetsNothingButItsLastEventFollows) {
    set_rect(Rect{10, 10, 50, 50});
    window.visible = false;
    send_mouse_event(state, directory, down(20, 20));
    EXPECT_TRUE(window.events.empty());
    EXPECT_TRUE(window.ignore_switches.empty());

    // The hidden window's last event is the press: moving the area under it enters with "pointerdown".
    window.visible = true;
    set_rect(Rect{0, 0, 100, 100});
    EXPECT_EQ(window.event_texts(), (Strings{"pointerenter@20,20:main/0", "pointerdown@20,20:main/0"}));
    EXPECT_EQ(window.ignore_switches, (std::vector<bool>{false}));
}

TEST_F(OneArea, SetRegionBeforeAnyPointerEventOnlyStoresIt) {
    set_rect(Rect{0, 0, 100, 100});
    EXPECT_TRUE(window.events.empty());
    EXPECT_TRUE(window.ignore_switches.empty());
    // The stored region is in force at the first pointer event.
    send_mouse_event(state, directory, move(5, 5));
    EXPECT_EQ(window.event_texts(), (Strings{"pointerenter@5,5:main/0", "pointermove@5,5:main/0"}));
}

TEST_F(OneArea, RegionChangesUnderTheLastPointer) {
    send_mouse_event(state, directory, move(30, 30));
    set_rect(Rect{10, 10, 50, 50});
    set_rect(Rect{0, 0, 40, 40});  // still under the pointer: the last kind again
    set_insets(EdgeInsets{0, 0, 0, 790});
    EXPECT_EQ(window.event_texts(), (Strings{"pointerenter@30,30:main/0", "pointermove@30,30:main/0",
                                             "pointermove@30,30:main/0", "pointerleave@30,30:main/0"}));
    EXPECT_EQ(window.ignore_switches, (std::vector<bool>{false, true}));
}

TEST_F(OneArea, FailedQueryKeepsTheOldRegion) {
    send_mouse_event(state, directory, move(30, 30));
    window.queries_fail = true;
    set_rect(Rect{10, 10, 50, 50});
    window.queries_fail = false;
    send_mouse_event(state, directory, move(31, 31));
    EXPECT_TRUE(window.events.empty()) << "the area still has no region";
}

TEST_F(OneArea, DeletingTheClickableAreaUnderThePointerLetsClicksThroughSilently) {
    set_rect(Rect{10, 10, 50, 50});
    send_mouse_event(state, directory, move(20, 20));
    window.clear();
    ASSERT_TRUE(commands::tracking_area_delete(state, window, "main", "main/0"));
    EXPECT_TRUE(window.events.empty());
    EXPECT_EQ(window.ignore_switches, (std::vector<bool>{true}));
    EXPECT_EQ(create(state, "main", false, false), "main/1") << "numbers are not reused";
}

TEST(TrackingCommands, IdsAreCountedPerWindowAndForeignIdsChangeNothing) {
    PluginState state;
    FakeWindow a, b;
    EXPECT_EQ(create(state, "main", false, true), "main/0");
    EXPECT_EQ(create(state, "main", false, true), "main/1");
    EXPECT_EQ(create(state, "w-1", false, true), "w-1/0");

    // From a window without an entry: null, and no entry is made.
    auto answer = commands::tracking_area_set_region(state, b, "w-2", "w-2/0", Rect{0, 0, 1, 1});
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, nullptr);
    EXPECT_EQ(create(state, "w-2", false, false), "w-2/0");

    // An id of main sent by w-1 touches neither window.
    FakeDirectory directory;
    directory.windows = {{"main", &a}, {"w-1", &b}, {"w-2", &b}};
    ASSERT_TRUE(commands::tracking_area_delete(state, b, "w-1", "main/0"));
    ASSERT_TRUE(commands::tracking_area_set_region(state, a, "main", "main/0", Rect{0, 0, 100, 100}));
    send_mouse_event(state, directory, move(1, 1));
    EXPECT_EQ(a.event_texts(), (Strings{"pointermove@1,1:main/0"}));
}

TEST(TrackingCommands, PoisonedLockRejectsEveryCommandWithNull) {
    PluginState state;
    EXPECT_THROW(state.with_state([](ForwardingState&) { throw std::runtime_error("holder failed"); }),
                 std::runtime_error);
    FakeWindow window;
    const std::vector<pellory_host::CommandResult> answers = {
        commands::tracking_area_create(state, "main", TrackingAreaOptions{true, true}),
        commands::tracking_area_delete(state, window, "main", "main/0"),
        commands::tracking_area_set_region(state, window, "main", "main/0", Rect{}),
        commands::tracking_area_set_region(state, window, "main", "main/0", EdgeInsets{}),
    };
    for (const auto& a : answers) {
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error(), nullptr);
    }
}

TEST(Pass, EveryEventOfTheWindowWhoseLabelSortsFirstComesFirst) {
    PluginState state;
    FakeWindow main, upper, lower;
    Strings journal;
    FakeDirectory directory;
    directory.windows = {{"main", &main}, {"w-B", &upper}, {"w-a", &lower}};
    // Created in another order than the byte-wise one ("main" < "w-B" < "w-a").
    for (const auto& label : {"w-a", "main", "w-B"}) {
        FakeWindow& w = *directory.windows[label];
        w.journal = &journal;
        auto id = create(state, label, true, false);
        ASSERT_TRUE(commands::tracking_area_set_region(state, w, label, id, Rect{0, 0, 100, 100}));
    }
    send_mouse_event(state, directory, down(1, 1));
    EXPECT_EQ(journal, (Strings{"pointerenter@1,1:main/0", "pointerdown@1,1:main/0", "pointerenter@1,1:w-B/0",
                                "pointerdown@1,1:w-B/0", "pointerenter@1,1:w-a/0", "pointerdown@1,1:w-a/0"}));
}

TEST(Pass, AClosedWindowsStateGoesAtTheNextEventWithoutEvents) {
    PluginState state;
    FakeWindow a, b;
    FakeDirectory directory;
    directory.windows = {{"main", &a}, {"w-b", &b}};
    for (const auto& label : {"main", "w-b"}) {
        auto id = create(state, label, true, true);
        ASSERT_TRUE(
            commands::tracking_area_set_region(state, *directory.windows[label], label, id, Rect{0, 0, 100, 100}));
    }
    send_mouse_event(state, directory, move(1, 1));
    ASSERT_EQ(b.event_texts(), (Strings{"pointerenter@1,1:w-b/0", "pointermove@1,1:w-b/0"}));
    b.clear();

    // w-b closes with the pointer inside its clickable area: no leave and no click-through
    // switch, and a new create with its label starts at 0 again.
    directory.windows.erase("w-b");
    send_mouse_event(state, directory, move(200, 200));
    EXPECT_TRUE(b.event_texts().empty());
    EXPECT_TRUE(b.ignore_switches.empty());
    EXPECT_EQ(a.event_texts(),
              (Strings{"pointerenter@1,1:main/0", "pointermove@1,1:main/0", "pointerleave@200,200:main/0"}));
    EXPECT_EQ(create(state, "w-b", false, false), "w-b/0");
}

// The listener block's conversion, on the stand-in's one display (1440x900 points).
class ListenerBlock : public ::testing::Test {
protected:
    void TearDown() override { macos::testing::reset_displays(); }
    static macos::NSEvent event(macos::NSEventType type, macos::NSPoint location, macos::NSInteger window = 0) {
        macos::NSEvent e;
        e.type = type;
        e.locationInWindow = location;
        e.windowNumber = window;
        return e;
    }
};

TEST_F(ListenerBlock, LeftPressReleaseAndMoveBecomeDesktopPointsFromTheTopLeft) {
    auto* raw = objc::cast<macos::NSWindow>(objc::class_createInstance(macos::NSWindow::class_object()));
    auto window = objc::Strong<macos::NSWindow>::adopt(raw);
    window->setReleasedWhenClosed(false);
    objc::send<objc::id, macos::NSRect, macos::NSWindowStyleMask, macos::NSBackingStoreType, objc::BOOL>(
        raw, "initWithContentRect:styleMask:backing:defer:", macos::NSMakeRect(0, 0, 50, 50),
        macos::NSWindowStyleMaskBorderless, macos::NSBackingStoreBuffered, objc::NO);
    window->setFrameOrigin({100, 200});
    struct Case {
        const char* name;
        macos::NSEvent event;
        std::optional<MouseEvent> expected;
    };
    const Case cases[] = {
        {"a move on the screen: y is flipped", event(macos::NSEventTypeMouseMoved, {10, 880}), move(10, 20)},
        {"a press in a window: its origin is added",
         event(macos::NSEventTypeLeftMouseDown, {5, 6}, raw->windowNumber()), down(105, 694)},
        {"a release", event(macos::NSEventTypeLeftMouseUp, {0, 0}), up(0, 900)},
        {"a drag", event(macos::NSEventTypeLeftMouseDragged, {10, 880}), std::nullopt},
        {"a right press", event(macos::NSEventTypeRightMouseDown, {10, 880}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = mouse_event_from(c.event);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->x, c.expected->x);
        EXPECT_EQ(got->y, c.expected->y);
        EXPECT_EQ(got->kind, c.expected->kind);
    }
    window->close();
}

TEST_F(ListenerBlock, NothingWithoutAScreenOrOffTheMainThread) {
    const auto e = event(macos::NSEventTypeMouseMoved, {10, 880});
    std::optional<MouseEvent> elsewhere = move(0, 0);
    std::thread([&] { elsewhere = mouse_event_from(e); }).join();
    EXPECT_FALSE(elsewhere) << "off the main thread";
    ASSERT_TRUE(mouse_event_from(e)) << "on the main thread, with a screen";
    macos::testing::set_displays({});
    EXPECT_FALSE(mouse_event_from(e)) << "without a screen";
}

TEST(Pipeline, BacklogKeepsTheNewestOfEachRunInOrder) {
    struct Case {
        const char* name;
        std::vector<MouseEvent> queued;
        std::vector<MouseEvent> passes;
    };
    std::vector<MouseEvent> five_hundred_moves;
    for (int i = 0; i < 500; ++i) five_hundred_moves.push_back(move(i, i));
    const std::vector<Case> cases = {
        {"move move down move move",
         {move(1, 0), move(2, 0), down(3, 0), move(4, 0), move(5, 0)},
         {move(2, 0), down(3, 0), move(5, 0)}},
        {"down up", {down(1, 0), up(2, 0)}, {down(1, 0), up(2, 0)}},
        {"500 moves", five_hundred_moves, {move(499, 499)}},
        {"one event", {up(7, 7)}, {up(7, 7)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t next = 1;
        std::vector<MouseEvent> passes;
        collapse_backlog(
            c.queued.front(),
            [&]() -> std::optional<MouseEvent> {
                if (next == c.queued.size()) return std::nullopt;
                return c.queued[next++];
            },
            [&](const MouseEvent& e) { passes.push_back(e); });
        ASSERT_EQ(passes.size(), c.passes.size());
        for (size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].x, c.passes[i].x);
            EXPECT_EQ(passes[i].kind, c.passes[i].kind);
        }
    }
}

}  // namespace
