// Rigid placements: offsets by moves about fixed axes, composition and inversion, the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry.h"
#include "model_fixture.h"

namespace {

const double pi = 3.14159265358979323846;

Transform make(Vec3 origin, Vec3 x, Vec3 y)
{
    return frame(origin, x, y);
}

struct MovesCase {
    const char *name;
    std::vector<Move> moves;
    Transform expected;
};

class OffsetMoves : public testing::TestWithParam<MovesCase> {};

TEST_P(OffsetMoves, ApplyInOrderAboutTheFixedAxes)
{
    expect_near(from_moves(GetParam().moves), GetParam().expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, OffsetMoves,
    testing::Values(MovesCase{"none", {}, Transform{}},
                    MovesCase{"turn_about_x_right_handed",
                              {{MoveKind::RotateX, 90}},
                              make({0, 0, 0}, {1, 0, 0}, {0, 0, 1})},
                    MovesCase{"turn_about_z_right_handed",
                              {{MoveKind::RotateZ, 90}},
                              make({0, 0, 0}, {0, 1, 0}, {-1, 0, 0})},
                    // a move after a turn goes along the fixed x axis, not the turned one
                    MovesCase{"turn_then_move",
                              {{MoveKind::RotateZ, 90}, {MoveKind::MoveX, 10}},
                              make({10, 0, 0}, {0, 1, 0}, {-1, 0, 0})},
                    // a turn after a move carries the origin about the fixed z axis
                    MovesCase{"move_then_turn",
                              {{MoveKind::MoveX, 10}, {MoveKind::RotateZ, 90}},
                              make({0, 10, 0}, {0, 1, 0}, {-1, 0, 0})},
                    // the second turn is about the fixed y axis: x goes to -z (about the turned y,
                    // which lies along z after the first turn, it would go to +y)
                    MovesCase{"two_turns_fixed_axes",
                              {{MoveKind::RotateX, 90}, {MoveKind::RotateY, 90}},
                              make({0, 0, 0}, {0, 0, -1}, {1, 0, 0})},
                    MovesCase{"moves_add_up",
                              {{MoveKind::MoveY, 2}, {MoveKind::MoveZ, -3}, {MoveKind::MoveY, 0.5}},
                              make({0, 2.5, -3}, {1, 0, 0}, {0, 1, 0})}),
    [](const testing::TestParamInfo<MovesCase> &info) { return std::string(info.param.name); });

// The add-in reads angles back from the x axis, the z axis's z and the y axis's z: those must
// follow the turns about x by a, then y by b, then z by c in exactly this form.
TEST(Geometry, ThreeTurnsGiveTheFormTheAddinDecomposes)
{
    for (auto [a, b, c] : {std::array<double, 3>{30, -40, 125}, {-170, 10, -5}, {0.5, 89, 45}}) {
        Transform t = from_moves({{MoveKind::RotateX, a},
                                  {MoveKind::RotateY, b},
                                  {MoveKind::RotateZ, c},
                                  {MoveKind::MoveX, 1},
                                  {MoveKind::MoveY, 2},
                                  {MoveKind::MoveZ, 3}});
        double ra = a * pi / 180, rb = b * pi / 180, rc = c * pi / 180;
        EXPECT_NEAR(t.rows[0][0], std::cos(rb) * std::cos(rc), 1e-12);
        EXPECT_NEAR(t.rows[0][1], std::cos(rb) * std::sin(rc), 1e-12);
        EXPECT_NEAR(t.rows[0][2], -std::sin(rb), 1e-12);
        EXPECT_NEAR(t.rows[2][2], std::cos(rb) * std::cos(ra), 1e-12);
        EXPECT_NEAR(t.rows[1][2], std::cos(rb) * std::sin(ra), 1e-12);
        EXPECT_EQ(t.origin(), (Vec3{1, 2, 3}));
        EXPECT_TRUE(is_rigid(t));
    }
}

TEST(Geometry, ComposeAndInverse)
{
    Transform a = make({1, 2, 3}, {0, 1, 0}, {-1, 0, 0});   // 90 degrees about z
    Transform b = make({10, 0, 0}, {1, 0, 0}, {0, 0, 1});   // 90 degrees about x
    // a's origin (1, 2, 3) lands at (11, -3, 2): b takes y to z and z to -y; a's x axis (0, 1, 0)
    // becomes (0, 0, 1)
    Transform ab = compose(a, b);
    EXPECT_EQ(ab.origin(), (Vec3{11, -3, 2}));
    EXPECT_EQ(ab.axis(0), (Vec3{0, 0, 1}));
    expect_near(compose(ab, inverse(ab)), Transform{}, 1e-12);
    expect_near(compose(inverse(ab), ab), Transform{}, 1e-12);
    expect_near(inverse(inverse(ab)), ab, 1e-12);
}

TEST(Geometry, RigidChecks)
{
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(axes_orthonormal({1, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(axes_orthonormal({1 + 4e-10, 0, 0}, {0, 1, 0}));
    EXPECT_FALSE(axes_orthonormal({1 + 1e-8, 0, 0}, {0, 1, 0}));
    EXPECT_FALSE(axes_orthonormal({1, 0, 0}, {1e-8, 1, 0}));
    EXPECT_FALSE(axes_orthonormal({1, 0, 0}, {nan, 1, 0}));
    Transform t;
    EXPECT_TRUE(is_rigid(t));
    t.rows[2] = {0, 0, -1};   // left-handed
    EXPECT_FALSE(is_rigid(t));
    t = Transform{};
    t.rows[3][1] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(is_finite(t));
    EXPECT_FALSE(is_rigid(t));
}

TEST(Geometry, DistanceAndTurnBetweenTwoPlacements)
{
    Transform a = make({1, 1, 1}, {1, 0, 0}, {0, 1, 0});
    Transform b =
        compose(from_moves({{MoveKind::RotateY, -30}}), make({4, 5, 1}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_NEAR(origin_distance(a, b), 5, 1e-12);
    EXPECT_NEAR(turn_angle(a, b), 30, 1e-9);
    EXPECT_NEAR(turn_angle(a, compose(from_moves({{MoveKind::RotateZ, 180}}), a)), 180, 1e-9);
    EXPECT_EQ(turn_angle(a, a), 0);
}

}   // namespace
