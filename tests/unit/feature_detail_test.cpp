// A feature's memory: an `other` feature without a name is its id, kind and state alone; a
// name, a csys or a component holds a detail of its own, which a copy copies; the details'
// slots are each their own, however many are made, given back and made again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder.h"
#include "scene.h"

namespace {

// A part of other features (plain, suppressed, named) and csys, placed by an assembly.
const char *const part_and_top = R"({
  "current": "TOP",
  "models": [
    {"name": "P", "type": "part", "features": [
      {"type": "other"},
      {"type": "other", "status": "suppressed"},
      {"type": "other", "name": "HOLE"},
      {"type": "csys", "name": "CS0", "position": {"origin": [1, 2, 3], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
      {"type": "other", "id": 9},
      {"type": "csys", "name": "CS1", "offset": {"from": "CS0", "moves": [{"move_x": 5}]}}
    ]},
    {"name": "TOP", "type": "assembly", "features": [
      {"type": "csys", "name": "CS0", "position": {"origin": [0, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
      {"type": "other"},
      {"type": "component", "model": "P", "constraints": [
        {"type": "csys", "component_csys": "CS1", "assembly_csys": {"csys": "CS0"}}]}
    ]}
  ]
})";

ModelState loaded(const char *text)
{
    ModelState state;
    Status loaded = load_scene_text(state, text, "scene.json");
    EXPECT_TRUE(loaded.is_ok()) << loaded.message();
    return state;
}

TEST(FeatureMemory, OnlyANameACsysOrAComponentHoldsADetail)
{
    EXPECT_LE(sizeof(Feature), 16u);   // an unnamed `other`: 17 bytes in a scene file
    ModelState state = loaded(part_and_top);
    ASSERT_EQ(state.models.size(), 2u);
    struct Case {
        std::size_t model, index;
        int id;
        bool detail;
        const char *name;
    };
    const Case cases[] = {
        {0, 0, 1, false, ""},    {0, 1, 2, false, ""},     {0, 2, 3, true, "HOLE"},
        {0, 3, 4, true, "CS0"},  {0, 4, 9, false, ""},     {0, 5, 10, true, "CS1"},
        {1, 0, 1, true, "CS0"},  {1, 1, 2, false, ""},     {1, 2, 3, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("models[" + std::to_string(c.model) + "].features[" +
                     std::to_string(c.index) + "]");
        const Feature &f = state.models[c.model].features[c.index];
        EXPECT_EQ(f.id, c.id);
        EXPECT_EQ(f.has_detail(), c.detail);
        EXPECT_EQ(f.name(), c.name);
        EXPECT_EQ(f.has_name(), *c.name != '\0');
        if (!c.detail) {   // answers as a detail made new
            EXPECT_TRUE(f.constraints().empty());
            EXPECT_TRUE(f.moves().empty());
            EXPECT_EQ(f.resolved(), Transform{});
            EXPECT_FALSE(f.offset());
        }
    }
    EXPECT_TRUE(state.models[0].features[1].suppressed);
    // what the details hold is all there: the offset resolved, the component constrained to it
    EXPECT_EQ(state.models[0].features[5].resolved().origin(), (Vec3{6, 2, 3}));
    EXPECT_EQ(state.models[1].features[2].resolved().origin(), (Vec3{-6, -2, -3}));

    // and a save of the compact features reads back to the same text
    ModelState again = loaded(scene_text(state).c_str());
    EXPECT_EQ(scene_text(again), scene_text(state));
}

TEST(FeatureMemory, ACopyHoldsDetailsOfItsOwn)
{
    ModelState original = loaded(part_and_top);
    ModelState copy = original;
    ModelState assigned;
    assigned = original;
    for (ModelState *changed : {&copy, &assigned}) {
        Feature &cs0 = changed->models[0].features[3];
        cs0.edit().name = "MOVED";
        cs0.edit().resolved.rows[3][0] = 100;
        changed->models[1].features[2].edit().constraints.clear();
        EXPECT_FALSE(changed->models[0].features[0].has_detail());   // none made by copying
    }
    const Feature &cs0 = original.models[0].features[3];
    EXPECT_EQ(cs0.name(), "CS0");
    EXPECT_EQ(cs0.resolved().origin()[0], 1);
    EXPECT_EQ(original.models[1].features[2].constraints().size(), 1u);
    EXPECT_EQ(copy.models[0].features[3].name(), "MOVED");
    EXPECT_EQ(assigned.models[0].features[3].resolved().origin()[0], 100);

    Feature moved = std::move(copy.models[0].features[3]);
    EXPECT_EQ(moved.name(), "MOVED");
}

// Details made across many slabs and chunks, some given back and made again: each keeps what
// was written in it.
TEST(FeatureMemory, EveryDetailKeepsWhatWasWrittenInIt)
{
    auto fill = [](Feature &f, int n) {
        FeatureDetail &d = f.edit();
        d.name = "F" + std::to_string(n);
        d.has_name = true;
        d.resolved.rows[3] = {double(n), double(-n), 0.5};
        d.moves.push_back({MoveKind::MoveZ, double(n)});
    };
    auto holds = [](const Feature &f, int n) {
        return f.name() == "F" + std::to_string(n) && f.resolved().origin()[0] == n &&
               f.resolved().origin()[1] == -n && f.moves().size() == 1 && f.moves()[0].value == n;
    };
    const int count = 60000;   // beyond a chunk's worth of details, several times
    std::vector<Feature> features(count);
    for (int n = 0; n < count; ++n)
        fill(features[n], n);
    for (int n = 0; n < count; n += 2)
        features[n] = Feature();   // every other given back
    std::vector<Feature> more(count / 2);
    for (int n = 0; n < count / 2; ++n)
        fill(more[n], count + n);
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(features[n].has_detail() && holds(features[n], n), n % 2 == 1) << n;
    for (int n = 0; n < count / 2; ++n)
        ASSERT_TRUE(holds(more[n], count + n)) << n;
}

}   // namespace
