// Webview windows are windows of the windowing layer, driven by the layer's event loop.

#include <gtest/gtest.h>

#include <memory>

#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_windows.h"
#include "shell/builder.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"
#include "windowing/window.h"

namespace {

using namespace shell;

// Two turns of the loop are compared. The first checks the native window and asks for
// click-through, which must not show yet; the second, woken by the exit request, must see it
// applied.
TEST(ShellWindows, TheMainWebviewWindowIsALayerWindowAndItsClickThroughLandsInALaterTurn) {
    kesh::testing::reset();
    macos::testing::reset_displays();
    Builder builder;
    std::optional<WebviewWindow> main;
    builder.setup([&](AppHandle& app) -> Result<void> {
        WindowAttributes w;
        w.label = "main";
        w.inner_width = 0;
        w.inner_height = 0;
        w.position = {0.0, 0.0};
        w.resizable = false;
        w.visible = false;
        w.transparent = true;
        w.decorations = false;
        w.always_on_top = true;
        w.shadow = false;
        auto window = app.create_webview_window(w);
        if (!window) return support::unexpected(window.error());
        // Kept outside the setup closure so that the loop callback can reach the window. Until
        // this is set, the callback ignores what it gets.
        main = *window;
        return {};
    });
    auto app = builder.build(Context{});
    ASSERT_TRUE(app.has_value());

    objc::Strong<macos::NSWindow> ns_window;
    int cleared = 0;
    std::vector<bool> ignores;
    int code = app->run_return([&](const AppHandle& handle, RunEvent e) {
        if (e != RunEvent::MainEventsCleared || !main) return;
        if (cleared++ == 0) {
            auto native = main->record()->native;
            ASSERT_TRUE(native);
            // A strong reference, because the window is examined again after the loop has ended
            // and let go of it.
            ns_window = (*native)->ns_window;
            EXPECT_EQ(ns_window->styleMask(), 4u);
            // The requested position counts from the top left, while AppKit puts the origin at the
            // bottom left. On a screen 900 high, y = 0 with height 0 becomes 900 - 0 - 0 = 900.
            EXPECT_EQ(ns_window->frame(), macos::NSMakeRect(0, 900, 0, 0));
            EXPECT_EQ(ns_window->level(), 5);
            EXPECT_FALSE(ns_window->isOpaque());
            EXPECT_FALSE(ns_window->hasShadow());
            EXPECT_FALSE(ns_window->isVisible());
            ASSERT_TRUE(main->set_ignore_cursor_events(true).has_value());
            // Read straight after the successful call and still expected to be false, since the
            // change waits in the main queue.
            ignores.push_back(ns_window->ignoresMouseEvents());
            // Something must wake the loop for the next turn.
            ASSERT_TRUE(handle.exit(0).has_value());
        } else if (ns_window) {
            ignores.push_back(ns_window->ignoresMouseEvents());
        }
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(ns_window);
    ASSERT_FALSE(ignores.empty());
    EXPECT_FALSE(ignores.front());
    // Exactly one reading per turn: false from the first and true from the second. A third would
    // mean that the loop went on after the exit request.
    EXPECT_EQ(ignores.size(), 2u);
    EXPECT_TRUE(ignores.back()) << "applied by the main queue before the next iteration ended";
    EXPECT_TRUE(macos::testing::is_closed(*ns_window)) << "the loop's end releases the window";
}

}  // namespace
