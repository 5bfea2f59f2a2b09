// The style, appearance and cursor operations of a window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/macos/appkit/appearance.h"
#include "platform/macos/appkit/application.h"
#include "platform/macos/appkit/cursor.h"
#include "platform/macos/core_graphics/pointer.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_cursor.h"
#include "platform/macos/testing/testing_pointer.h"
#include "platform/macos/testing/testing_windows.h"
#include "testing/log_capture.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"
#include "windowing/window.h"

using namespace kesh::platform_impl::platform;
using kesh::window::CursorIcon;

namespace {

// Tests of the operations on one window that is opened without focus at a known place: 800 × 600
// points with its content at (200, 100) pixels, which is (100, 50) points at scale 2.
class WindowStyle : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
        kesh::window::WindowCreationAttributes a;
        a.focused = false;
        a.inner_size = kesh::dpi::UnitSize{kesh::dpi::PointSize{800, 600}};
        a.position = kesh::dpi::UnitPosition{kesh::dpi::PixelPosition<std::int32_t>{200, 100}};
        auto made = UnownedWindow::create(a, {});
        ASSERT_TRUE(made.has_value());
        handle_ = std::make_unique<kesh::window::Window>(made->first, made->second);
    }
    void TearDown() override {
        // The window goes first, then the work it left on the main queue, then the events both
        // have queued, so that nothing reaches the next test.
        handle_.reset();
        macos::testing::drain_main_queue();
        HANDLER().take_pending();
    }
    UnownedWindow& w() { return **handle_; }
    // What the content view's one cursor rectangle shows: "" with none, the class method of a
    // system cursor, or the file or "data" the cursor's image comes from.
    std::string shown_cursor() {
        const auto& rects = w().ns_view->cursor_rects();
        if (rects.empty()) return "";
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and do not compile
        // in a function that returns a string.
        EXPECT_EQ(rects.size(), 1u);
        auto* cursor = objc::cast<macos::NSCursor>(rects[0].cursor.get());
        // A cursor made from an image has an empty system name, and only then is the image's
        // source used.
        if (!cursor->system_name().empty()) return cursor->system_name();
        return cursor->image()->source();
    }

    std::unique_ptr<kesh::window::Window> handle_;
};

TEST_F(WindowStyle, EachIconShowsItsCursorOverTheWholeView) {
    const std::string folder(macos::kSystemCursorsFolder);
    struct Case {
        CursorIcon icon;
        std::string shown;
    };
    // The default icon comes last on purpose: a rectangle left over from the icon before it would
    // show up as a cursor other than "".
    const Case cases[] = {
        {CursorIcon::Hand, "pointingHandCursor"},
        {CursorIcon::Help, "_helpCursor"},
        {CursorIcon::Wait, "busyButClickableCursor"},
        {CursorIcon::Move, folder + "/move/cursor.pdf"},
        {CursorIcon::AllScroll, folder + "/move/cursor.pdf"},
        {CursorIcon::Cell, folder + "/cell/cursor.pdf"},
        {CursorIcon::RowResize, "resizeUpDownCursor"},
        {CursorIcon::Default, ""},  // no cursor of the view's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        w().set_cursor_icon(c.icon);
        EXPECT_EQ(shown_cursor(), c.shown);
        // The default icon leaves no rectangle, so there is nothing to index in that case.
        if (!w().ns_view->cursor_rects().empty()) {
            EXPECT_EQ(w().ns_view->cursor_rects()[0].rect, w().ns_view->bounds());
        }
    }
    // The loop ended with the default icon and therefore without a rectangle, so an icon with an
    // image is set again before the first one is read.
    w().set_cursor_icon(CursorIcon::Move);
    auto* move = objc::cast<macos::NSCursor>(w().ns_view->cursor_rects()[0].cursor.get());
    EXPECT_TRUE(move->image()->isValid());
    EXPECT_EQ(move->hotSpot(), (macos::NSPoint{8, 8})) << "the hot spot from the resource's info file";
}

