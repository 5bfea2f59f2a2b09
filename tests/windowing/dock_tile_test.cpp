// The application's Dock: the icon shown or hidden under the one-second rule, the badge, and
// the progress bar drawn over the icon, as the stand-in Dock records them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/macos/appkit/window.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_dock.h"
#include "platform/macos/testing/testing_exceptions.h"
#include "windowing/platform_impl/macos/app_delegate.h"
#include "windowing/platform_impl/macos/badge.h"
#include "windowing/platform_impl/macos/dock.h"
#include "windowing/platform_impl/macos/progress_bar.h"

namespace kesh::platform_impl::platform {
namespace {

using namespace std::chrono_literals;
using macos::kProcessTransformToForegroundApplication;
using macos::kProcessTransformToUIElementApplication;
using progress_bar::ProgressState;

class DockTile : public ::testing::Test {
protected:
    DockTile() {
        macos::testing::reset();
        macos::testing::reset_dock();
    }
};

TEST_F(DockTile, AHideWithinASecondOfAShowIsDropped) {
    struct Step {
        std::chrono::milliseconds after;
        bool visible;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<macos::ProcessApplicationTransformState> transformations;
    };
    const auto show = kProcessTransformToForegroundApplication;
    const auto hide = kProcessTransformToUIElementApplication;
    const Case cases[] = {
        {"hide 0.5 s after a show", {{0ms, true}, {500ms, false}}, {show}},
        {"hide 1 s after a show", {{0ms, true}, {1000ms, false}}, {show, hide}},
        {"hide just under 1 s after a show", {{0ms, true}, {999ms, false}, {1ms, false}}, {show, hide}},
        {"hide without a show", {{0ms, false}}, {hide}},
        {"a second show renews the time",
         {{0ms, true}, {2000ms, false}, {0ms, true}, {0ms, false}},
         {show, hide, show}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        macos::testing::reset_dock();
        auto delegate = new_app_delegate();
        for (const auto& step : c.steps) {
            macos::testing::advance_clock(step.after);
            set_dock_visibility(delegate.get(), step.visible);
        }
        EXPECT_EQ(macos::testing::process_transformations(), c.transformations);
    }
}

// A plain titled window of the application.
objc::Strong<macos::NSWindow> a_window() {
    auto* raw = objc::cast<macos::NSWindow>(objc::class_createInstance(macos::NSWindow::class_object()));
    auto window = objc::Strong<macos::NSWindow>::adopt(raw);
    window->setReleasedWhenClosed(false);
    objc::send<objc::id, macos::NSRect, macos::NSWindowStyleMask, macos::NSBackingStoreType, objc::BOOL>(
        raw, "initWithContentRect:styleMask:backing:defer:", macos::NSMakeRect(0, 0, 100, 100),
        macos::NSWindowStyleMaskTitled, macos::NSBackingStoreBuffered, objc::NO);
    return window;
}

TEST_F(DockTile, AHideFirstStopsEveryWindowFromHiding) {
    auto window = a_window();
    ASSERT_TRUE(window->canHide());
    set_dock_visibility(new_app_delegate().get(), false);
    EXPECT_FALSE(window->canHide());
    window->close();
}

TEST_F(DockTile, BadgeLabelIsPassedAsGivenAndAbsentClearsIt) {
    badge::set_badge_label("3");
    EXPECT_EQ(macos::application_dock_tile()->badgeLabel(), "3");
    badge::set_badge_label("");
    EXPECT_EQ(macos::application_dock_tile()->badgeLabel(), "");
    badge::set_badge_label(std::nullopt);
    EXPECT_EQ(macos::application_dock_tile()->badgeLabel(), std::nullopt);
}

struct Drawn {
    double progress_width;  // of the last fill
    macos::NSColor color;
};

// What the last display drew: the bar, the inner bar and the progress, or nothing when hidden.
std::optional<Drawn> last_drawing(size_t fills_before) {
    auto fills = macos::testing::dock_fills();
    if (fills.size() == fills_before) return std::nullopt;
    EXPECT_EQ(fills.size(), fills_before + 3);
    const auto& bar = fills[fills.size() - 3];
    const auto& inner = fills[fills.size() - 2];
    const auto& progress = fills.back();
    EXPECT_EQ(bar.rect, macos::NSMakeRect(0, 4, 128, 8));
    EXPECT_EQ(bar.x_radius, 4);
    EXPECT_EQ(inner.rect, macos::NSMakeRect(0.5, 4.5, 127, 7));
    EXPECT_EQ(inner.x_radius, 3.5);
    EXPECT_EQ(bar.color, macos::NSColor::colorWithWhite_alpha(1.0, 0.05));
    EXPECT_EQ(progress.rect.origin, (macos::NSPoint{1, 5}));
    EXPECT_EQ(progress.x_radius, 3);
    return Drawn{progress.rect.size.width, progress.color};
}

TEST_F(DockTile, ProgressBarFollowsValueAndState) {
    using R = progress_bar::ProgressBarState;
    const auto blue = macos::NSColor::systemBlueColor();
    struct Step {
        const char* name;
        R request;
        std::optional<Drawn> drawn;  // nullopt: the indicator is hidden
    };
    const Step steps[] = {
        {"progress 40 on a new indicator", R{std::nullopt, 40}, Drawn{126 * 0.4, blue}},
        {"progress 150 is capped", R{std::nullopt, 150}, Drawn{126, blue}},
        {"paused keeps the value", R{ProgressState::Paused, std::nullopt},
         Drawn{126, macos::NSColor::systemYellowColor()}},
        {"error", R{ProgressState::Error, 0}, Drawn{0, macos::NSColor::systemRedColor()}},
        {"none hides", R{ProgressState::None, std::nullopt}, std::nullopt},
        {"a value shows it again, blue", R{std::nullopt, 10}, Drawn{12.6, blue}},
        {"indeterminate draws like normal", R{ProgressState::Indeterminate, 50}, Drawn{63, blue}},
    };
    int displays = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        size_t before = macos::testing::dock_fills().size();
        progress_bar::set_progress_indicator(s.request);
        EXPECT_EQ(macos::testing::dock_tile_displays(), ++displays);
        auto drawn = last_drawing(before);
        ASSERT_EQ(drawn.has_value(), s.drawn.has_value());
        if (!drawn) continue;
        EXPECT_DOUBLE_EQ(drawn->progress_width, s.drawn->progress_width);
        EXPECT_EQ(drawn->color, s.drawn->color);
    }
    // One indicator, over the application icon.
    macos::NSView* content = macos::application_dock_tile()->contentView();
    ASSERT_TRUE(objc::object_isKindOfClass(content, macos::NSImageView::class_object()));
    ASSERT_EQ(content->subviews().count(), 1u);
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(content->subviews().objects[0].get())),
                 "KeshProgressIndicator");
}

