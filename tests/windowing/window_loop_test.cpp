// A window inside a running event loop: the host's main window opened from the callback, its
// deferred changes landing in a later turn, drawing and redraw requests reaching the callback.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_windows.h"
#include "recorder.h"
#include "testing/watchdog.h"
#include "windowing/event_loop.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"
#include "windowing/window.h"

namespace {

using kesh::event::Event;
using kesh::event_loop::ControlFlow;
using kesh::event_loop::EventLoop;
using kesh::event_loop::EventLoopWindowTarget;
using kesh::platform_impl::platform::UnownedWindow;

TEST(WindowInTheLoop, HostMainWindowOpensFromTheCallbackAndItsDeferredChangesLandInALaterTurn) {
    kesh::testing::reset();
    macos::testing::reset_displays();
    testing_support::Watchdog watchdog;
    auto loop = EventLoop<int>::create();
    auto proxy = loop.create_proxy();
    std::unique_ptr<kesh::window::Window> handle;
    std::vector<std::string> seq;
    std::vector<std::string> levels;

    macos::testing::on_main_wait([&] {
        // Between iterations: AppKit draws the window, the shell asks for a redraw and ends.
        handle->window()->ns_window->contentView()->display();
        (*handle)->request_redraw();
        (*handle)->request_redraw();
        ASSERT_TRUE(proxy.send_event(1).has_value());
    });
    int32_t code = loop.run_return([&](Event<int> ev, const EventLoopWindowTarget<int>&, ControlFlow& flow) {
        seq.push_back(kesh::test::describe(ev));
        if (auto* n = ev.get_if<kesh::event::NewEvents>();
            n && std::holds_alternative<kesh::event::start_cause::Init>(n->cause)) {
            kesh::window::WindowCreationAttributes a;
            a.visible = false;
            a.transparent = true;
            a.decorations = false;
            a.resizable = false;
            a.always_on_top = true;
            a.inner_size = kesh::dpi::UnitSize{kesh::dpi::PointSize{0, 0}};
            a.position = kesh::dpi::UnitPosition{kesh::dpi::PointPosition{0, 0}};
            kesh::platform_impl::platform::PlatformSpecificWindowBuilderAttributes p;
            p.has_shadow = false;
            auto made = UnownedWindow::create(a, p);
            ASSERT_TRUE(made.has_value());
            handle = std::make_unique<kesh::window::Window>(made->first, made->second);
            (*handle)->set_level_async(0);  // the shell turns always-on-top off again
            flow = ControlFlow::Wait();
        }
        if (handle && (ev.is<kesh::event::MainEventsCleared>() || ev.is<kesh::event::UserEvent<int>>()))
            levels.push_back(seq.back() + "@" + std::to_string(handle->window()->ns_window->level()));
        if (ev.is<kesh::event::UserEvent<int>>()) flow = ControlFlow::Exit(0);
    });
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(handle);
    std::string id = std::to_string(handle->id().id);
    // Level 5 from creation until the main queue has run, 0 afterwards.
    EXPECT_EQ(levels, (std::vector<std::string>{"MainEventsCleared@5", "User(1)@0", "MainEventsCleared@0"}));
    // Drawing reports at once; two redraw requests give one redraw at the end of the iteration.
    std::vector<std::string> tail(seq.begin() + 3, seq.end());
    std::vector<std::string> expected = {"Redraw(" + id + ")", "NewEvents(WaitCancelled)", "User(1)",
                                         "MainEventsCleared",  "Redraw(" + id + ")",       "RedrawEventsCleared"};
    ASSERT_GE(tail.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + expected.size()), expected);
    handle.reset();
}

}  // namespace
