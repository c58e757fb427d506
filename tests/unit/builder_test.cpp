// The model builder: models built straight away, as the importer builds them, keep every index
// a load of the same scene keeps; each refusal names the scene's place as a load's does; a
// redefinition it refuses leaves the models as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "builder.h"
#include "scene.h"
#include "status_check.h"

namespace {

const Transform turned = frame({1, 2, 3}, {0, 1, 0}, {-1, 0, 0});

// A part P and an assembly TOP holding it twice, its first component turned and moved.
void build_plant(ModelBuilder &build, ModelState &state)
{
    std::size_t p = build.add_model();
    state.models[p].name = "P";
    build.add_csys(p, "CS0", Transform{});
    build.add_csys(p, "CS1", turned);
    std::size_t top = build.add_model();
    state.models[top].name = "TOP";
    state.models[top].type = PRO_ASSEMBLY;
    build.add_csys(top, "CS0", Transform{});
    build.add_component(top, p, "", turned);
    build.add_component(top, p, "SECOND", Transform{});
}

TEST(Builder, BuildsWhatALoadOfTheSameSceneGives)
{
    ModelState built;
    ModelBuilder build(built);
    build_plant(build, built);
    Status done = build.complete();
    ASSERT_TRUE(done.is_ok()) << done.message();

    ModelState loaded;
    ASSERT_TRUE(succeeded(load_scene_text(loaded, scene_text(built), "built.json")));
    EXPECT_EQ(scene_text(loaded), scene_text(built));
    for (const ModelState *s : {&built, &loaded}) {
        EXPECT_EQ(s->model_index("top"), 1);
        EXPECT_EQ(s->model_index("Q"), -1);
        const Model &p = s->models[0], &top = s->models[1];
        ASSERT_NE(top.components_placing(0), nullptr);
        EXPECT_EQ(*top.components_placing(0), (std::vector<std::size_t>{1, 2}));
        EXPECT_EQ(p.components_placing(0), nullptr);
        EXPECT_EQ(top.index_of(3), 2u);
        EXPECT_EQ(top.max_id(), 3);
        const Feature *cs1 = p.csys_item(p.features[1].item_id());
        ASSERT_NE(cs1, nullptr);
        EXPECT_EQ(cs1->name(), "CS1");
        const CsysHandle *handle = s->csys_handle(cs1->csys_serial());
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->model, p.serial);
        EXPECT_EQ(handle->feature, 2);
        EXPECT_EQ(top.features[1].resolved(), turned);
        EXPECT_EQ(s->links().placed_by[0].size(), 2u);
    }
}

// Each refusal, made by one change to the plant, as a load of that scene would say it.
TEST(Builder, RefusalsNameTheScenesPlace)
{
    struct Case {
        const char *name;
        std::function<Status(ModelBuilder &, ModelState &)> change;
        const char *message;
    } cases[] = {
        {"second_model_of_a_name",
         [](ModelBuilder &b, ModelState &s) {
             s.models[b.add_model()].name = "P";
             return Status::ok();
         },
         "models[2].name: a second model named P"},
        {"assembly_holding_itself",
         [](ModelBuilder &b, ModelState &) {
             b.add_component(1, 1, "", Transform{});
             return Status::ok();
         },
         "models[1]: TOP contains itself through TOP"},
        {"box_min_above_max",
         [](ModelBuilder &b, ModelState &) {
             return b.set_box(0, {0, 2, 0}, {1, 1, 1});
         },
         "models[0].box: min is above max (the box of P)"},
        {"box_not_finite",
         [](ModelBuilder &b, ModelState &) {
             return b.set_box(0, {0, 0, 0}, {1, HUGE_VAL, 1});
         },
         "models[0].box: the number is not finite (the box of P)"},
        {"axes_not_at_right_angles",
         [](ModelBuilder &b, ModelState &) {
             return b.set_position(1, 1, {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0});
         },
         "models[1].features[1].position: the axes are not unit length and at right angles"},
        {"position_not_finite",
         [](ModelBuilder &, ModelState &s) {
             s.models[1].features[2].edit().resolved.rows[3][0] = HUGE_VAL;
             return Status::ok();
         },
         "models[1].features[2]: position is not finite"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelState state;
        ModelBuilder build(state);
        build_plant(build, state);
        Status s = c.change(build, state);
        if (s.is_ok())
            s = build.complete();
        EXPECT_FALSE(s.is_ok());
        EXPECT_EQ(s.message(), c.message);
    }
}

// A redefinition that would close a cycle is refused with the component as it was; ones that
// hold move it, and what follows from it; and a csys added in session takes the next id and the
// first free CS<n>.
TEST(Builder, SessionChangesKeepTheIndexes)
{
    ModelState state;
    ModelBuilder build(state);
    build_plant(build, state);
    ASSERT_TRUE(build.complete().is_ok());
    Feature &first = state.models[1].features[1];
    Constraint to_top{1, {{}, 1}};           // P's CS0 onto TOP's CS0
    Constraint through_first{1, {{2}, 2}};   // P's CS0 onto the first component's CS1
    Status cycle = build.redefine(1, 2, {{1, {{3}, 1}}}, Transform{});
    EXPECT_FALSE(cycle.is_ok());
    EXPECT_EQ(state.models[1].features[2].constraints().size(), 0u);
    ASSERT_TRUE(build.redefine(1, 1, {to_top}, Transform{}).is_ok());
    EXPECT_EQ(first.resolved(), Transform{});
    EXPECT_TRUE(build.redefine(1, 2, {through_first}, Transform{}).is_ok());
    EXPECT_EQ(state.models[1].features[2].resolved(), turned);
    NodeKey first_key = NodeKey(1) << 32 | 1, second_key = NodeKey(1) << 32 | 2;
    ASSERT_EQ(state.links().dependents.count(first_key), 1u);
    EXPECT_EQ(state.links().dependents.at(first_key).count(second_key), 1u);
    ASSERT_TRUE(build.redefine(1, 1, {}, turned).is_ok());   // packaged again, turned
    EXPECT_EQ(first.resolved(), turned);
    EXPECT_EQ(state.models[1].features[2].resolved(), compose(turned, turned));

    EXPECT_EQ(build.free_cs_name(0), "CS2");
    ASSERT_TRUE(build.room_for_feature(0));
    const Feature &added = build.add_offset_csys(0, "CS2", 1, {{MoveKind::MoveX, 5}}, turned);
    EXPECT_EQ(added.id, 3);
    EXPECT_EQ(state.models[0].max_id(), 3);
    EXPECT_EQ(state.models[0].csys_item(added.item_id()), &added);
    ASSERT_NE(state.csys_handle(added.csys_serial()), nullptr);
    EXPECT_EQ(state.csys_handle(added.csys_serial())->feature, 3);
    EXPECT_EQ(build.free_cs_name(0), "CS3");
}

}   // namespace
