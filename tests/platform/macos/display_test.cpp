#include "platform/macos/core_graphics/display.h"

#include <gtest/gtest.h>

#include "platform/macos/foundation/notification_center.h"
#include "platform/macos/testing/testing_windows.h"

using namespace macos;

namespace {

int g_notes = 0;
void on_screen_change(objc::id, objc::SEL, objc::id note) {
    ++g_notes;
    EXPECT_EQ(static_cast<NSNotification*>(note)->name(), NSApplicationDidChangeScreenParametersNotification);
}

struct Displays : ::testing::Test {
    void TearDown() override { macos::testing::reset_displays(); }
};

}  // namespace

TEST_F(Displays, DefaultIsOneDisplayOf1440By900PointsAtScale2) {
    std::uint32_t n = 0;
    ASSERT_EQ(CGGetActiveDisplayList(0, nullptr, &n), kCGErrorSuccess);
    ASSERT_EQ(n, 1u);
    CGDirectDisplayID id = CGMainDisplayID();
    EXPECT_EQ(CGDisplayPixelsWide(id), 1440u);
    EXPECT_EQ(CGDisplayPixelsHigh(id), 900u);
    auto main = NSScreen::mainScreen();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->backingScaleFactor(), 2.0);
    EXPECT_EQ(main->frame(), NSMakeRect(0, 0, 1440, 900));
    EXPECT_EQ(main->deviceDescription().objectForKey("NSScreenNumber"), std::optional<std::uint64_t>(id));
}

TEST_F(Displays, ScreenFramesAreFlippedAgainstTheMainDisplayAndChangesPostTheNotification) {
    objc::Class* cls = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "ScreenWatcher");
    objc::class_addMethod(cls, objc::sel("screensChanged:"), objc::imp(&on_screen_change), "v@:@");
    objc::objc_registerClassPair(cls);
    auto watcher = objc::Strong<objc::Object>::adopt(objc::class_createInstance(cls));
    NSNotificationCenter::defaultCenter().addObserver(watcher.get(), objc::sel("screensChanged:"),
                                                      NSApplicationDidChangeScreenParametersNotification, nullptr);
    g_notes = 0;
    macos::testing::DisplaySpec below{7, CGRectMake(-200, 900, 1920, 1080), 1, 9000, true, std::nullopt, std::nullopt};
    macos::testing::add_display(below);
    EXPECT_EQ(g_notes, 1);
    std::uint32_t ids[4] = {};
    std::uint32_t n = 0;
    ASSERT_EQ(CGGetActiveDisplayList(4, ids, &n), kCGErrorSuccess);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 7u);
    auto screens = NSScreen::screens();
    ASSERT_EQ(screens.size(), 2u);
    // Below the main display in the global space: AppKit y = 900 - (900 + 1080).
    EXPECT_EQ(screens[1]->frame(), NSMakeRect(-200, -1080, 1920, 1080));

    macos::testing::remove_display(7);
    EXPECT_EQ(g_notes, 2);
    EXPECT_EQ(NSScreen::screens().size(), 1u);
    // A display that went away still answers for its id.
    EXPECT_EQ(CGDisplayModelNumber(7), 9000u);
    EXPECT_TRUE(CGDisplayCreateUUIDFromDisplayID(7).has_value());
    EXPECT_FALSE(CGDisplayCreateUUIDFromDisplayID(12345).has_value());
    NSNotificationCenter::defaultCenter().removeObserver(watcher.get());
}

TEST_F(Displays, AnInjectedErrorFailsTheDisplayList) {
    macos::testing::set_display_list_error(kCGErrorFailure);
    std::uint32_t n = 0;
    EXPECT_EQ(CGGetActiveDisplayList(0, nullptr, &n), kCGErrorFailure);
}
