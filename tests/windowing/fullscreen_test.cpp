// Fullscreen on the stand-in desktop: the system's fullscreen space entered and left through the
// window delegate's transitions, requests held during a transition, simple fullscreen, and a
// captured display given back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/core_graphics/display_capture.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_display_capture.h"
#include "platform/macos/testing/testing_windows.h"
#include "second_display.h"
#include "testing/log_capture.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"
#include "windowing/window.h"

using namespace kesh::platform_impl::platform;
using kesh::window::Fullscreen;

namespace {

class FullscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
        macos::testing::reset_display_capture();
    }
    void TearDown() override {
        handle_.reset();
        macos::testing::drain_main_queue();
        HANDLER().take_pending();
    }

    UnownedWindow& open(kesh::window::WindowCreationAttributes a = {}) {
        a.focused = false;
        a.inner_size = kesh::dpi::UnitSize{kesh::dpi::PointSize{800, 600}};
        a.position = kesh::dpi::UnitPosition{kesh::dpi::PointPosition{100, 100}};
        auto made = UnownedWindow::create(std::move(a), {});
        EXPECT_TRUE(made.has_value());
        handle_ = std::make_unique<kesh::window::Window>(made->first, made->second);
        return **handle_;
    }
    // One turn of the main run loop: the main-queue steps submitted so far.
    static void turn() { macos::testing::run_main_loop_turn(); }

    static std::optional<Fullscreen> borderless() { return Fullscreen{Fullscreen::Borderless{}}; }
    static std::optional<Fullscreen> exclusive(std::size_t width, std::size_t height,
                                               macos::CGDirectDisplayID display = 1) {
        return Fullscreen{Fullscreen::Exclusive{
            VideoMode({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}, 32, 60,
                      MonitorHandle(display), macos::CGDisplayModeCreate(width, height, 60))}};
    }
    // "none", "borderless" or "exclusive <width>".
    static std::string kind(const std::optional<Fullscreen>& f) {
        if (!f) return "none";
        if (auto* e = std::get_if<Fullscreen::Exclusive>(&f->value))
            return "exclusive " + std::to_string(e->video_mode.size().width);
        return "borderless";
    }
    static bool is_exclusive(const std::optional<Fullscreen>& f) {
        return f && std::holds_alternative<Fullscreen::Exclusive>(f->value);
    }
    static std::size_t switched_width(macos::CGDirectDisplayID display) {
        auto mode = macos::testing::switched_mode(display);
        return mode ? mode->width : 0;
    }
    static macos::NSApplication* app() { return macos::NSApplication::sharedApplication(); }
    static bool is_borderless(const std::optional<Fullscreen>& f) {
        return f && std::holds_alternative<Fullscreen::Borderless>(f->value);
    }

    std::unique_ptr<kesh::window::Window> handle_;
};

TEST_F(FullscreenTest, BorderlessAndSimpleFullscreenGiveTheFrameBackAfterEveryCycle) {
    UnownedWindow& w = open();
    macos::NSWindow* ns = w.ns_window.get();
    const macos::NSRect frame = ns->frame();
    const std::uint64_t mask = ns->styleMask();
    const macos::NSRect screen = macos::NSScreen::mainScreen()->frame();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        w.set_fullscreen(borderless());
        macos::testing::drain_main_queue();
        EXPECT_TRUE(is_borderless(w.fullscreen()));
        EXPECT_EQ(ns->frame(), screen);
        EXPECT_EQ(macos::NSApplication::sharedApplication()->presentationOptions(), 1029u);
        w.set_fullscreen(std::nullopt);
        macos::testing::drain_main_queue();
        EXPECT_FALSE(w.fullscreen());
        EXPECT_EQ(ns->frame(), frame);
        EXPECT_EQ(ns->styleMask(), mask);

        w.set_simple_fullscreen(true);
        EXPECT_EQ(ns->frame(), screen);
        EXPECT_EQ(ns->styleMask() & 0xD, 0u) << "no title bar, not miniaturizable, not resizable";
        EXPECT_FALSE(ns->isMovable());
        EXPECT_EQ(macos::NSApplication::sharedApplication()->presentationOptions(), 5u);
        w.set_fullscreen(borderless());  // ignored while simple fullscreen is on
        EXPECT_FALSE(w.fullscreen());
        w.set_simple_fullscreen(false);
        macos::testing::drain_main_queue();
        EXPECT_EQ(ns->frame(), frame);
        EXPECT_EQ(ns->styleMask(), mask);
        EXPECT_TRUE(ns->isMovable());
    }
}

