// Turning a component's position into three angles and three offsets, and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "placement.h"
#include "shell.h"
#include "frames.h"

namespace {

using frames::Frame;
using frames::pi;
using frames::turned;

double largest_difference(const Frame &a, const Frame &b)
{
    double d = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            d = std::max(d, std::fabs(a.t[i][j] - b.t[i][j]));
    return d;
}

TEST(PlacementDecompose, ClampUnitKeepsValuesInsideAndCutsOutside)
{
    EXPECT_EQ(clamp_unit(1.0000001), 1.0);
    EXPECT_EQ(clamp_unit(-1.0000001), -1.0);
    EXPECT_EQ(clamp_unit(0.25), 0.25);
    EXPECT_EQ(clamp_unit(-1.0), -1.0);
}

struct AngleCase {
    const char *what;
    double a, b, c;      // turns about x, y, z that make the frame
    int regular;         // 1: the angles are shown
    double rx, ry, rz;   // expected angles
};

TEST(PlacementDecompose, AnglesOfTurnedFrames)
{
    const AngleCase cases[] = {
        {"identity", 0, 0, 0, 1, 0, 0, 0},
        {"about x", 30, 0, 0, 1, 30, 0, 0},
        {"about y", 0, -40, 0, 1, 0, -40, 0},
        {"about z", 0, 0, 125, 1, 0, 0, 125},
        {"all three", -75, 20, -160, 1, -75, 20, -160},
        {"half turn about z", 0, 0, 180, 1, 0, 0, 180},
        {"half turn about x", 180, 0, 0, 1, 180, 0, 0},
        {"y turn of +90", 0, 90, 0, 0, 0, 90, 0},
        {"y turn of -90", 0, -90, 0, 0, 0, 270, 0},
        {"y turn of +90 then z", 0, 90, -35, 0, 0, 90, -35},
        {"y turn of -90 then z", 0, -90, 120, 0, 0, 270, 120},
    };
    for (const AngleCase &c : cases) {
        SCOPED_TRACE(c.what);
        Frame f = turned(c.a, c.b, c.c, 1, 2, 3);
        PlacementValues v = {};
        EXPECT_EQ(decompose_transform(f.t, &v), c.regular);
        EXPECT_NEAR(v.rx, c.rx, 1e-6);
        EXPECT_NEAR(v.ry, c.ry, 1e-6);
        EXPECT_NEAR(v.rz, c.rz, 1e-6);
        EXPECT_EQ(v.x, 1);
        EXPECT_EQ(v.y, 2);
        EXPECT_EQ(v.z, 3);
    }
}

// Just above the threshold: the y turn 1.01e-4 rad short of +-90 degrees.
const double near_quarter = 90 - 1.01e-4 * 180 / pi;

TEST(PlacementDecompose, AnglesRebuildTheFrame)
{
    const double turns[][3] = {{10, 20, 30},
                               {-170, 89.9, 45},
                               {179.9, -89.9, -179.9},
                               {90, 90, 0},
                               {-90, -90, 90},
                               {0, 90, 180},
                               {45, -90, -45},
                               {180, 180, 0},
                               {1e-6, 1e-6, 1e-6},
                               {0, near_quarter, 0},
                               {0, -near_quarter, 0},
                               {180, near_quarter, 180},
                               {90, near_quarter, -90},
                               {30, -near_quarter, -150},
                               {-1e-3, near_quarter, 1e-3}};
    for (const auto &turn : turns) {
        SCOPED_TRACE(testing::Message() << turn[0] << " " << turn[1] << " " << turn[2]);
        Frame f = turned(turn[0], turn[1], turn[2], -5, 7.5, 1e3);
        PlacementValues v = {};
        decompose_transform(f.t, &v);
        EXPECT_LT(largest_difference(turned(v.rx, v.ry, v.rz, v.x, v.y, v.z), f), 1e-7);
    }
}

// Axis components a rounding step beyond 1: no angle may come out as NaN or with the wrong
// sign, and the frame is rebuilt.
TEST(PlacementDecompose, ComponentsPastUnitGiveNoNaN)
{
    const double above = 1 + 4 * std::numeric_limits<double>::epsilon();
    struct {
        const char *what;
        Frame frame;
        int row, column;   // the component set to +-above
        double value;
        int regular;
        double rx, ry, rz;
    } cases[] = {
        {"x axis past -z, y along y", turned(0, 90, 0), 1, 1, above, 0, 0, 90, 0},
        {"x axis past -z, y past +x", turned(0, 90, -90), 1, 0, above, 0, 0, 90, -90},
        {"x axis past +z, y past -y", turned(0, -90, 180), 1, 1, -above, 0, 0, 270, 180},
        {"x axis past +x", turned(0, 0, 0), 0, 0, above, 1, 0, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Frame f = c.frame;
        f.t[c.row][c.column] = c.value;
        PlacementValues v = {};
        EXPECT_EQ(decompose_transform(f.t, &v), c.regular);
        EXPECT_FALSE(std::isnan(v.rx) || std::isnan(v.ry) || std::isnan(v.rz));
        EXPECT_NEAR(v.rx, c.rx, 1e-5);   // the arccosine of 1 - 4 eps is 2.4e-6 degrees
        EXPECT_NEAR(v.ry, c.ry, 1e-5);
        EXPECT_NEAR(v.rz, c.rz, 1e-5);
        EXPECT_LT(largest_difference(turned(v.rx, v.ry, v.rz), c.frame), 1e-7);
    }
}

// Below the threshold the y turn is taken as exactly 90 degrees and the x turn as none: the
// rebuilt axes may then stray from the frame's by up to 1e-4, never more.
TEST(PlacementDecompose, FramesJustBelowTheThresholdStrayAtMostOneTenThousandth)
{
    const double offsets[] = {1e-9, 1e-7, 1e-5, 5.7e-5, 9.9e-5};   // radians from +-90 degrees
    const double others[] = {0, 30, -120, 180};
    for (double off : offsets)
        for (double sign : {1.0, -1.0})
            for (double other : others) {
                double b = sign * (90 - off * 180 / pi);
                SCOPED_TRACE(testing::Message() << "b " << b << " other " << other);
                Frame f = turned(other, b, other / 2);
                PlacementValues v = {};
                ASSERT_EQ(decompose_transform(f.t, &v), 0);
                EXPECT_EQ(v.rx, 0.0);
                EXPECT_EQ(v.ry, sign > 0 ? 90.0 : 270.0);
                EXPECT_LE(largest_difference(turned(v.rx, v.ry, v.rz), f), 1e-4);
            }
}

}   // namespace
