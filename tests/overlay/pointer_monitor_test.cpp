// The monitor under the pointer: the producer's change detection on the stand-in displays, and
// the JSON the pages get for monitors and pointer events.

#include <gtest/gtest.h>

#include <limits>

#include "overlay/mouse_tracking/pointer_monitor.h"
#include "platform/macos/core_graphics/pointer.h"
#include "platform/macos/testing/testing_pointer.h"
#include "platform/macos/testing/testing_windows.h"

namespace {

using namespace pellory_host::mouse_tracking;
using pellory_host::pointer_events::Monitor;
using pellory_host::pointer_events::PointerEventDidEmit;
using pellory_host::pointer_events::PointerEventKind;
using pellory_host::pointer_events::PointerMonitorDidChange;

struct Displays : ::testing::Test {
    void SetUp() override {
        auto second = macos::testing::default_display();
        second.id = 2;
        second.bounds = {{1440, 0}, {1440, 900}};  // the same display model, right of the first
        macos::testing::set_displays({macos::testing::default_display(), second});
    }
    void TearDown() override {
        macos::testing::reset_displays();
        macos::testing::reset_pointer();
    }
    static void point_at(double x, double y) { macos::CGWarpMouseCursorPosition({x, y}); }
};

TEST_F(Displays, CrossingToAnIdenticalSecondDisplayIsReportedOnce) {
    MonitorChangeDetector detector;
    point_at(100, 100);
    auto first = detector.poll();
    ASSERT_TRUE(first) << "the first poll reports the display under the pointer";
    ASSERT_TRUE(first->monitor);
    EXPECT_EQ(first->monitor->position.x, 0);
    EXPECT_FALSE(detector.poll());

    point_at(2000, 100);
    auto crossed = detector.poll();
    ASSERT_TRUE(crossed);
    ASSERT_TRUE(crossed->monitor);
    EXPECT_EQ(crossed->monitor->position.x, 2880);  // 1440 points at scale 2
    EXPECT_EQ(crossed->monitor->size.width, 2880u);
    EXPECT_EQ(crossed->monitor->scale_factor, 2);

    point_at(2100, 300);
    EXPECT_FALSE(detector.poll()) << "staying on the display reports nothing";

    point_at(-50, -50);
    auto outside = detector.poll();
    ASSERT_TRUE(outside);
    EXPECT_FALSE(outside->monitor);
    EXPECT_FALSE(detector.poll());
}

TEST(MonitorComparison, SizeScaleNameAndPositionCount) {
    shell::MonitorDescription base{"Monitor #41234", {2880, 1800}, {0, 0}, 2};
    struct Case {
        const char* name;
        std::optional<shell::MonitorDescription> other;
        bool same;
    };
    auto with = [&](auto change) {
        auto d = base;
        change(d);
        return std::optional(d);
    };
    const std::vector<Case> cases = {
        {"identical", base, true},
        {"moved", with([](auto& d) { d.position.x = 2880; }), false},
        {"resized", with([](auto& d) { d.size.height = 1600; }), false},
        {"rescaled", with([](auto& d) { d.scale_factor = 1; }), false},
        {"renamed", with([](auto& d) { d.name = std::nullopt; }), false},
        {"absent", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(same_monitor(base, c.other), c.same);
    }
    EXPECT_TRUE(same_monitor(std::nullopt, std::nullopt));
    auto nan = with([](auto& d) { d.scale_factor = std::numeric_limits<double>::quiet_NaN(); });
    EXPECT_FALSE(same_monitor(nan, nan));
}

TEST(PointerJson, PayloadsKeepTheirKeyOrderAndCase) {
    EXPECT_EQ(to_json(PointerEventDidEmit{PointerEventKind::pointermove, {12, 40}, "main/0"}).dump(),
              R"({"kind":"pointermove","position":{"x":12,"y":40},"window_label":"main/0"})");
    EXPECT_EQ(to_json(PointerMonitorDidChange{Monitor{{-2880, 0, 2880, 1800}, 2}}).dump(),
              R"({"monitor":{"bounds":{"x":-2880.0,"y":0.0,"width":2880.0,"height":1800.0},"scaleFactor":2.0}})");
    EXPECT_EQ(to_json(PointerMonitorDidChange{}).dump(), R"({"monitor":null})");
    EXPECT_EQ(to_json(std::optional(Monitor{{0, 0, 1, 1}, std::numeric_limits<double>::infinity()})).dump(),
              R"({"bounds":{"x":0.0,"y":0.0,"width":1.0,"height":1.0},"scaleFactor":null})");
}

}  // namespace