TEST_F(FullscreenTest, RequestsDuringATransitionWaitAndOnlyTheLastOneIsApplied) {
    UnownedWindow& w = open();
    const macos::NSRect frame = w.ns_window->frame();
    w.set_fullscreen(borderless());
    turn();  // the toggle: the entry begins
    ASSERT_TRUE(w.ns_window->in_fullscreen_transition());
    w.set_fullscreen(borderless());
    w.set_fullscreen(std::nullopt);  // the last one wins
    w.set_simple_fullscreen(true);   // ignored: the window is entering fullscreen
    macos::testing::drain_main_queue();
    EXPECT_FALSE(w.fullscreen());
    EXPECT_EQ(w.ns_window->frame(), frame);
    EXPECT_FALSE(w.ns_window->in_fullscreen_transition());
}

TEST_F(FullscreenTest, AWindowWithoutTitleBarGetsOneForTheToggleAndItsOwnStyleBackWithTheStoredResizableBit) {
    kesh::window::WindowCreationAttributes a;
    a.decorations = false;  // borderless base 0xC
    UnownedWindow& w = open(a);
    ASSERT_EQ(w.ns_window->styleMask(), 0xCu);
    w.set_fullscreen(borderless());
    turn();
    EXPECT_EQ(w.ns_window->styleMask() & 9, 9u);
    macos::testing::drain_main_queue();
    w.set_resizable(false);  // stored only while in fullscreen
    w.set_fullscreen(std::nullopt);
    macos::testing::drain_main_queue();
    EXPECT_EQ(w.ns_window->styleMask(), 0x4u);
}

TEST_F(FullscreenTest, TheUsersOwnControlEntersBorderlessOnTheWindowsMonitor) {
    UnownedWindow& w = open();
    w.ns_window->toggleFullScreen(nullptr);
    macos::testing::drain_main_queue();
    auto fullscreen = w.fullscreen();
    ASSERT_TRUE(is_borderless(fullscreen));
    auto& monitor = std::get<Fullscreen::Borderless>(fullscreen->value).monitor;
    ASSERT_TRUE(monitor.has_value());
    EXPECT_EQ(monitor->display_id(), 1u);
}

TEST_F(FullscreenTest, AFailedEntryGoesBackToTheWindowUnlessTheWindowWasCreatedFullscreen) {
    UnownedWindow& w = open();
    macos::testing::fail_next_fullscreen_entry(*w.ns_window);
    w.set_fullscreen(borderless());
    macos::testing::drain_main_queue();
    EXPECT_FALSE(w.fullscreen());

    // Created fullscreen: the failed entry is tried again half a second later.
    handle_.reset();
    macos::testing::drain_main_queue();
    kesh::window::WindowCreationAttributes a;
    a.fullscreen = borderless();
    a.focused = false;
    auto made = UnownedWindow::create(a, {});
    ASSERT_TRUE(made.has_value());
    handle_ = std::make_unique<kesh::window::Window>(made->first, made->second);
    UnownedWindow& created = **handle_;
    macos::testing::fail_next_fullscreen_entry(*created.ns_window);
    macos::testing::drain_main_queue();
    EXPECT_FALSE(created.ns_window->styleMask() & macos::NSWindowStyleMaskFullScreen);
    macos::testing::advance_clock(std::chrono::milliseconds(500));
    turn();
    macos::testing::drain_main_queue();
    EXPECT_TRUE(created.ns_window->styleMask() & macos::NSWindowStyleMaskFullScreen);
    EXPECT_TRUE(is_borderless(created.fullscreen()));
}

