// The host's reading of a position as three turns and three moves: the same numbers, bit for
// bit, as the add-in's own decomposition shows, on a table of frames and on random ones.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "placement.h"
#include "frames.h"
#include "geometry.h"

namespace {

using frames::Frame;
using frames::turned;

Transform transform_of(const Frame &f)
{
    Transform t;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            t.rows[i][k] = f.t[i][k];
    return t;
}

// Both readings of f agree exactly, in the angles, the offsets and the near-z case.
void expect_same_as_addin(Frame f)
{
    PlacementValues v = {};
    int regular = decompose_transform(f.t, &v);
    TurnsAndMoves host = turns_and_moves(transform_of(f));
    EXPECT_EQ(host.near_z, !regular);
    EXPECT_EQ(host.turns[0], v.rx);
    EXPECT_EQ(host.turns[1], v.ry);
    EXPECT_EQ(host.turns[2], v.rz);
    EXPECT_EQ(host.moves[0], v.x);
    EXPECT_EQ(host.moves[1], v.y);
    EXPECT_EQ(host.moves[2], v.z);
}

TEST(TurnsAndMoves, KnownFrames)
{
    struct {
        const char *what;
        double a, b, c;
        bool near_z;
        Vec3 turns;
    } cases[] = {
        {"identity", 0, 0, 0, false, {0, 0, 0}},
        {"all three", -75, 20, -160, false, {-75, 20, -160}},
        {"half turn about x", 180, 0, 0, false, {180, 0, 0}},
        {"x axis towards -z", 0, 90, -35, true, {0, 90, -35}},
        {"x axis towards +z, x turn folded into z", 10, -90, 120, true, {0, 270, 130}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Frame f = turned(c.a, c.b, c.c, 4, -5, 6.5);
        TurnsAndMoves r = turns_and_moves(transform_of(f));
        EXPECT_EQ(r.near_z, c.near_z);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r.turns[k], c.turns[k], 1e-6) << k;
        EXPECT_EQ(r.moves, (Vec3{4, -5, 6.5}));
        expect_same_as_addin(f);
    }
}

TEST(TurnsAndMoves, AtTheThresholdAndPastUnit)
{
    const double above = 1 + 4 * std::numeric_limits<double>::epsilon();
    for (double off : {9.9e-5, 1e-4, 1.01e-4, 1e-9})
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(testing::Message() << off << " " << sign);
            expect_same_as_addin(turned(30, sign * (90 - off * 180 / frames::pi), -60));
        }
    Frame past = turned(0, 90, 0);
    past.t[1][1] = above;
    expect_same_as_addin(past);
    past = turned(0, 0, 0);
    past.t[0][0] = above;
    expect_same_as_addin(past);
    past.t[0][2] = above;   // unclamped arcsine in the add-in: NaN, taken as not negative
    expect_same_as_addin(past);
}

TEST(TurnsAndMoves, RandomFramesAsTheAddinReadsThem)
{
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> angle(-180, 180), offset(-1000, 1000);
    for (int n = 0; n < 10000; ++n) {
        Frame f = turned(angle(random), angle(random) / 2, angle(random), offset(random),
                         offset(random), offset(random));
        expect_same_as_addin(f);
        if (testing::Test::HasFailure())
            FAIL() << "frame " << n;
    }
}

}   // namespace
