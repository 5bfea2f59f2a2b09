// The whole-number scale GTK draws at for a window's backing scale factor.
#include <gtest/gtest.h>

#include <limits>

#include "shell/gtk/scaled_displays.h"

namespace shell::web_engine {
namespace {

TEST(WholeScale, IsTheNearestWholeNumberFromOneToSixteenWithHalvesRoundedUp) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Row {
        double factor;
        int scale;
    } rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {-kInfinity, 1},
        {0, 1},
        {0.5, 1},
        {1, 1},
        {1.25, 1},
        {1.5, 2},  // halves round away from zero, as every pixel rounding of the host does
        {2.5, 3},
        {16, 16},
        {1e9, 16},  // too large for any whole scale, not rounded past the range
        {kInfinity, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        EXPECT_EQ(whole_scale(row.factor), row.scale);
    }
}

}  // namespace
}  // namespace shell::web_engine