TEST_F(FullscreenTest, ReleasingAWindowInExclusiveFullscreenGivesTheDisplayItsModeBack) {
    UnownedWindow& w = open();
    VideoMode mode({1280, 800}, 32, 60, MonitorHandle(1), macos::CGDisplayModeCreate(1280, 800, 60));
    w.set_fullscreen(Fullscreen{Fullscreen::Exclusive{mode}});
    EXPECT_TRUE(macos::testing::is_captured(1));
    ASSERT_TRUE(macos::testing::switched_mode(1).has_value());
    EXPECT_EQ(macos::testing::switched_mode(1)->width, 1280u);
    EXPECT_EQ(macos::testing::open_fade_reservations(), 0);
    macos::testing::drain_main_queue();
    EXPECT_EQ(macos::NSApplication::sharedApplication()->presentationOptions(), 1034u);

    handle_.reset();
    macos::testing::drain_main_queue();
    EXPECT_FALSE(macos::testing::is_captured(1));
    EXPECT_FALSE(macos::testing::switched_mode(1).has_value());
}

TEST_F(FullscreenTest, BorderlessAndExclusiveSwitchInPlaceWithoutAToggle) {
    UnownedWindow& w = open();
    macos::NSWindow* ns = w.ns_window.get();
    w.set_fullscreen(borderless());
    macos::testing::drain_main_queue();
    ASSERT_TRUE(ns->styleMask() & macos::NSWindowStyleMaskFullScreen);
    app()->setPresentationOptions(1031);  // someone changed them while in the fullscreen space

    w.set_fullscreen(exclusive(1280, 800));
    EXPECT_TRUE(is_exclusive(w.fullscreen()));
    EXPECT_TRUE(macos::testing::is_captured(1));
    EXPECT_EQ(switched_width(1), 1280u);
    EXPECT_EQ(app()->presentationOptions(), 1034u);
    EXPECT_EQ(ns->level(), macos::CGShieldingWindowLevel() + 1);
    EXPECT_EQ(macos::testing::display_fades(), 2) << "out to black and back";
    EXPECT_EQ(macos::testing::open_fade_reservations(), 0);
    macos::testing::drain_main_queue();
    EXPECT_TRUE(ns->styleMask() & macos::NSWindowStyleMaskFullScreen) << "no toggle: the window stays in its space";
    EXPECT_FALSE(ns->in_fullscreen_transition());

    w.set_fullscreen(borderless());
    EXPECT_TRUE(is_borderless(w.fullscreen()));
    EXPECT_EQ(app()->presentationOptions(), 1031u) << "the options saved on the way in";
    EXPECT_EQ(ns->level(), 0);
    EXPECT_TRUE(macos::testing::is_captured(1)) << "given back only when the main queue runs";
    macos::testing::drain_main_queue();
    EXPECT_FALSE(macos::testing::is_captured(1));
    EXPECT_FALSE(macos::testing::switched_mode(1));
    EXPECT_TRUE(ns->styleMask() & macos::NSWindowStyleMaskFullScreen);

    // Straight into exclusive fullscreen nothing was saved: back to borderless gives 1029.
    handle_.reset();
    macos::testing::drain_main_queue();
    UnownedWindow& fresh = open();
    fresh.set_fullscreen(exclusive(1024, 768));
    macos::testing::drain_main_queue();
    EXPECT_EQ(app()->presentationOptions(), 1034u);
    fresh.set_fullscreen(borderless());
    EXPECT_EQ(app()->presentationOptions(), 1029u);
}

TEST_F(FullscreenTest, MovingExclusiveFullscreenToAnotherDisplayGivesTheFirstOneBack) {
    kesh::test::use_two_displays();
    UnownedWindow& w = open();
    w.set_fullscreen(exclusive(1280, 800, 1));
    macos::testing::drain_main_queue();
    ASSERT_TRUE(macos::testing::is_captured(1));

    w.set_fullscreen(exclusive(800, 600, 2));
    EXPECT_FALSE(macos::testing::is_captured(1));
    EXPECT_FALSE(macos::testing::switched_mode(1));
    EXPECT_TRUE(macos::testing::is_captured(2));
    EXPECT_EQ(switched_width(2), 800u);
    macos::testing::drain_main_queue();
    EXPECT_EQ(w.ns_window->frame().origin.x, 1440) << "moved onto the second display";
    EXPECT_EQ(switched_width(2), 800u) << "nothing posted undoes the new mode";
    EXPECT_EQ(macos::testing::open_fade_reservations(), 0);

    handle_.reset();
    macos::testing::drain_main_queue();
    EXPECT_FALSE(macos::testing::is_captured(2));
    EXPECT_FALSE(macos::testing::switched_mode(2));
}

