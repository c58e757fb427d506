// What a session changed, told against the models as loaded: a move beyond the tolerance (in
// length or in turn), a component constrained where it already was, a component its
// sub-assembly carried along, and components that did not exist at load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "changes.h"
#include "scene.h"
#include "status_check.h"

namespace {

// A packaged component P of SUB, and SUB packaged in TOP. P sits at `p_x` along x, turned by
// `p_turn` degrees about z; SUB at `sub_x`. With `constrained`, P is constrained CS0 to CS0
// instead (which puts it at SUB's origin); `extra` adds a second P to TOP.
struct Layout {
    double sub_x = 0;
    double p_x = 0;
    double p_turn = 0;
    bool constrained = false;
    bool extra = false;
};

std::string position(double x, double turn_degrees)
{
    double a = turn_degrees * 3.14159265358979323846 / 180;
    char text[256];
    std::snprintf(
        text, sizeof text,
        R"({"origin": [%.17g, 0, 0], "x_axis": [%.17g, %.17g, 0], "y_axis": [%.17g, %.17g, 0]})", x,
        std::cos(a), std::sin(a), -std::sin(a), std::cos(a));
    return text;
}

ModelState scene(const Layout &l)
{
    std::string p =
        l.constrained
            ? R"("constraints": [{"type": "csys", "component_csys": "CS0", "assembly_csys": {"csys": "CS0"}}])"
            : R"("position": )" + position(l.p_x, l.p_turn);
    std::string json = R"({"current": "TOP", "models": [
      {"name": "P", "type": "part", "features": [{"type": "csys", "name": "CS0"}]},
      {"name": "SUB", "type": "assembly", "features": [
        {"type": "csys", "name": "CS0"}, {"type": "component", "model": "P", )" +
                       p + R"(}]},
      {"name": "TOP", "type": "assembly", "features": [
        {"type": "component", "model": "SUB", "position": )" +
                       position(l.sub_x, 0) + "}" +
                       (l.extra ? R"(, {"type": "component", "model": "P"})" : "") + "]}]}";
    ModelState state;
    EXPECT_TRUE(succeeded(load_scene_text(state, json, "changes.json")));
    return state;
}

// Each occurrence of TOP in `now` with its change since `before`, in walk order.
std::vector<std::pair<std::string, OccurrenceChange>> changes(const ModelState &before,
                                                              const ModelState &now)
{
    std::vector<std::pair<std::string, OccurrenceChange>> out;
    const Model &top = now.models[now.current];
    walk_occurrences(now, top, {}, [&](const Occurrence &o) {
        out.emplace_back(o.path, occurrence_change(now, before.models, top, o));
    });
    return out;
}

TEST(Changes, MovesAtAndAroundTheTolerance)
{
    struct Case {
        const char *what;
        Layout now;
        ChangeKind kind;
        bool redefined;
    } cases[] = {
        {"untouched", {}, ChangeKind::None, false},
        {"moved below the length", {0, 0.9e-6}, ChangeKind::InPlace, true},
        {"moved beyond the length", {0, 1.1e-6}, ChangeKind::Moved, true},
        {"turned below the angle", {0, 0, 0.9e-6}, ChangeKind::InPlace, true},
        {"turned beyond the angle", {0, 0, 1.1e-6}, ChangeKind::Moved, true},
        {"moved far", {0, 25}, ChangeKind::Moved, true},
        {"constrained where it was", {0, 0, 0, true}, ChangeKind::InPlace, true},
    };
    ModelState before = scene({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto all = changes(before, scene(c.now));
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].first, "SUB");
        EXPECT_EQ(all[0].second.kind, ChangeKind::None);
        EXPECT_FALSE(all[0].second.elsewhere);
        const OccurrenceChange &p = all[1].second;
        EXPECT_EQ(all[1].first, "SUB/P");
        EXPECT_TRUE(p.known);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.redefined, c.redefined);
        EXPECT_NEAR(p.distance, c.now.p_x, 1e-12);
        EXPECT_NEAR(p.angle, c.now.p_turn, 3e-6);   // the trace's arc cosine, coarse this small
        EXPECT_EQ(p.elsewhere, c.now.p_x != 0 || c.now.p_turn != 0);
    }
}

TEST(Changes, AChildCarriedByItsSubAssemblyIsNoChangeOfItsOwn)
{
    auto all = changes(scene({}), scene({5}));
    ASSERT_EQ(all.size(), 2u);
    const OccurrenceChange &sub = all[0].second, &p = all[1].second;
    EXPECT_EQ(sub.kind, ChangeKind::Moved);
    EXPECT_EQ(sub.distance, 5);
    EXPECT_TRUE(sub.redefined);
    // P moved by as much in TOP's frame, and where it was is still told, but it stayed put in SUB.
    EXPECT_EQ(p.kind, ChangeKind::None);
    EXPECT_FALSE(p.redefined);
    EXPECT_TRUE(p.elsewhere);
    EXPECT_EQ(p.distance, 5);
    EXPECT_EQ(p.before.origin(), (Vec3{0, 0, 0}));

    // Moved inside the sub-assembly as well as with it: a change of its own.
    all = changes(scene({}), scene({5, 2}));
    EXPECT_EQ(all[1].second.kind, ChangeKind::Moved);
    EXPECT_EQ(all[1].second.distance, 7);
}

TEST(Changes, WhatDidNotExistAtLoad)
{
    ModelState before = scene({}), now = scene({0, 0, 0, false, true});
    auto all = changes(before, now);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].first, "P");
    EXPECT_FALSE(all[2].second.known);
    EXPECT_EQ(all[2].second.kind, ChangeKind::None);
    std::size_t top = static_cast<std::size_t>(now.current);
    EXPECT_TRUE(created_since(before.models, top, now.models[top].features[1].id));
    EXPECT_FALSE(created_since(before.models, top, now.models[top].features[0].id));

    // Without the models as loaded nothing is known and nothing is created.
    for (const auto &[path, change] : changes(ModelState{}, now)) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(change.known);
        EXPECT_EQ(change.kind, ChangeKind::None);
    }
    EXPECT_FALSE(created_since({}, top, now.models[top].features[1].id));
}

}   // namespace
