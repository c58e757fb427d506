// The placement's promise: a packaged component is fixed exactly where it sits. Each case
// loads a small scene (layout part and component with their base coordinate systems at their
// own origins), places the component through the placement command with one pick, and
// compares the component's position after with its position before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "placement.h"
#include "shell.h"
#include "session.h"
#include "model_fixture.h"
#include "frames.h"
#include "status_check.h"

namespace {

using frames::Frame;
using frames::pi;
using frames::turned;

// A uniformly random orientation (unit quaternion) at a random origin.
Frame random_frame(std::mt19937_64 &random)
{
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> place(-1000, 1000);
    double w = normal(random), x = normal(random), y = normal(random), z = normal(random);
    double n = std::sqrt(w * w + x * x + y * y + z * z);
    w /= n, x /= n, y /= n, z /= n;
    Frame f = {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
                {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
                {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0},
                {place(random), place(random), place(random), 1}}};
    return f;
}

std::string vec(const double v[3])
{
    char text[128];
    std::snprintf(text, sizeof text, "[%.17g, %.17g, %.17g]", v[0], v[1], v[2]);
    return text;
}

// The layout part and one packaged BRACKET for each frame (TOP #2, #3, ...), both with their
// base coordinate systems at their own origins.
std::string scene_with(const std::vector<Frame> &frames)
{
    std::vector<std::string> brackets;
    for (const Frame &f : frames)
        brackets.push_back(R"({"origin": )" + vec(f.t[3]) + R"(, "x_axis": )" + vec(f.t[0]) +
                           R"(, "y_axis": )" + vec(f.t[1]) + "}");
    return placement_scene(brackets);
}

std::string scene_with(const Frame &f)
{
    return scene_with(std::vector<Frame>{f});
}

struct Shift {
    ProError status = PRO_TK_GENERAL_ERROR;
    double origin = INFINITY;   // largest difference of an origin coordinate
    double axes = INFINITY;     // largest difference of an axis component
    std::string transcript;
};

// How far a component moved and turned between two positions, in largest differences.
void measure(const Transform &before, const Transform &after, Shift &shift)
{
    shift.origin = shift.axes = 0;
    for (int i = 0; i < 3; i++) {
        shift.origin = std::max(shift.origin, std::fabs(after.rows[3][i] - before.rows[3][i]));
        for (int j = 0; j < 3; j++)
            shift.axes = std::max(shift.axes, std::fabs(after.rows[i][j] - before.rows[i][j]));
    }
}

// Places BRACKET (#2 of TOP) with the rounding step set; how far it moved.
Shift place(const Frame &f, const std::string &script)
{
    Shift shift;
    EXPECT_TRUE(succeeded(load_scene_text(scene_with(f), "fixed.json")));
    Transform before, after;
    EXPECT_TRUE(component_position("TOP", 2, before));
    EXPECT_TRUE(succeeded(open_script(script)));
    ProMdl top = model_handle(*find_model("TOP"));
    testing::internal::CaptureStdout();
    shift.status = place_packaged_component(&top, 0);
    std::string transcript = testing::internal::GetCapturedStdout();
    EXPECT_EQ(transcript.find("not freed"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("redefined component"), std::string::npos) << transcript;
    EXPECT_TRUE(component_position("TOP", 2, after));
    measure(before, after, shift);
    shift.transcript = transcript;
    return shift;
}

// Below the threshold the x axis lies within c < 1e-4 of the z direction (exactly on it is
// exact again).
bool below_threshold(const Frame &f)
{
    return std::hypot(f.t[0][0], f.t[0][1]) < 1e-4;
}

struct PlacementFixed : testing::Test {
    // One pick, in a file of this test process's own (tests may run side by side).
    std::string script = testing::TempDir() + "placement_fixed_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                         std::to_string(getpid()) + ".txt";
    double saved_step = rounding_step;
    void SetUp() override
    {
        std::ofstream(script) << "pick BRACKET\n";
        session().text_dir = TEXT_DIR;
        rounding_step = 0.1;   // no rounding
    }
    void TearDown() override
    {
        EXPECT_EQ(report_alive_objects(), 0) << "host objects left alive";
        rounding_step = saved_step;
        std::remove(script.c_str());
    }
};

// Just above the threshold: the y turn 1.01e-4 rad short of +-90 degrees.
const double above = 90 - 1.01e-4 * 180 / pi;

TEST_F(PlacementFixed, TableOfOrientations)
{
    const struct {
        const char *what;
        double a, b, c;
    } cases[] = {
        {"identity", 0, 0, 0},
        {"general", 25, -40, 130},
        {"+90 about y", 0, 90, 0},
        {"-90 about y", 0, -90, 0},
        {"+90 about y after x", 30, 90, 0},
        {"+90 about y, then z", 0, 90, 45},
        {"-90 about y between x and z", -60, -90, 120},
        {"-90 about y between half turns", 180, -90, 180},
        {"half turn about x", 180, 0, 0},
        {"half turn about y", 0, 180, 0},
        {"half turn about z", 0, 0, 180},
        {"half turns about x and z", 180, 0, 180},
        {"half turn about z after y", 0, 45, 180},
        {"tiny about x", 1e-7, 0, 0},
        {"tiny about y", 0, 1e-7, 0},
        {"tiny about z", 0, 0, 1e-7},
        {"tiny about all", 3e-6, -2e-6, 1e-6},
        {"just above the threshold", 0, above, 0},
        {"just above the threshold, negative", 0, -above, 0},
        {"just above the threshold, turned", 35, above, -70},
        {"just above the threshold, half turns", 180, -above, 180},
        {"just above the threshold, tiny turns", 1e-5, above, -1e-5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Frame f = turned(c.a, c.b, c.c, 120.5, -40.25, 1e3 / 3);
        Shift shift = place(f, script);
        EXPECT_EQ(shift.status, PRO_TK_NO_ERROR);
        EXPECT_LE(shift.origin, 1e-9);
        EXPECT_LE(shift.axes, 1e-7);
    }
}

// Suites named ...AtScale run in `make test`, not in the quick `make check` (label scale).
using PlacementFixedAtScale = PlacementFixed;

TEST_F(PlacementFixedAtScale, TenThousandRandomOrientations)
{
    std::mt19937_64 random(20261215);
    int placed = 0;
    double worst_axes = 0, worst_origin = 0;
    for (int n = 0; n < 10000; n++) {
        Frame f = random_frame(random);
        Shift shift = place(f, script);
        ASSERT_EQ(shift.status, PRO_TK_NO_ERROR) << "orientation " << n;
        placed++;
        worst_origin = std::max(worst_origin, shift.origin);
        if (!below_threshold(f))
            worst_axes = std::max(worst_axes, shift.axes);
        else
            EXPECT_LE(shift.axes, 1e-4) << "orientation " << n;
    }
    EXPECT_EQ(placed, 10000);
    EXPECT_LE(worst_origin, 1e-9);
    EXPECT_LE(worst_axes, 1e-7);
}

// Just below the threshold the y turn is taken as exactly +-90 degrees: the component may
// then turn, but by no more than 1e-4 in any axis component, and it does not move.
TEST_F(PlacementFixed, JustBelowTheThresholdAxesMoveAtMostOneTenThousandth)
{
    const double offsets[] = {1e-9, 1e-6, 5e-5, 9.9e-5};   // radians short of +-90 degrees
    const double others[][2] = {{0, 0}, {30, -50}, {180, 180}, {-120, 10}};
    double worst = 0;
    for (double off : offsets)
        for (double sign : {1.0, -1.0})
            for (const auto &other : others) {
                SCOPED_TRACE(testing::Message() << off << " " << sign << " " << other[0]);
                Frame f = turned(other[0], sign * (90 - off * 180 / pi), other[1], 7, 8, 9);
                ASSERT_TRUE(below_threshold(f));
                Shift shift = place(f, script);
                EXPECT_EQ(shift.status, PRO_TK_NO_ERROR);
                EXPECT_LE(shift.origin, 1e-9);
                EXPECT_LE(shift.axes, 1e-4);
                worst = std::max(worst, shift.axes);
            }
    EXPECT_GT(worst, 1e-7);   // the bound is needed: such frames do not stay put exactly
}

// The batch fixes every packaged component where it sits, to the same bounds as one pick:
// a table of orientations (some just below the threshold) and random ones, in one assembly.
TEST_F(PlacementFixed, BatchFixesEveryComponentWhereItSits)
{
    std::mt19937_64 random(20261216);
    std::vector<Frame> frames = {turned(0, 0, 0, 1, 2, 3), turned(25, -40, 130, -7, 8, 9),
                                 turned(0, 90, 45, 4, 5, 6), turned(180, -above, 180),
                                 turned(30, 90 - 5e-5 * 180 / pi, -20, 1, 1, 1)};
    for (int n = 0; n < 300; n++)
        frames.push_back(random_frame(random));
    ASSERT_TRUE(succeeded(load_scene_text(scene_with(frames), "batch.json")));
    std::vector<Transform> before(frames.size());
    for (size_t i = 0; i < frames.size(); i++)
        ASSERT_TRUE(component_position("TOP", int(i) + 2, before[i]));
    std::ofstream(script) << "type y\n";
    ASSERT_TRUE(succeeded(open_script(script)));
    ProMdl top = model_handle(*find_model("TOP"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(place_all_packaged(&top, 0), PRO_TK_NO_ERROR);
    std::string transcript = testing::internal::GetCapturedStdout();
    EXPECT_NE(transcript.find("message: " + std::to_string(frames.size()) +
                              "個の構成部品を配置しました(失敗0個)."),
              std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("四捨五入による移動"), std::string::npos);   // rounding is off
    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE(testing::Message() << "component #" << i + 2);
        Transform after;
        ASSERT_TRUE(component_position("TOP", int(i) + 2, after));
        Shift shift;
        measure(before[i], after, shift);
        EXPECT_LE(shift.origin, 1e-9);
        EXPECT_LE(shift.axes, below_threshold(frames[i]) ? 1e-4 : 1e-7);
    }
}

// The two numbers after "key" in text (as the stand-in and the add-in print them).
std::pair<double, double> numbers_after(const std::string &text, const std::string &key,
                                        const std::string &between)
{
    size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << key << " in\n" << text;
    if (at == std::string::npos)
        return {NAN, NAN};
    at += key.size();
    double first = std::strtod(text.c_str() + at, nullptr);
    size_t second = text.find(between, at);
    EXPECT_NE(second, std::string::npos) << between << " in\n" << text;
    return {first, std::strtod(text.c_str() + second + between.size(), nullptr)};
}

// With rounding on, the add-in tells how far rounding moved and turned the component: with the
// layout part and its base coordinate system at the origin and the frame outside the near-z
// branch, it agrees with the host's own account of the redefinition within 1e-6 (both are
// printed to six decimals).
TEST_F(PlacementFixed, RoundingShiftAgreesWithTheHost)
{
    std::mt19937_64 random(20261217);
    for (double step : {1.0, 10.0, 100.0}) {
        double worst_distance = 0, worst_angle = 0, largest_angle = 0;
        for (int n = 0; n < 500; n++) {
            Frame f = random_frame(random);
            if (below_threshold(f))
                continue;
            rounding_step = step;
            Shift shift = place(f, script);
            ASSERT_EQ(shift.status, PRO_TK_NO_ERROR);
            auto host = numbers_after(shift.transcript, ": moved ", ", turned ");
            auto told =
                numbers_after(shift.transcript, "message: 四捨五入による移動: 距離", " 回転");
            worst_distance = std::max(worst_distance, std::fabs(host.first - told.first));
            worst_angle = std::max(worst_angle, std::fabs(host.second - told.second));
            largest_angle = std::max(largest_angle, told.second);
        }
        SCOPED_TRACE(step);
        EXPECT_LE(worst_distance, 1e-6 + 1e-12);
        EXPECT_LE(worst_angle, 1e-6 + 1e-12);
        EXPECT_GT(largest_angle, 0.1 / step);   // the turns were rounded, not left alone
    }
    rounding_step = 0.1;
    Shift off = place(turned(25, -40, 130, 1.23456, 2, 3), script);
    EXPECT_EQ(off.transcript.find("四捨五入による移動"), std::string::npos) << off.transcript;
}

}   // namespace
