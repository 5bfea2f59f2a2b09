// Following the Dock: each screen-parameters change reads the Dock's orientation; a changed
// position is stored and told once; an unchanged one is neither.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "overlay/dock_position/dock_position.h"
#include "overlay/dock_position/observer.h"
#include "platform/macos/testing/testing.h"
#include "shell/app_core.h"
#include "shell/runtime.h"

namespace pellory_host::dock_position {
namespace {

class DockPositionFollowing : public ::testing::Test {
protected:
    DockPositionFollowing() : app(std::make_shared<shell::AppCore>()) {
        app.core().main_thread = std::this_thread::get_id();
        shell::async_runtime::set(io.get_executor());
        io.restart();
        macos::testing::set_dock_preferences_available(true);
    }
    ~DockPositionFollowing() override { macos::testing::set_dock_preferences_available(true); }

    void setup() {
        ASSERT_TRUE(dock_position_plugin_setup(
            app, [this](const shell::AppHandle&, DockPosition p) { told.emplace_back(to_string(p)); }));
        io.poll();
    }
    std::string answer() { return get_dock_position(app).value().get<std::string>(); }

    // One runtime for every test, as in the host: a dock task of an earlier test ends on it when
    // a later set-up takes the observer over.
    static inline asio::io_context& io = *new asio::io_context();
    shell::AppHandle app;
    std::vector<std::string> told;
};

TEST_F(DockPositionFollowing, EachChangeIsStoredAndToldOnce) {
    EXPECT_EQ(answer(), "unknown");  // before the plugin
    setup();
    EXPECT_EQ(answer(), "unknown");  // nothing is read at start
    EXPECT_TRUE(told.empty());

    struct Step {
        std::optional<std::string> orientation;  // nullopt: the key is absent
        bool preferences_open;
        const char* answer;
        std::vector<std::string> told_so_far;
    };
    using V = std::vector<std::string>;
    const Step steps[] = {
        {"left", true, "left", V{"left"}},
        {"left", true, "left", V{"left"}},
        {"right", true, "right", V{"left", "right"}},
        {"left", true, "left", V{"left", "right", "left"}},
        {std::nullopt, true, "bottom", V{"left", "right", "left", "bottom"}},
        {"right", false, "bottom", V{"left", "right", "left", "bottom"}},
        {"top", true, "unknown", V{"left", "right", "left", "bottom", "unknown"}},
        {"Left", true, "unknown", V{"left", "right", "left", "bottom", "unknown"}},
        {"", true, "unknown", V{"left", "right", "left", "bottom", "unknown"}},
        {"bottom", true, "bottom", V{"left", "right", "left", "bottom", "unknown", "bottom"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.orientation.value_or("(absent)") + (s.preferences_open ? "" : ", preferences closed"));
        macos::testing::set_dock_preferences_available(s.preferences_open);
        macos::testing::set_dock_orientation(s.orientation);
        io.poll();
        EXPECT_EQ(answer(), s.answer);
        EXPECT_EQ(told, s.told_so_far);
    }
}

TEST_F(DockPositionFollowing, ANewApplicationStartsUnknownAndHearsTheNextChange) {
    setup();
    macos::testing::set_dock_orientation("right");
    io.poll();
    EXPECT_EQ(answer(), "right");
    EXPECT_EQ(told, std::vector<std::string>{"right"});
}

TEST_F(DockPositionFollowing, AnExceptionEscapingTheDockTaskIsAFatalErrorNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            (void)dock_position_plugin_setup(app, [](const shell::AppHandle&, DockPosition) {
                throw std::runtime_error("the pages cannot be told");
            });
            io.poll();
            macos::testing::set_dock_orientation("left");
            io.poll();
        },
        "panicked at src/overlay/dock_position/observer.cpp:[0-9]+: task 'dock position' failed: the pages cannot "
        "be told");
}

// A host that ends as soon as it starts lets its states go before a busy runtime first runs the
// dock task.
TEST_F(DockPositionFollowing, ATaskFirstRunAfterTheApplicationLetItsStatesGoStillFollowsTheDock) {
    ASSERT_TRUE(dock_position_plugin_setup(
        app, [this](const shell::AppHandle&, DockPosition p) { told.emplace_back(to_string(p)); }));
    app.cleanup_before_exit();
    macos::testing::set_dock_orientation("left");
    io.poll();
    EXPECT_EQ(told, std::vector<std::string>{"left"});
}

}  // namespace
}  // namespace pellory_host::dock_position
