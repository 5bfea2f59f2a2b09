// The messages that window creation, the window's sendEvent: and the window delegate send inside
// the object runtime's exception trap: an exception raised in any of them stops the program
// with "uncaught ..." instead of unwinding through the layer.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/macos/appkit/appearance.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_appearance.h"
#include "platform/macos/testing/testing_exceptions.h"
#include "platform/macos/testing/testing_windows.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"
#include "windowing/window.h"

using namespace kesh::platform_impl::platform;

namespace {

// Opens a hidden window whatever `a.visible` says, or gives null when creation reports an error.
// The attributes are taken by value, so the caller's copies stay as they were.
std::unique_ptr<kesh::window::Window> open(kesh::window::WindowCreationAttributes a = {},
                                           PlatformSpecificWindowBuilderAttributes p = {}) {
    a.visible = false;
    auto made = UnownedWindow::create(std::move(a), std::move(p));
    if (!made) return nullptr;
    return std::make_unique<kesh::window::Window>(made->first, made->second);
}

// Arms the exception for the selector's message: the first one sent, or the second.
void raise_in(const std::string& selector, bool second = false) {
    auto e = macos::testing::make_exception("NSInternalInconsistencyException", "raised in " + selector);
    if (!second) {
        macos::testing::raise_on_next_message(selector, e);
        return;
    }
    // The first message with this selector only arms the exception, so it goes through itself and
    // the next one raises. This is how a case reaches the delegate's "initWithKesh:", which comes
    // after the content view's.
    objc::testing::on_next_message(selector, [selector, e] { macos::testing::raise_on_next_message(selector, e); });
}

// GoogleTest runs suites whose names end in "DeathTest" before the others, so keep the suffix when
// renaming.
class WindowExceptionTrapDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
    }
};

TEST_F(WindowExceptionTrapDeathTest, AnExceptionInAMessageOfCreationStopsTheProgramWithUncaught) {
    struct Case {
        std::string selector;
        bool second;
        // Sets the attributes that make creation send the selector at all; null when the default
        // ones already do.
        std::function<void(kesh::window::WindowCreationAttributes&, PlatformSpecificWindowBuilderAttributes&)> tweak;
    } cases[] = {
        {"initWithContentRect:styleMask:backing:defer:", false, nullptr},
        {"setTitleVisibility:", false, [](auto&, auto& p) { p.title_hidden = true; }},
        {"addChildWindow:ordered:", false,
         [](auto&, auto& p) {
             // Static, so the parent stays open after the lambda returns and while the child
             // window is being created. It is opened before the exception is armed, so its own
             // creation cannot set it off.
             static auto parent = open();
             p.parent_window = parent->window()->ns_window;
         }},
        {"initWithKesh:", false, nullptr},  // the content view's
        {"initWithKesh:", true, nullptr},   // the delegate's
        {"initWithClient:", false, nullptr},
        {"arrayWithObject:", false, nullptr},
        {"registerForDraggedTypes:", false, nullptr},
        {"arrayWithObjects:count:", false, nullptr},  // the appearance names, read for the theme
        {"bestMatchFromAppearancesWithNames:", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector + (c.second ? " (second)" : ""));
        // The statement runs in a child process, so the armed exception and the windows never
        // touch the test program itself. It must end the process and print the given text: a
        // creation that merely returns an error, or succeeds, fails the case. The two frame lines
        // check that the exception's call stack is printed too.
        EXPECT_DEATH(
            {
                kesh::window::WindowCreationAttributes a;
                PlatformSpecificWindowBuilderAttributes p;
                if (c.tweak) c.tweak(a, p);
                raise_in(c.selector, c.second);
                open(a, p);
            },
            "uncaught NSInternalInconsistencyException: raised in " + c.selector + "\n0 frame-zero\n1 frame-one");
    }
}

TEST_F(WindowExceptionTrapDeathTest, AnExceptionInAMessageOfTheWindowOrItsDelegateStopsTheProgramWithUncaught) {
    auto handle = [] {
        PlatformSpecificWindowBuilderAttributes p;
        // A press on a window movable by its background starts a drag, which is what sends
        // "performWindowDragWithEvent:" in the first case.
        p.movable_by_window_background = true;
        return open({}, p);
    };
    macos::NSEvent press;
    press.type = macos::NSEventTypeLeftMouseDown;
    struct Case {
        std::string selector;
        std::function<void(kesh::window::Window&)> act;
    } cases[] = {
        {"performWindowDragWithEvent:", [&](auto& w) { w->ns_window->sendEvent(press); }},
        {"superclass", [&](auto& w) { w->ns_window->sendEvent(press); }},
        {"performSelectorOnMainThread:withObject:waitUntilDone:",
         [](auto&) { macos::testing::set_system_appearance(macos::NSAppearanceNameDarkAqua); }},
        {"bestMatchFromAppearancesWithNames:",
         [](auto&) {
             // The switch alone only schedules the delegate's handler on the main thread. The
             // names are matched when the queue is drained, so this case needs both calls, while
             // the one above ends at the scheduling.
             macos::testing::set_system_appearance(macos::NSAppearanceNameDarkAqua);
             macos::testing::drain_main_queue();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // The window is opened before the exception is armed. Creation sends some of the same
        // selectors, "bestMatchFromAppearancesWithNames:" for one, and would otherwise use the
        // exception up before `act` runs.
        EXPECT_DEATH(
            {
                auto w = handle();
                raise_in(c.selector);
                c.act(*w);
            },
            "uncaught NSInternalInconsistencyException: raised in " + c.selector);
    }
    // Objective-C allows nil to be thrown. There is then no name or reason to print, and the trap
    // must still stop the program with a text of its own.
    EXPECT_DEATH(
        {
            auto w = handle();
            macos::testing::raise_on_next_message("superclass", nullptr);
            w->window()->ns_window->sendEvent(press);
        },
        "uncaught exception nil");
}

}  // namespace