TEST_F(WindowStyle, HidingTheCursorShowsTheInvisibleOneAndShowingItAgainShowsTheIconsCursor) {
    struct Step {
        CursorIcon icon;
        bool visible;
        std::string shown;
    };
    // Each icon is hidden and then shown again. Even the default icon, which has no rectangle of
    // its own, needs one while hidden, to hold the invisible cursor; showing it removes that
    // rectangle again.
    const Step steps[] = {
        {CursorIcon::Default, false, "data"},  // the invisible cursor, made from its image data
        {CursorIcon::Default, true, ""},
        {CursorIcon::Hand, false, "data"},
        {CursorIcon::Hand, true, "pointingHandCursor"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(static_cast<int>(s.icon)) + (s.visible ? " shown" : " hidden"));
        w().set_cursor_icon(s.icon);
        w().set_cursor_visible(s.visible);
        EXPECT_EQ(shown_cursor(), s.shown);
    }
    // The value it already has rebuilds nothing: a rectangle added meanwhile stays.
    w().ns_view->addCursorRect(macos::NSRect{}, nullptr);
    // The last step left one rectangle for the hand and the line above added a second. A rebuild
    // would bring the count back to one.
    w().set_cursor_visible(true);
    EXPECT_EQ(w().ns_view->cursor_rects().size(), 2u);
    EXPECT_EQ(macos::testing::cursor_hide_count(), 0) << "NSCursor is never hidden";
}

TEST_F(WindowStyle, CursorPositionWarpsToTheContentPointAndReportsEachFailingCall) {
    // The content area starts at (200, 100) pixels, (100, 50) points at scale 2.
    ASSERT_TRUE(w().set_cursor_position(kesh::dpi::UnitPosition{kesh::dpi::PointPosition{10, 20}}).has_value());
    // The point is relative to the content area and the warp is in global points: (100, 50) + (10,
    // 20) = (110, 70). Read back in pixels, this is (220, 140).
    EXPECT_EQ(macos::testing::warps(), (std::vector<macos::CGPoint>{{110, 70}}));
    EXPECT_EQ(cursor_position().x, 220);
    EXPECT_EQ(cursor_position().y, 140);

    struct Case {
        macos::CGError warp, associate;
        bool warped;
    };
    // One failure per call. A failing warp leaves no warp on record, while a failing associate
    // call comes after the warp has been made, so the pointer has moved although the result is an
    // error.
    for (Case c : {Case{1001, 0, false}, Case{0, 1000, true}}) {
        SCOPED_TRACE(std::to_string(c.warp) + "/" + std::to_string(c.associate));
        // Forgets the warps of the earlier calls, so the count below belongs to this case alone.
        macos::testing::reset_pointer();
        macos::testing::set_warp_error(c.warp);
        macos::testing::set_associate_error(c.associate);
        auto r = w().set_cursor_position(kesh::dpi::UnitPosition{kesh::dpi::PointPosition{0, 0}});
        ASSERT_FALSE(r.has_value());
        // The message must contain the code of the call that failed, 1001 or 1000, so that the two
        // failures can be told apart.
        EXPECT_NE(r.error().message.find(std::to_string(c.warp ? c.warp : c.associate)), std::string::npos);
        EXPECT_EQ(macos::testing::warps().size(), c.warped ? 1u : 0u);
    }
}

TEST_F(WindowStyle, ThePointerPositionIsInPixelsFromTheMainDisplaysTopLeft) {
    macos::pointer_state::set_location({300, 200});
    EXPECT_EQ(cursor_position().x, 600);
    // AppKit gives the pointer in points from the bottom left. The main display is 900 points high
    // here, so y = 200 is 700 points from the top, 1400 pixels.
    EXPECT_EQ(cursor_position().y, 1400);
}

TEST_F(WindowStyle, DraggingWithoutAMouseEventIsAnErrorAndStartsNoDrag) {
    auto r = w().drag_window();
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(macos::testing::window_drags(*w().ns_window), 0);
}

