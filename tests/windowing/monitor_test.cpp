#include "windowing/platform_impl/macos/monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/macos/testing/testing_windows.h"

using namespace kesh::platform_impl::platform;
namespace mt = macos::testing;

namespace {

struct Monitors : ::testing::Test {
    void TearDown() override { mt::reset_displays(); }
};

mt::DisplaySpec display(std::uint32_t id, macos::CGRect bounds, double scale, bool has_screen = true) {
    mt::DisplaySpec s;
    s.id = id;
    s.bounds = bounds;
    s.scale = scale;
    s.model = 1000 + id;
    s.has_screen = has_screen;
    return s;
}

}  // namespace

TEST_F(Monitors, ListSizesPositionsAndNamesFollowTheDisplays) {
    mt::set_displays({display(1, macos::CGRectMake(0, 0, 1440, 900), 2),
                      display(2, macos::CGRectMake(-1920, 0, 1920, 1080), 1),
                      display(3, macos::CGRectMake(1440, 0, 800, 600), 2, /*has_screen=*/false)});
    auto list = available_monitors();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].display_id(), 1u);
    EXPECT_EQ(primary_monitor().display_id(), 1u);

    struct Row {
        std::uint32_t width, height;
        std::int32_t x, y;
        double scale;
        const char* name;
    } rows[] = {{2880, 1800, 0, 0, 2, "Monitor #1001"},
                {1920, 1080, -1920, 0, 1, "Monitor #1002"},
                // No screen shows display 3: scale 1, logical size and origin.
                {800, 600, 1440, 0, 1, "Monitor #1003"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].size(), (kesh::dpi::PixelSize<std::uint32_t>{rows[i].width, rows[i].height}));
        EXPECT_EQ(list[i].position(), (kesh::dpi::PixelPosition<std::int32_t>{rows[i].x, rows[i].y}));
        EXPECT_EQ(list[i].scale_factor(), rows[i].scale);
        EXPECT_EQ(list[i].name(), rows[i].name);
    }
    EXPECT_FALSE(list[2].ns_screen());
    ASSERT_TRUE(list[1].ns_screen());
    EXPECT_EQ(list[1].ns_screen()->display_id(), 2u);
}

TEST_F(Monitors, FromPointTakesMinimumEdgesAndTheFirstOfOverlappingDisplays) {
    mt::set_displays({display(1, macos::CGRectMake(0, 0, 1440, 900), 2),
                      display(2, macos::CGRectMake(1440, 0, 1000, 900), 1),
                      display(3, macos::CGRectMake(1440, 0, 1000, 900), 1)});  // mirrors 2
    EXPECT_EQ(from_point(0, 0)->display_id(), 1u);
    EXPECT_EQ(from_point(1440, 10)->display_id(), 2u);  // the right edge of 1 belongs to 2
    EXPECT_EQ(from_point(1439.5, 899.5)->display_id(), 1u);
    EXPECT_FALSE(from_point(100, 900).has_value());  // bottom edge, nothing below
    mt::set_display_list_error(macos::kCGErrorFailure);
    EXPECT_TRUE(available_monitors().empty());
    EXPECT_FALSE(from_point(10, 10).has_value());
}

TEST_F(Monitors, EqualityGoesByUuidAndVideoModesIgnoreTheNativeMode) {
    auto a = display(1, macos::CGRectMake(0, 0, 1440, 900), 2);
    auto b = display(5, macos::CGRectMake(0, 0, 1440, 900), 2);
    b.uuid = macos::CGDisplayCreateUUIDFromDisplayID(1);  // one physical display, two ids
    auto c = display(6, macos::CGRectMake(1440, 0, 100, 100), 1);
    mt::set_displays({a, b, c});
    EXPECT_EQ(MonitorHandle(1), MonitorHandle(5));
    EXPECT_FALSE(MonitorHandle(1) == MonitorHandle(6));

    VideoMode m1({2880, 1800}, 32, 60, MonitorHandle(1), macos::CGDisplayModeCreate(1440, 900, 60));
    VideoMode m2({2880, 1800}, 32, 60, MonitorHandle(5), macos::CGDisplayModeCreate(2880, 1800, 60));
    VideoMode m3({2880, 1800}, 32, 120, MonitorHandle(1), macos::CGDisplayModeCreate(1440, 900, 120));
    EXPECT_EQ(m1, m2);
    EXPECT_FALSE(m1 == m3);
    VideoMode copy = m1;
    EXPECT_EQ(copy.native_mode(), m1.native_mode());
    EXPECT_EQ(m1.native_mode()->refs.load(), 2);
}

TEST_F(Monitors, QueriesFromWorkerThreadsWhileDisplaysChangeSeeOneConfigurationEach) {
    // Display 2 flips between scale 1 at 1000 × 800 and scale 2 at 500 × 400: both give
    // 1000 × 800 pixels, so any other size means a query mixed two configurations.
    auto small = display(2, macos::CGRectMake(1440, 0, 500, 400), 2);
    auto large = display(2, macos::CGRectMake(1440, 0, 1000, 800), 1);
    mt::set_displays({display(1, macos::CGRectMake(0, 0, 1440, 900), 2), large});
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                for (const auto& m : available_monitors()) {
                    if (m.display_id() != 2) continue;
                    auto s = m.size();
                    if (!(s.width == 1000 && s.height == 800)) mixed.fetch_add(1);
                    reads.fetch_add(1);
                }
                (void)from_point(1500, 10);
                (void)primary_monitor().name();
            }
        });
    for (int i = 0; i < 400; ++i) {
        mt::set_displays({display(1, macos::CGRectMake(0, 0, 1440, 900), 2), (i % 2) ? large : small});
    }
    while (reads.load() < 100) std::this_thread::yield();
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(mixed.load(), 0);
}