TEST_F(FullscreenTest, AFailedCaptureOrModeSwitchLeavesTheWindowAndTheDisplayAsTheyWere) {
    auto capture = testing_support::LogCapture::install();
    enum class From { Windowed, Borderless, Exclusive };
    enum class Failing { Capture, Mode };
    struct Case {
        const char* name;
        From from;
        Failing failing;
        const char* record;
    } cases[] = {
        {"capture from a window", From::Windowed, Failing::Capture, "failed to capture the display: error 1000"},
        {"mode from a window", From::Windowed, Failing::Mode, "failed to set video mode"},
        {"capture from borderless", From::Borderless, Failing::Capture, "failed to capture the display: error 1000"},
        {"mode from borderless", From::Borderless, Failing::Mode, "failed to set video mode"},
        {"capture from another exclusive mode", From::Exclusive, Failing::Capture,
         "failed to capture the display: error 1000"},
        {"mode from another exclusive mode", From::Exclusive, Failing::Mode, "failed to set video mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle_.reset();
        macos::testing::drain_main_queue();
        macos::testing::reset_display_capture();
        UnownedWindow& w = open();
        if (c.from == From::Borderless) w.set_fullscreen(borderless());
        if (c.from == From::Exclusive) w.set_fullscreen(exclusive(1280, 800));
        macos::testing::drain_main_queue();
        const std::string fullscreen = kind(w.fullscreen());
        const bool captured = macos::testing::is_captured(1);
        const std::size_t width = switched_width(1);
        const auto options = app()->presentationOptions();
        const auto level = w.ns_window->level();
        const auto mask = w.ns_window->styleMask();

        if (c.failing == Failing::Capture)
            macos::testing::set_display_capture_error(macos::kCGErrorFailure);
        else
            macos::testing::set_display_mode_error(macos::kCGErrorFailure);
        auto before = capture->count(c.record);
        w.set_fullscreen(exclusive(1024, 768));
        macos::testing::drain_main_queue();

        EXPECT_EQ(capture->count(c.record), before + 1);
        EXPECT_EQ(kind(w.fullscreen()), fullscreen);
        EXPECT_EQ(macos::testing::is_captured(1), captured);
        EXPECT_EQ(switched_width(1), width);
        EXPECT_EQ(macos::testing::open_fade_reservations(), 0);
        EXPECT_EQ(app()->presentationOptions(), options);
        EXPECT_EQ(w.ns_window->level(), level);
        EXPECT_EQ(w.ns_window->styleMask(), mask);
        EXPECT_FALSE(w.ns_window->in_fullscreen_transition());

        // Once the display works again the same request goes through.
        macos::testing::set_display_capture_error(macos::kCGErrorSuccess);
        macos::testing::set_display_mode_error(macos::kCGErrorSuccess);
        w.set_fullscreen(exclusive(1024, 768));
        macos::testing::drain_main_queue();
        EXPECT_TRUE(is_exclusive(w.fullscreen()));
        EXPECT_TRUE(macos::testing::is_captured(1));
        EXPECT_EQ(switched_width(1), 1024u);
    }
}

TEST_F(FullscreenTest, RequestsOfOneTurnEndAsTheLastOneAsksWhateverWasPostedBefore) {
    kesh::test::use_two_displays();
    struct Case {
        const char* name;
        std::optional<Fullscreen> start;              // settled before the turn
        std::vector<std::optional<Fullscreen>> turn;  // requests made in one turn
        std::string fullscreen;                       // then, once everything posted has run
        bool in_space;
        std::size_t width_1, width_2;  // each display's switched width, 0: the user's mode
        std::uint64_t options;
        macos::NSWindowLevel level;
    };
    const macos::NSWindowLevel shielding = macos::CGShieldingWindowLevel() + 1;
    const Case cases[] = {
        {"exclusive, borderless, exclusive",
         exclusive(1280, 800),
         {borderless(), exclusive(1024, 768)},
         "exclusive 1024",
         true,
         1024,
         0,
         1034,
         shielding},
        {"exclusive, none, exclusive",
         exclusive(1280, 800),
         {std::nullopt, exclusive(1024, 768)},
         "exclusive 1024",
         true,
         1024,
         0,
         1034,
         0},
        {"exclusive, borderless, exclusive, borderless",
         exclusive(1280, 800),
         {borderless(), exclusive(1024, 768), borderless()},
         "borderless",
         true,
         0,
         0,
         1029,
         0},
        {"exclusive on one display, borderless, exclusive on the other",
         exclusive(1280, 800, 1),
         {borderless(), exclusive(800, 600, 2)},
         "exclusive 800",
         true,
         0,
         800,
         1034,
         shielding},
        {"windowed, exclusive, none", std::nullopt, {exclusive(1024, 768), std::nullopt}, "none", false, 0, 0, 0, 0},
        {"windowed, borderless, none", std::nullopt, {borderless(), std::nullopt}, "none", false, 0, 0, 0, 0},
        {"borderless, none, borderless", borderless(), {std::nullopt, borderless()}, "borderless", true, 0, 0, 1029, 0},
        {"borderless, none, exclusive",
         borderless(),
         {std::nullopt, exclusive(1024, 768)},
         "exclusive 1024",
         true,
         1024,
         0,
         1034,
         0},
        {"exclusive, none, borderless",
         exclusive(1280, 800),
         {std::nullopt, borderless()},
         "borderless",
         true,
         0,
         0,
         1029,
         0},
        {"exclusive, none, exclusive, none",
         exclusive(1280, 800),
         {std::nullopt, exclusive(1024, 768), std::nullopt},
         "none",
         false,
         0,
         0,
         0,
         0},
        {"borderless, exclusive, none, borderless",
         borderless(),
         {exclusive(1024, 768), std::nullopt, borderless()},
         "borderless",
         true,
         0,
         0,
         1029,
         0},
        {"borderless, exclusive, none, exclusive",
         borderless(),
         {exclusive(1024, 768), std::nullopt, exclusive(1024, 768)},
         "exclusive 1024",
         true,
         1024,
         0,
         1034,
         0},
    };
    auto capture = testing_support::LogCapture::install();
    auto release_failures = [&capture] {
        std::size_t n = 0;
        for (const auto& record : capture->records()) n += record.message.starts_with("failed to release the display");
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle_.reset();
        macos::testing::drain_main_queue();
        macos::testing::reset_display_capture();
        app()->setPresentationOptions(0);
        const std::size_t failures_before = release_failures();
        UnownedWindow& w = open();
        if (c.start) w.set_fullscreen(c.start);
        macos::testing::drain_main_queue();
        for (const auto& request : c.turn) w.set_fullscreen(request);
        macos::testing::drain_main_queue();

        EXPECT_EQ(kind(w.fullscreen()), c.fullscreen);
        EXPECT_EQ((w.ns_window->styleMask() & macos::NSWindowStyleMaskFullScreen) != 0, c.in_space);
        EXPECT_FALSE(w.ns_window->in_fullscreen_transition());
        EXPECT_EQ(macos::testing::is_captured(1), c.width_1 != 0);
        EXPECT_EQ(macos::testing::is_captured(2), c.width_2 != 0);
        EXPECT_EQ(switched_width(1), c.width_1);
        EXPECT_EQ(switched_width(2), c.width_2);
        EXPECT_EQ(app()->presentationOptions(), c.options);
        EXPECT_EQ(w.ns_window->level(), c.level);
        EXPECT_EQ(release_failures(), failures_before) << "a display given back twice";
    }
}

TEST_F(FullscreenTest, ClosingAWindowInSimpleFullscreenGivesTheApplicationItsPresentationOptionsBack) {
    app()->setPresentationOptions(0);
    UnownedWindow& w = open();
    w.set_simple_fullscreen(true);
    ASSERT_EQ(app()->presentationOptions(), 5u);
    handle_.reset();
    macos::testing::drain_main_queue();
    EXPECT_EQ(app()->presentationOptions(), 0u);
}

TEST_F(FullscreenTest, AFadeThatCannotBeReservedSwitchesWithoutFading) {
    UnownedWindow& w = open();
    macos::testing::set_fade_reservation_error(macos::kCGErrorFailure);
    w.set_fullscreen(exclusive(1280, 800));
    EXPECT_TRUE(is_exclusive(w.fullscreen()));
    EXPECT_TRUE(macos::testing::is_captured(1));
    EXPECT_EQ(switched_width(1), 1280u);
    EXPECT_EQ(macos::testing::display_fades(), 0);
    EXPECT_EQ(macos::testing::open_fade_reservations(), 0);
}

}  // namespace
