#include "windowing/dpi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kesh::dpi;

TEST(ToPixels, RoundsHalfAwayFromZeroAndClampsIntoTheTargetRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double points;
        double scale;
        uint32_t unsigned_px;
        int32_t signed_px;
    };
    const Row rows[] = {
        {100.5, 2, 201, 201},
        {50.25, 2, 101, 101},  // 100.5 rounds up
        {0.25, 2, 1, 1},       // 0.5 rounds away from zero
        {-0.75, 2, 0, -2},     // -1.5
        {-1.25, 2, 0, -3},     // -2.5 rounds away from zero
        {-3, 2, 0, -6},
        {3e9, 2, 4294967295u, 2147483647},
        {-3e9, 2, 0, -2147483647 - 1},
        {1e300, 2, 4294967295u, 2147483647},  // far beyond any integer: clamped, no overflow
        {inf, 2, 4294967295u, 2147483647},
        {-inf, 2, 0, -2147483647 - 1},
        {nan, 2, 0, 0},
    };
    for (const auto& row : rows) {
        auto u = to_pixels<uint32_t>(PointSize{row.points, row.points}, row.scale);
        auto s = to_pixels<int32_t>(PointPosition{row.points, row.points}, row.scale);
        EXPECT_EQ(u.width, row.unsigned_px) << row.points;
        EXPECT_EQ(u.height, row.unsigned_px) << row.points;
        EXPECT_EQ(s.x, row.signed_px) << row.points;
        EXPECT_EQ(s.y, row.signed_px) << row.points;
    }
}

TEST(ToPoints, DividesWithoutRounding) {
    EXPECT_EQ((PixelPosition<int32_t>{201, 101}.to_points(2)), (PointPosition{100.5, 50.5}));
    EXPECT_EQ((to_pixels<double>(PointPosition{100.3, 1}, 2)), (PixelPosition<double>{200.6, 2}));
}

TEST(UnitValues, PixelValuesConvertWithoutTheFactor) {
    UnitSize px{PixelSize<uint32_t>{300, 200}};
    EXPECT_EQ(px.to_pixels<uint32_t>(3), (PixelSize<uint32_t>{300, 200}));
    EXPECT_EQ(px.to_points(2), (PointSize{150, 100}));
    UnitSize pt{PointSize{10, 20}};
    EXPECT_EQ(pt.to_pixels<uint32_t>(2), (PixelSize<uint32_t>{20, 40}));
    EXPECT_EQ(pt.to_points(2), (PointSize{10, 20}));
    UnitPosition negative{PixelPosition<int32_t>{-5, 7}};
    EXPECT_EQ(negative.to_pixels<uint32_t>(2), (PixelPosition<uint32_t>{0, 7}));
    EXPECT_EQ((UnitLength{2.5}.to_pixels<int32_t>(2)), 5);
    EXPECT_EQ((UnitLength{int32_t{9}}.to_pixels<int32_t>(0.5)), 9);
}

TEST(ScaleFactorDeathTest, AFactorThatIsNotPositiveAndNormalStopsTheProgram) {
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::denorm_min(), -0.0}) {
        EXPECT_DEATH(to_pixels<uint32_t>(PointSize{1, 1}, bad),
                     "assertion failed: validate_scale_factor\\(scale_factor\\)")
            << bad;
    }
    EXPECT_DEATH((PixelSize<uint32_t>{1, 1}.to_points(0)), "assertion failed: validate_scale_factor");
}

}  // namespace