TEST_F(DockTile, AnOwnContentViewIsKeptAndNoTileMeansNothing) {
    auto own = macos::NSView::alloc_init(macos::NSView::class_object(), macos::NSMakeRect(0, 0, 128, 128));
    macos::application_dock_tile()->setContentView(own.get());
    progress_bar::set_progress_indicator({std::nullopt, 20});
    EXPECT_EQ(macos::application_dock_tile()->contentView(), own.get());
    EXPECT_EQ(own->subviews().count(), 1u);

    macos::testing::set_dock_tile_available(false);
    progress_bar::set_progress_indicator({std::nullopt, 80});
    badge::set_badge_label("x");
    EXPECT_EQ(macos::testing::dock_tile_displays(), 1);
}

TEST_F(DockTile, TheIndicatorIsInitialisedOnceWithItsFrame) {
    int inits = 0;
    std::function<void()> count = [&] {
        ++inits;
        objc::testing::on_next_message("initWithFrame:", count);
    };
    objc::testing::on_next_message("initWithFrame:", count);
    progress_bar::set_progress_indicator({std::nullopt, 40});
    progress_bar::set_progress_indicator({std::nullopt, 60});  // reuses it
    objc::testing::on_next_message("initWithFrame:", nullptr);
    EXPECT_EQ(inits, 1);
    auto subviews = macos::application_dock_tile()->contentView()->subviews();
    ASSERT_EQ(subviews.count(), 1u);
    EXPECT_EQ(subviews.objects[0]->frame(), macos::NSMakeRect(0, 0, 128, 15));
}

using DockTileDeathTest = DockTile;

TEST_F(DockTileDeathTest, AnExceptionInADockMessageStopsTheProgramWithUncaught) {
    auto hide = [] { set_dock_visibility(new_app_delegate().get(), false); };
    auto badge = [] { badge::set_badge_label("1"); };
    auto progress = [] { progress_bar::set_progress_indicator({ProgressState::Normal, 10}); };
    struct Case {
        std::string selector;
        bool indicator_exists;  // a first request made the indicator before the exception is armed
        std::function<void()> act;
    } cases[] = {
        {"windows", false, hide},
        {"setBadgeLabel:", false, badge},
        {"size", false, progress},
        {"initWithFrame:", false, progress},
        {"subviews", true, progress},
        {"objectAtIndex:", true, progress},
        {"setDoubleValue:", true, progress},
        {"colorWithWhite:alpha:", true, progress},
        {"bezierPathWithRoundedRect:xRadius:yRadius:", true, progress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_DEATH(
            {
                if (c.indicator_exists) progress();
                macos::testing::raise_on_next_message(
                    c.selector,
                    macos::testing::make_exception("NSInternalInconsistencyException", "raised in " + c.selector));
                c.act();
            },
            "uncaught NSInternalInconsistencyException: raised in " + c.selector + "\n0 frame-zero\n1 frame-one");
    }
    EXPECT_DEATH(
        {
            macos::testing::raise_on_next_message("setBadgeLabel:", nullptr);
            badge();
        },
        "uncaught exception nil");
}

TEST_F(DockTileDeathTest, ASecondUseOfTheAuxStateWhileOneIsInProgressStopsTheProgram) {
    EXPECT_DEATH(
        {
            alarm(10);  // a use that waited for the first one instead would end here, unlike the expected message
            auto delegate = new_app_delegate();
            auto window = a_window();
            objc::testing::on_next_message("setCanHide:", [&] { set_dock_visibility(delegate.get(), true); });
            set_dock_visibility(delegate.get(), false);
        },
        "the application delegate's aux state is already in use");
}

}  // namespace
}  // namespace kesh::platform_impl::platform