TEST_F(WindowStyle, DraggingUsesTheLastEventTakenOffTheQueueAndTurnsType21IntoAPress) {
    auto* app = macos::NSApplication::sharedApplication();
    macos::pointer_state::set_location({300, 200});
    macos::NSEvent press;
    press.type = macos::NSEventTypeLeftMouseDown;
    press.locationInWindow = {40, 30};
    press.modifierFlags = macos::NSEventModifierFlagOption;
    press.timestamp = 7.25;
    press.windowNumber = w().ns_window->windowNumber();
    press.clickCount = 2;
    press.pressure = 0.5f;
    // The values of `press` that a rebuilt event does not take over are chosen to differ from the
    // expected ones: location (40, 30) against the pointer's (300, 200), two clicks against one,
    // and pressure 0.5 against 1.
    macos::NSEvent odd = press;
    odd.type = static_cast<macos::NSEventType>(21);
    odd.modifierFlags = macos::NSEventModifierFlagShift;
    struct Case {
        const char* name;
        macos::NSEvent sent;
        macos::NSEvent dragged;
    } cases[] = {
        {"an ordinary press is passed on unchanged", press, press},
        {"type 21 becomes a left press at the pointer with its flags, time and window", odd,
         macos::NSEvent::mouseEventWithType(macos::NSEventTypeLeftMouseDown, {300, 200},
                                            macos::NSEventModifierFlagShift, 7.25, press.windowNumber, nullptr, 0, 1,
                                            1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The application takes the event off its queue and sends it; the drag is asked for later,
        // as the shell does when the page asks.
        app->postEvent(c.sent, false);
        // Runs until the queue is empty, which makes the posted event the last one taken off it.
        // The drag uses that event although it has already been dispatched.
        while (auto e = app->nextEventMatchingMask(macos::NSEventMaskAny, 0, macos::kCFRunLoopDefaultMode, true))
            app->sendEvent(*e);
        ASSERT_TRUE(w().drag_window().has_value());
        auto dragged = macos::testing::last_window_drag_event(*w().ns_window);
        ASSERT_TRUE(dragged.has_value());
        EXPECT_EQ(dragged->type, c.dragged.type);
        EXPECT_EQ(dragged->locationInWindow, c.dragged.locationInWindow);
        EXPECT_EQ(dragged->modifierFlags, c.dragged.modifierFlags);
        EXPECT_EQ(dragged->timestamp, c.dragged.timestamp);
        EXPECT_EQ(dragged->windowNumber, c.dragged.windowNumber);
        EXPECT_EQ(dragged->clickCount, c.dragged.clickCount);
        EXPECT_EQ(dragged->pressure, c.dragged.pressure);
    }
    // The count covers the whole test: one drag for each of the two cases.
    EXPECT_EQ(macos::testing::window_drags(*w().ns_window), 2);
}

TEST_F(WindowStyle, DecorationsChangeTheStyleLaterAndDuringFullscreenOnlyTheStoredValue) {
    macos::NSWindow* ns = w().ns_window.get();
    // 0xF is titled, closable, miniaturizable and resizable together. Without decorations only the
    // resizable bit, 8, remains.
    ASSERT_EQ(ns->styleMask(), 0xFu);
    w().set_decorations(false);
    EXPECT_EQ(ns->styleMask(), 0xFu) << "the change waits for the main queue";
    macos::testing::drain_main_queue();
    EXPECT_EQ(ns->styleMask(), 8u);
    // Back to a decorated window, so that the fullscreen part starts from the full mask and a
    // stored value of true.
    w().set_decorations(true);
    macos::testing::drain_main_queue();
    ASSERT_EQ(ns->styleMask(), 0xFu);

    w().set_fullscreen(kesh::window::Fullscreen{kesh::window::Fullscreen::Borderless{}});
    macos::testing::drain_main_queue();
    const std::uint64_t in_fullscreen = ns->styleMask();
    ASSERT_TRUE(in_fullscreen & macos::NSWindowStyleMaskFullScreen);
    w().set_decorations(false);
    macos::testing::drain_main_queue();
    // Changing the mask now would clear the fullscreen bit, so only the stored value follows the
    // call.
    EXPECT_EQ(ns->styleMask(), in_fullscreen);
    EXPECT_FALSE(w().decorations.load());
    w().set_fullscreen(std::nullopt);
    macos::testing::drain_main_queue();
    EXPECT_EQ(ns->styleMask(), 0xFu) << "leaving fullscreen does not read the decorations";
    // The stored value has been false since the call made in fullscreen, so this one returns early
    // and the window keeps its decorated mask. A caller would have to set true first to get a
    // change.
    w().set_decorations(false);  // already stored: nothing changes
    macos::testing::drain_main_queue();
    EXPECT_EQ(ns->styleMask(), 0xFu);
}

TEST_F(WindowStyle, TheThemeIsReadUnderTheBracketedLockAndTheFullscreenQuietly) {
    auto capture = testing_support::LogCapture::install();
    EXPECT_EQ(w().theme(), kesh::window::Theme::Light);
    // Reading the fullscreen state must add no lines; the comparison at the end would show them
    // after the two from `theme`.
    EXPECT_FALSE(w().fullscreen().has_value());
    std::vector<std::string> lines;
    for (const auto& r : capture->records()) {
        EXPECT_EQ(r.target, "kesh::platform_impl::platform::window");
        EXPECT_EQ(r.level, support::log::Level::Trace);
        lines.push_back(r.message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Locked shared state in `theme`", "Unlocked shared state in `theme`"}));
}

TEST_F(WindowStyle, StyleFlagsSetAndClearWithinTheKnownFlagsAndDecorationsReplaceTheMask) {
    macos::NSWindow* ns = w().ns_window.get();
    // 0x8003 is titled, closable and full-size content view. Clearing the closable bit, 2, leaves
    // 0x8001, so the full-size bit counts as known and survives.
    ns->setStyleMask(0x8003);
    w().set_closable(false);
    EXPECT_EQ(ns->styleMask(), 0x8001u);
    // 0x23 adds the bit 0x20, which is outside the known flags. Setting a flag keeps it, but
    // clearing one goes through the known flags only, so 0x23 becomes 0x1 and not 0x21.
    ns->setStyleMask(0x23);
    w().set_closable(true);
    EXPECT_EQ(ns->styleMask(), 0x23u);
    w().set_closable(false);
    EXPECT_EQ(ns->styleMask(), 0x1u) << "clearing drops a bit outside the known flags";
    w().set_fullsize_content_view(true);
    w().set_minimizable(true);
    // Setting only adds bits: 0x1, then 0x8000, then 4 give 0x8005. No drain is needed here, as
    // these setters change the mask at once.
    EXPECT_EQ(ns->styleMask(), 0x8005u);

    struct Case {
        bool resizable, decorations;
        std::uint64_t mask;
    };
    // The mask is built anew from the two values: 8 for resizable plus 7 for the title bar and its
    // buttons. The full-size bit set above is therefore gone after the first case.
    for (Case c : {Case{true, false, 8}, {false, true, 7}, {false, false, 0}, {true, true, 15}}) {
        SCOPED_TRACE(std::to_string(c.resizable) + std::to_string(c.decorations));
        w().set_resizable(c.resizable);
        w().set_decorations(c.decorations);
        macos::testing::drain_main_queue();
        EXPECT_EQ(ns->styleMask(), c.mask);
    }
    // The last case left the window decorated, so the call below finds its value already stored
    // and this hand-set mask shows whether anything was rebuilt.
    ns->setStyleMask(0x8001);
    w().set_decorations(true);  // already decorated: nothing changes
    macos::testing::drain_main_queue();
    EXPECT_EQ(ns->styleMask(), 0x8001u);

    // Whether the window can be maximized is read back from somewhere other than the style mask,
    // which stays as it was.
    w().set_maximizable(false);
    EXPECT_FALSE(w().is_maximizable());
    EXPECT_EQ(ns->styleMask(), 0x8001u);
}

TEST_F(WindowStyle, ThemeSetsTheApplicationsAppearanceOrFollowsTheSystem) {
    auto* app = macos::NSApplication::sharedApplication();
    w().set_theme(kesh::window::Theme::Dark);
    EXPECT_EQ(w().theme(), kesh::window::Theme::Dark);
    ASSERT_TRUE(app->appearance());
    EXPECT_EQ(app->appearance()->name(), macos::NSAppearanceNameDarkAqua);
    // The theme is set on the application, not on this window alone, so the application-wide
    // reading changes with it.
    EXPECT_EQ(get_ns_theme(), kesh::window::Theme::Dark);
    w().set_theme(std::nullopt);
    // Without an appearance of its own the application follows the system, which is light here,
    // and the window's theme reads light again.
    EXPECT_FALSE(app->appearance());
    EXPECT_EQ(w().theme(), kesh::window::Theme::Light);

    w().set_background_color(std::nullopt);
    EXPECT_FALSE(w().ns_window->backgroundColor()) << "an opaque window gets AppKit's default";
    w().set_background_color(kesh::window::Color{255, 0, 0, 255});
    // The 8-bit channels are scaled to the range from 0 to 1, so 255 becomes exactly 1.
    EXPECT_EQ(w().ns_window->backgroundColor(), macos::NSColor::colorWithRed(1, 0, 0, 1));
}

}  // namespace
