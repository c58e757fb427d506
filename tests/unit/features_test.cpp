// Feature trees: the trees the host hands out for components and coordinate systems, creating
// a coordinate system from an offset tree and redefining a component from a constraint tree,
// each refused tree leaving the models exactly as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "model_fixture.h"
#include "test_support.h"

namespace {

// A tree written down as nested nodes, turned into host elements through the toolkit calls.
struct Node {
    // Matched by at() and remove(). Siblings may share an id, as the six moves of offset_tree do,
    // and then the first one in order is found.
    ProElemId id;
    ProValueData value;   // type -1: none
    // Order matters: build() adds the children in this order, and some cases reach them by index
    // instead of by id.
    std::vector<Node> kids;
};

// The type -1 is the mark that build() tests, so a node carrying it becomes an element on which no
// value is set at all, which is what the pure list nodes need.
ProValueData none()
{
    ProValueData d{};
    d.type = -1;
    return d;
}
ProValueData int_value(int i)
{
    ProValueData d{};
    d.type = PRO_VALUE_TYPE_INT;
    d.v.i = i;
    return d;
}
ProValueData double_value(double x)
{
    ProValueData d{};
    d.type = PRO_VALUE_TYPE_DOUBLE;
    d.v.d = x;
    return d;
}
// Holds the bare handle. The Node does not own the selection, so whoever allocated it still has to
// free it after the tree built from the Node has been used.
ProValueData selection_value(ProSelection s)
{
    ProValueData d{};
    d.type = PRO_VALUE_TYPE_SELECTION;
    d.v.r = s;
    return d;
}
ProValueData pointer_value(void *p)
{
    ProValueData d{};
    d.type = PRO_VALUE_TYPE_POINTER;
    d.v.p = p;
    return d;
}
// Stores the pointer and not the sixteen numbers, so the matrix has to outlive the Node, and a
// later change to it shows through the Node. Null is accepted and gives a transform value without
// a matrix, as constraint_tree uses it.
ProValueData transform_value(double (*t)[4])
{
    ProValueData d{};
    d.type = PRO_VALUE_TYPE_TRANSFORM;
    d.v.t = t;
    return d;
}

// Works depth first: the element gets its value, then each child is built whole and added directly
// under it (null path). The caller owns the returned root, and freeing that root is the only
// cleanup the tests do, which the leak count in TearDown then confirms.
ProElement build(const Node &n)
{
    ProElement e = nullptr;
    EXPECT_EQ(ProElementAlloc(n.id, &e), PRO_TK_NO_ERROR);
    if (n.value.type != -1) {
        ProValue v = nullptr;
        // A copy, because n is const and the toolkit call is handed a pointer to data it could
        // write to.
        ProValueData data = n.value;
        EXPECT_EQ(ProValueAlloc(&v), PRO_TK_NO_ERROR);
        EXPECT_EQ(ProValueDataSet(v, &data), PRO_TK_NO_ERROR);
        EXPECT_EQ(ProElementValueSet(e, v), PRO_TK_NO_ERROR);
    }
    for (const Node &k : n.kids)
        EXPECT_EQ(ProElemtreeElementAdd(e, nullptr, build(k)), PRO_TK_NO_ERROR);
    return e;
}

// The node at the ids below root (the first match at each level).
Node &at(Node &root, std::vector<int> ids)
{
    // A pointer and not a reference, since it has to be moved one level down per id. With an empty
    // id list the loop does not run and the root itself comes back.
    Node *n = &root;
    for (int id : ids) {
        // Takes the first sibling with the id. In an offset tree {803, 805, 807} therefore always
        // leads to the value of the first move, the rotation about x; later moves have to be
        // reached by index.
        auto it = std::find_if(n->kids.begin(), n->kids.end(),
                               [id](const Node &k) { return k.id == id; });
        EXPECT_NE(it, n->kids.end()) << "no element " << id;
        n = &*it;
    }
    return *n;
}

// Splits the ids into the way to the parent and the child to drop. {803} leaves an empty way, so
// the child is taken from the root; {803, 805, 807} takes the value out of the first move and
// leaves the other five complete. The child must exist, since the search result is erased without
// a check.
void remove(Node &root, std::vector<int> ids)
{
    int last = ids.back();
    ids.pop_back();
    auto &kids = at(root, ids).kids;
    kids.erase(
        std::find_if(kids.begin(), kids.end(), [last](const Node &k) { return k.id == last; }));
}

// Accepts a null path for an item taken in its own model. The caller has to free the result,
// otherwise TearDown reports an object left alive.
ProSelection select(const ProAsmcomppath *path, ProModelitem item)
{
    ProSelection s = nullptr;
    EXPECT_EQ(ProSelectionAlloc(const_cast<ProAsmcomppath *>(path), &item, &s), PRO_TK_NO_ERROR);
    return s;
}

// Selections a case makes while it spoils a tree, freed once the case has run.
std::vector<ProSelection> spoil_selections;

// Registers the handle before handing out a copy of it, so a spoil function can drop it into a
// tree and forget it. The case must not free it itself, or free_case_selections() would free it a
// second time.
ProSelection select_for_case(const ProAsmcomppath *path, ProModelitem item)
{
    spoil_selections.push_back(select(path, item));
    return spoil_selections.back();
}

// To be called after the host call under test, because the spoiled tree or target refers to these
// selections until then, and before TearDown counts the live objects. Clearing the list keeps the
// next case from freeing the same handles again.
void free_case_selections()
{
    for (ProSelection &s : spoil_selections)
        ProSelectionFree(&s);
    spoil_selections.clear();
}

// Builds the path from the owner down through component ids: ("TOP", {2}) stands for the LAYOUT
// component of the scene. An empty list gives count 0, a path that stays in the owner. The ids
// must fit the fixed table, as no bound is checked.
ProAsmcomppath comp_path(const std::string &owner, std::vector<int> ids)
{
    ProAsmcomppath p{};
    p.owner = mdl(owner);
    // Slots past count hold -1 and not the 0 left by the zero initialisation.
    for (int &id : p.ids)
        id = -1;
    for (int id : ids)
        p.ids[p.count++] = id;
    return p;
}

ProModelitem model_item(const std::string &model)
{
    ProModelitem item{};
    EXPECT_EQ(ProMdlToModelitem(mdl(model), &item), PRO_TK_NO_ERROR);
    return item;
}

// TOP: ASM_CS #1, LAYOUT #2 (CS0 #1, CS1 #2 offset), BRACKET #3 packaged, BRACKET #4
// suppressed, SUB #5 (BOLT #2), BRACKET #6 constrained through #3.
const char *scene = R"({"current": "TOP", "models": [
  {"name": "LAYOUT", "type": "part", "features": [
     {"type": "csys", "name": "CS0", "position": {"origin": [1, 2, 3], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
     {"type": "csys", "name": "CS1", "offset": {"from": "CS0", "moves": [{"rotate_z": 90}, {"move_x": 50}]}}]},
  {"name": "BRACKET", "type": "part", "features": [
     {"type": "csys", "name": "CS0", "position": {"origin": [0, 0, 4], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
  {"name": "BOLT", "type": "part", "features": [{"type": "csys", "name": "CS0"}]},
  {"name": "SUB", "type": "assembly", "features": [{"type": "component", "model": "BOLT"}]},
  {"name": "TOP", "type": "assembly", "features": [
     {"type": "csys", "name": "ASM_CS"},
     {"type": "component", "model": "LAYOUT", "position": {"origin": [0, 0, 100], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
     {"type": "component", "model": "BRACKET", "position": {"origin": [120.5, -40, 15], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0]}},
     {"type": "component", "model": "BRACKET", "status": "suppressed"},
     {"type": "component", "model": "SUB"},
     {"type": "component", "model": "BRACKET", "constraints": [{"type": "csys", "component_csys": "CS0",
        "assembly_csys": {"path": ["#3"], "csys": "CS0"}}]}]}]})";

// Every test in this file runs against a freshly loaded scene and must give back whatever host
// objects it allocates. Tests that load other models in their body are still measured against the
// count taken here, so loading must not change that count.
class FeatureTrees : public testing::Test {
protected:
    int objects_before = 0;
    void SetUp() override
    {
        load(scene);
        // Counted after the load, so that nothing alive by then is charged to the test. The report
        // runs inside transcript_of because the count is wanted here and not the printed text.
        transcript_of([&] { objects_before = report_alive_objects(); });
    }
    void TearDown() override
    {
        int after = 0;
        transcript_of([&] { after = report_alive_objects(); });
        EXPECT_EQ(after, objects_before) << "host objects left alive";
    }
};

// ---- creating a coordinate system -------------------------------------------------------------

Node offset_tree(ProSelection base, double rx, double ry, double rz, double x, double y, double z)
{
    // The six moves are present even when their value is zero, rotations before translations.
    // Because the turns come first, the translations run along the axes of the base and not along
    // the turned ones.
    std::vector<Node> moves;
    int kinds[6] = {PRO_CSYS_ROTATE_X, PRO_CSYS_ROTATE_Y, PRO_CSYS_ROTATE_Z,
                    PRO_CSYS_MOVE_X,   PRO_CSYS_MOVE_Y,   PRO_CSYS_MOVE_Z};
    double values[6] = {rx, ry, rz, x, y, z};
    for (int i = 0; i < 6; ++i)
        moves.push_back({PRO_E_CSYS_MOVE,
                         none(),
                         {{PRO_E_CSYS_MOVE_KIND, int_value(kinds[i]), {}},
                          {PRO_E_CSYS_MOVE_VALUE, double_value(values[i]), {}}}});
    // The position of these children is relied on by the refused cases: t.kids[1] is the method
    // and t.kids[3] the move list, in which index 3 is the move along x and index 4 the one along
    // y.
    return {PRO_E_FEATURE_TREE,
            none(),
            {{PRO_E_FEATURE_TYPE, int_value(PRO_FEAT_CSYS), {}},
             {PRO_E_CSYS_METHOD, int_value(PRO_CSYS_METHOD_OFFSET), {}},
             {PRO_E_CSYS_REFS, none(), {{PRO_E_CSYS_REF, selection_value(base), {}}}},
             {PRO_E_CSYS_MOVES, none(), moves}}};
}

struct Created {
    ProError status;
    ProFeature feature;
    ProErrorlist errors;
    // What the host printed during the create call alone; building and freeing the tree happen
    // outside the capture.
    std::string transcript;
};

Created create(const Node &tree, ProSelection target,
               std::vector<ProFeatureCreateOptions> options = {})
{
    Created c{};
    // A recognisable start value: after a refusal the id must still be -1, which shows that the
    // host did not write to the output.
    c.feature = {-1, -1, nullptr};
    ProElement t = build(tree);
    // With no options the vector is empty, so the host gets a count of 0 and a data pointer that
    // may be null.
    c.transcript = transcript_of([&] {
        c.status = ProFeatureCreate(target, t, options.data(), static_cast<int>(options.size()),
                                    &c.feature, &c.errors);
    });
    // The tree stays the caller's whether the creation succeeded or not, so it is freed on both
    // ways. The tests look at the new csys after this point, so the feature must not depend on the
    // tree.
    EXPECT_EQ(ProElementFree(&t), PRO_TK_NO_ERROR);
    return c;
}

TEST_F(FeatureTrees, CreateACsysFromTheOffsetTree)
{
    ProSelection base = select(nullptr, csys_item("LAYOUT", 1));
    // A path with count 0 instead of the null path other tests pass for the target: both forms
    // must name the model itself.
    ProAsmcomppath no_path = comp_path("LAYOUT", {});
    ProSelection target = select(&no_path, model_item("LAYOUT"));
    // Three different angles and three different distances, so that a swapped axis or a changed
    // order of moves shows in the result.
    Created c = create(offset_tree(base, 30, -45, 90, 10, 20, 30), target);
    ASSERT_EQ(c.status, PRO_TK_NO_ERROR);
    EXPECT_EQ(c.errors.count, 0);
    EXPECT_EQ(c.feature.type, PRO_FEATURE);
    EXPECT_EQ(c.feature.id, 3);   // after the last id
    EXPECT_EQ(c.feature.owner, mdl("LAYOUT"));
    EXPECT_EQ(c.transcript, "host: created csys CS2 (#3) in LAYOUT\n");   // CS0, CS1 are taken
    ProName name = L"";
    ASSERT_EQ(ProModelitemNameGet(&c.feature, name), PRO_TK_NO_ERROR);
    EXPECT_STREQ(name, L"CS2");
    Transform cs2, cs0;
    ASSERT_TRUE(csys_position("LAYOUT", "CS2", cs2));
    ASSERT_TRUE(csys_position("LAYOUT", "CS0", cs0));
    Transform expected = compose(from_moves({{MoveKind::RotateX, 30},
                                             {MoveKind::RotateY, -45},
                                             {MoveKind::RotateZ, 90},
                                             {MoveKind::MoveX, 10},
                                             {MoveKind::MoveY, 20},
                                             {MoveKind::MoveZ, 30}}),
                                 cs0);
    expect_near(cs2, expected, 0);
    // CS0 lies at (1, 2, 3) with axes parallel to the part's, so the moves simply add up to (1 +
    // 10, 2 + 20, 3 + 30) in spite of the rotations that precede them.
    EXPECT_EQ(cs2.origin(), (Vec3{11, 22, 33}));

    // the new csys has geometry a csys visit finds, and its tree gives the same offset back
    ProElement tree = nullptr;
    // This tree comes from the host, but the test owns it and frees it below. It goes into
    // ProFeatureCreate unchanged to prove that a read tree is complete enough to create from.
    ASSERT_EQ(ProFeatureElemtreeCreate(&c.feature, &tree), PRO_TK_NO_ERROR);
    ProErrorlist errors{};
    ProFeature again{};
    std::string out = transcript_of([&] {
        EXPECT_EQ(ProFeatureCreate(target, tree, nullptr, 0, &again, &errors), PRO_TK_NO_ERROR);
    });
    EXPECT_EQ(out, "host: created csys CS3 (#4) in LAYOUT\n");
    Transform cs3;
    ASSERT_TRUE(csys_position("LAYOUT", "CS3", cs3));
    // Compared without tolerance: reading the offset out as a tree and applying it again must not
    // lose a bit.
    EXPECT_EQ(cs3, cs2);
    EXPECT_EQ(ProElementFree(&tree), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProSelectionFree(&base), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProSelectionFree(&target), PRO_TK_NO_ERROR);
}

TEST_F(FeatureTrees, NewCsysNamesTakeTheSmallestFreeNumber)
{
    // The first free number is 1: CS0 is taken, while CS01 and CS1X do not count as CS1. After
    // that CS2 is taken although its feature is no csys, and cs3 blocks CS3 regardless of case, so
    // the next names are CS4 and CS5.
    load(R"({"models": [{"name": "L", "type": "part", "features": [
        {"type": "csys", "name": "CS0"}, {"type": "other", "name": "CS2"}, {"type": "csys", "name": "cs3"},
        {"type": "other", "name": "CS01"}, {"type": "other", "name": "CS1X"}, {"type": "other", "id": 40}]}]})");
    ProSelection base = select(nullptr, csys_item("L", 1));
    ProSelection target = select(nullptr, model_item("L"));
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        // An offset of six zeros is valid and places the new csys on its base, so the three
        // creations differ in name and id alone.
        Created c = create(offset_tree(base, 0, 0, 0, 0, 0, 0), target);
        ASSERT_EQ(c.status, PRO_TK_NO_ERROR);
        // Ids continue after the highest one in the model, here the explicit 40, and do not fill
        // gaps the way the names do.
        EXPECT_EQ(c.feature.id, 41 + i);
        names.push_back(c.transcript);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"host: created csys CS1 (#41) in L\n",
                                               "host: created csys CS4 (#42) in L\n",
                                               "host: created csys CS5 (#43) in L\n"}));
    ProSelectionFree(&base);
    ProSelectionFree(&target);
}

struct BadCreate {
    const char *name;
    // Gets the good tree and the target by reference and breaks one of them. Selections it makes
    // must come from select_for_case or be freed on the spot.
    std::function<void(Node &, ProSelection &target)> spoil;
    ProError status;
    // The element the first error entry has to name; 0 in the cases where the target and not the
    // tree is refused.
    ProElemId element;
};

class RefusedCreation : public FeatureTrees, public testing::WithParamInterface<BadCreate> {};

// Starts from a tree of the kind that CreateACsysFromTheOffsetTree gets accepted, so the spoiled
// spot is the reason for the refusal. The comparison of the scene text before and after shows that
// no half-made feature stays behind.
TEST_P(RefusedCreation, ChangesNothing)
{
    ProSelection base = select(nullptr, csys_item("LAYOUT", 1));
    ProSelection target = select(nullptr, model_item("LAYOUT"));
    // Spoil may overwrite target with another handle. This copy keeps the original reachable, so
    // it can still be freed at the end.
    ProSelection kept_target = target;
    Node tree = offset_tree(base, 30, 0, 90, 10, 20, 30);
    GetParam().spoil(tree, target);
    std::string before = scene_text();
    Created c = create(tree, target);
    EXPECT_EQ(c.status, GetParam().status);
    ASSERT_GE(c.errors.count, 1);
    EXPECT_EQ(c.errors.errors[0].element, GetParam().element);
    EXPECT_EQ(c.errors.errors[0].status, GetParam().status);
    EXPECT_EQ(c.feature.id, -1);   // untouched
    EXPECT_EQ(scene_text(), before);
    ProSelectionFree(&base);
    ProSelectionFree(&kept_target);
    free_case_selections();
}

// At namespace scope so that the captureless lambdas below can read it when their case runs.
double nan_value = std::numeric_limits<double>::quiet_NaN();

// The statuses follow a pattern: a missing element gives E_NOT_FOUND and names the element that is
// absent, not its parent; a value of the wrong type gives INVALID_TYPE; a value or reference that
// does not fit gives BAD_INPUTS; moves that are fine one by one but add up to no finite position
// give INVALID_MATRIX. The case names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Features, RefusedCreation,
    testing::Values(
        BadCreate{"missing_base_ref",
                  [](Node &t, ProSelection &) {
                      // The reference list itself stays in the tree, now empty, so the error has
                      // to name the entry missing inside it.
                      remove(t, {790, 801});
                  },
                  PRO_TK_E_NOT_FOUND, 801},
        BadCreate{"missing_moves", [](Node &t, ProSelection &) { remove(t, {803}); },
                  PRO_TK_E_NOT_FOUND, 803},
        BadCreate{"missing_feature_type", [](Node &t, ProSelection &) { remove(t, {387}); },
                  PRO_TK_E_NOT_FOUND, 387},
        BadCreate{"move_value_of_wrong_type",
                  [](Node &t, ProSelection &) {
                      // The same number the move already had, 30, but as an integer: nothing
                      // except the value type is wrong, and it must not be converted silently.
                      at(t, {803, 805, 807}).value = int_value(30);
                  },
                  PRO_TK_INVALID_TYPE, 807},
        BadCreate{"move_value_nan",
                  [](Node &t, ProSelection &) {
                      at(t, {803, 805, 807}).value = double_value(nan_value);
                  },
                  PRO_TK_BAD_INPUTS, 807},
        BadCreate{"move_value_infinite",
                  [](Node &t, ProSelection &) {
                      // Reached by index because at() would stop at the first move; this is the
                      // translation along y. The refusal therefore has to look beyond the first
                      // entry of the list.
                      t.kids[3].kids[4].kids[1].value = double_value(-INFINITY);
                  },
                  PRO_TK_BAD_INPUTS, 807},
        BadCreate{"position_overflows",
                  [](Node &t, ProSelection &) {
                      // Each value is finite on its own, but 1e308 + 1e308 = 2e308 exceeds the
                      // largest double, about 1.8e308. The host can notice this only after
                      // combining the moves, so the error names the list (803) and not a single
                      // value (807).
                      t.kids[3].kids[3].kids[1].value = double_value(1e308);   // along x,
                      t.kids[3].kids.push_back(t.kids[3].kids[3]);             // twice
                  },
                  PRO_TK_INVALID_MATRIX, 803},
        BadCreate{"unknown_move_kind",
                  [](Node &t, ProSelection &) {
                      at(t, {803, 805, 806}).value = int_value(6);
                  },
                  PRO_TK_BAD_INPUTS, 806},
        BadCreate{"move_without_value",
                  [](Node &t, ProSelection &) {
                      // The kind stays, so the move is half there and must be refused, not treated
                      // as a move by zero.
                      remove(t, {803, 805, 807});
                  },
                  PRO_TK_E_NOT_FOUND, 807},
        BadCreate{
            "not_a_csys_feature",
            [](Node &t, ProSelection &) { at(t, {387}).value = int_value(PRO_FEAT_COMPONENT); },
            PRO_TK_BAD_INPUTS, 387},
        BadCreate{"not_an_offset",
                  [](Node &t, ProSelection &) { at(t, {789}).value = int_value(3); },
                  PRO_TK_BAD_INPUTS, 789},
        BadCreate{"stray_element",
                  [](Node &t, ProSelection &) {
                      // An element the component trees use; at the root of a csys tree it must be
                      // refused and not ignored.
                      t.kids.push_back({PRO_E_COMP_INIT_POS, none(), {}});
                  },
                  PRO_TK_BAD_INPUTS, PRO_E_COMP_INIT_POS},
        BadCreate{"element_twice", [](Node &t, ProSelection &) { t.kids.push_back(t.kids[1]); },
                  PRO_TK_BAD_INPUTS, 789},
        BadCreate{"base_of_another_model",
                  [](Node &t, ProSelection &) {
                      // A live csys selection, but in BRACKET while the csys is to be created in
                      // LAYOUT.
                      at(t, {790, 801}).value =
                          selection_value(select_for_case(nullptr, csys_item("BRACKET", 1)));
                  },
                  PRO_TK_BAD_INPUTS, 801},
        BadCreate{"base_freed_before",
                  [](Node &t, ProSelection &) {
                      // Plain select and not select_for_case, since the selection is freed right
                      // here. The node took its copy of the handle first, so the tree refers to a
                      // selection that no longer exists, and the host has to notice that when the
                      // feature is created.
                      ProSelection s = select(nullptr, csys_item("LAYOUT", 1));
                      at(t, {790, 801}).value = selection_value(s);
                      ProSelectionFree(&s);
                  },
                  PRO_TK_BAD_INPUTS, 801},
        BadCreate{"base_not_a_csys_item",
                  [](Node &t, ProSelection &) {
                      // The feature that makes CS0 and not the csys geometry it yields: right
                      // model, right feature, wrong kind of item.
                      at(t, {790, 801}).value =
                          selection_value(select_for_case(nullptr, feature("LAYOUT", 1)));
                  },
                  PRO_TK_BAD_INPUTS, 801},
        BadCreate{"target_freed_before",
                  [](Node &, ProSelection &target) {
                      // The handle is copied to target before it is freed through other, so target
                      // goes on holding a dead handle. It must not be registered for the case, or
                      // it would be freed twice.
                      ProSelection other = select(nullptr, model_item("LAYOUT"));
                      target = other;
                      ProSelectionFree(&other);
                  },
                  PRO_TK_BAD_INPUTS, 0},
        BadCreate{"target_is_a_csys_not_a_model",
                  [](Node &, ProSelection &target) {
                      // The selection is alive and lies in the right model, but it picks an item
                      // inside the model where the model itself is expected.
                      target = select_for_case(nullptr, csys_item("LAYOUT", 1));
                  },
                  PRO_TK_BAD_INPUTS, 0}),
    [](const testing::TestParamInfo<BadCreate> &info) { return std::string(info.param.name); });

// ---- redefining a component -------------------------------------------------------------------

Node constraint_tree(ProMdl model, ProSelection component_side, ProSelection assembly_side)
{
    // The constraint decides the position here, so the initial position is sent as a transform
    // without a matrix. In the cases below the children are addressed as 387 for the feature type,
    // 612 for the model, 605 for the constraint list and 611 for the position.
    return {PRO_E_FEATURE_TREE,
            none(),
            {{PRO_E_FEATURE_TYPE, int_value(PRO_FEAT_COMPONENT), {}},
             {PRO_E_COMP_MODEL, pointer_value(model), {}},
             {PRO_E_COMP_CONSTRAINTS,
              none(),
              {{PRO_E_COMP_CONSTRAINT,
                none(),
                {{PRO_E_COMP_CONSTR_TYPE, int_value(PRO_CONSTRAINT_CSYS), {}},
                 {PRO_E_COMP_CONSTR_COMP_REF, selection_value(component_side), {}},
                 {PRO_E_COMP_CONSTR_ASM_REF, selection_value(assembly_side), {}}}}}},
             {PRO_E_COMP_INIT_POS, transform_value(nullptr), {}}}};
}

struct Redefined {
    ProError status;
    ProErrorlist errors;
    std::string transcript;
};

// The component is taken by value so that its address can be passed on. As in create(), only the
// host call is captured, and the tree is freed whatever the outcome.
Redefined redefine(ProFeature component, const Node &tree,
                   std::vector<ProFeatureCreateOptions> options, ProAsmcomppath *path = nullptr)
{
    Redefined r{};
    ProElement t = build(tree);
    r.transcript = transcript_of([&] {
        r.status = ProFeatureRedefine(path, &component, t, options.data(),
                                      static_cast<int>(options.size()), &r.errors);
    });
    EXPECT_EQ(ProElementFree(&t), PRO_TK_NO_ERROR);
    return r;
}

// With this option, parts absent from the tree are taken over from the component as it is. Without
// it a missing model is refused and a missing constraint list leaves the component packaged.
const std::vector<ProFeatureCreateOptions> keep_missing = {PRO_FEAT_CR_KEEP_MISSING};

// The component template's shape: BRACKET #3's CS0 onto LAYOUT's CS1, as the add-in asks.
TEST_F(FeatureTrees, RedefineFromTheConstraintTree)
{
    ProSelection own = select(nullptr, csys_item("BRACKET", 1));
    // Component #2 of TOP is LAYOUT, and its csys item 2 is CS1, the offset one.
    ProAsmcomppath to_layout = comp_path("TOP", {2});
    ProSelection target = select(&to_layout, csys_item("LAYOUT", 2));
    // Component #6 is constrained to the CS0 of #3, so it has to move although the tree never
    // mentions it. Both positions are read before the call for comparison.
    Transform before = position_of("TOP", 3), follower_before = position_of("TOP", 6);
    Redefined r =
        redefine(feature("TOP", 3), constraint_tree(mdl("BRACKET"), own, target), keep_missing);
    ASSERT_EQ(r.status, PRO_TK_NO_ERROR);
    EXPECT_EQ(r.errors.count, 0);
    // LAYOUT's CS1 in TOP: turned 90 degrees about z, at (1 + 50, 2, 3) + (0, 0, 100); BRACKET's
    // CS0 lies 4 above its origin
    Transform expected = frame({51, 2, 99}, {0, 1, 0}, {-1, 0, 0});
    expect_near(position_of("TOP", 3), expected);
    // From (120.5, -40, 15) to (51, 2, 99) is about 116.83. The turn is zero because the
    // component's old axes, x along (0, 1, 0) and y along (-1, 0, 0), are already those of the
    // target.
    double moved = origin_distance(before, expected);
    EXPECT_EQ(r.transcript, "host: redefined component TOP #3 (BRACKET): moved " +
                                format_number(moved) + ", turned 0.000000 degrees\n");
    // what was placed through it follows it
    Transform follower = position_of("TOP", 6);
    expect_near(follower, expected);   // same csys on both sides: coincident
    EXPECT_NE(follower, follower_before);

    // the tree of the redefined component holds its constraint, and feeding it back moves nothing
    ProElement tree = nullptr;
    ProFeature f = feature("TOP", 3);
    ASSERT_EQ(ProFeatureElemtreeCreate(&f, &tree), PRO_TK_NO_ERROR);
    ProErrorlist errors{};
    std::string out = transcript_of([&] {
        // No options this time, so nothing can be filled in from the component: the tree read from
        // the host has to contain both the model and the constraint by itself.
        EXPECT_EQ(ProFeatureRedefine(nullptr, &f, tree, nullptr, 0, &errors), PRO_TK_NO_ERROR);
    });
    EXPECT_EQ(
        out,
        "host: redefined component TOP #3 (BRACKET): moved 0.000000, turned 0.000000 degrees\n");
    EXPECT_EQ(ProElementFree(&tree), PRO_TK_NO_ERROR);
    ProSelectionFree(&own);
    ProSelectionFree(&target);
}

// A redefinition resolves only what follows from the component, so what it leaves must be
// what a whole load of the same models gives: followers through a sub-assembly's component and
// along a chain of constraints move, the rest stays.
TEST_F(FeatureTrees, RedefinitionLeavesWhatAWholeLoadGives)
{
    // Component #2 of TOP hangs on the BOLT inside SUB through the path #1, #1, and #3 hangs on
    // #2, while #4 hangs on nothing. At the start the inner CS0 is at (0, 10, 2) in SUB, which the
    // quarter turn of #1 brings to (90, 0, 2) in TOP, so #2 and #3 both begin with their origin at
    // (90, 0, 0).
    load(R"({"current": "TOP", "models": [
      {"name": "BOLT", "type": "part", "features": [
         {"type": "csys", "name": "CS0", "position": {"origin": [0, 0, 2], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "SUB", "type": "assembly", "features": [
         {"type": "component", "model": "BOLT", "position": {"origin": [0, 10, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "TOP", "type": "assembly", "features": [
         {"type": "component", "model": "SUB", "position": {"origin": [100, 0, 0], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0]}},
         {"type": "component", "model": "BOLT", "constraints": [{"type": "csys", "component_csys": "CS0",
            "assembly_csys": {"path": ["#1", "#1"], "csys": "CS0"}}]},
         {"type": "component", "model": "BOLT", "constraints": [{"type": "csys", "component_csys": "CS0",
            "assembly_csys": {"path": ["#2"], "csys": "CS0"}}]},
         {"type": "component", "model": "BOLT", "position": {"origin": [5, 5, 5], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]}]})");
    // Collects the resolved position of each feature, model by model in stored order. Comparing
    // two such lists by index relies on a save and load keeping that order.
    auto positions = [] {
        std::vector<Transform> all;
        for (const Model &m : session().models.models)
            for (const Feature &f : m.features)
                all.push_back(f.resolved());
        return all;
    };
    // The current positions are read before the load replaces the models. The lambda leaves the
    // reloaded models in place, so the next move starts from them. A failing ASSERT in it ends the
    // lambda and not the test.
    auto same_as_a_whole_load = [&] {
        std::vector<Transform> now = positions();
        std::string text = scene_text();
        load(text);
        std::vector<Transform> whole = positions();
        ASSERT_EQ(now.size(), whole.size());
        for (std::size_t i = 0; i < now.size(); ++i)
            expect_near(now[i], whole[i]);
    };
    // The first three rows are the axes and the last row is the origin, the layout used for the
    // matrices throughout.
    double m[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {7, -3, 20, 1}};   // 90 about y
    struct Move {
        const char *owner;
        int id;
        const char *model;   // what the component places
        // Whether component #3 of TOP, the end of the constraint chain, is expected to change its
        // position.
        bool moves_followers;
    };
    // The order matters. Redefining TOP #2 without constraints turns it into a packaged component,
    // which cuts the chain to #1; the moves of SUB #1 and TOP #1 must come before that, or #3
    // would no longer follow them. After it, #3 still follows #2.
    for (Move move : {Move{"SUB", 1, "BOLT", true}, Move{"TOP", 1, "SUB", true},
                      Move{"TOP", 2, "BOLT", true}, Move{"TOP", 4, "BOLT", false}}) {
        SCOPED_TRACE(std::string(move.owner) + " #" + std::to_string(move.id));
        // Read anew in each round, since the earlier moves have already changed the positions.
        Transform follower = position_of("TOP", 3), bystander = position_of("TOP", 4);
        Node tree{PRO_E_FEATURE_TREE,
                  none(),
                  {{PRO_E_FEATURE_TYPE, int_value(PRO_FEAT_COMPONENT), {}},
                   {PRO_E_COMP_MODEL, pointer_value(mdl(move.model)), {}},
                   {PRO_E_COMP_INIT_POS, transform_value(m), {}}}};
        ASSERT_EQ(redefine(feature(move.owner, move.id), tree, {}).status, PRO_TK_NO_ERROR);
        EXPECT_EQ(position_of("TOP", 3) != follower, move.moves_followers);
        // Component #4 is the free one, so it may move only when it is itself redefined.
        if (move.id != 4) {
            EXPECT_EQ(position_of("TOP", 4), bystander);
        }
        same_as_a_whole_load();
        // The matrix is shared by the rounds. Without a new origin, a later component could be
        // sent to a place already reached, and a follower that failed to move might go unnoticed.
        m[3][0] += 11;   // the next one goes somewhere else
    }
}

// A follower whose new position is not finite refuses the redefinition, and every position
// reached before it, the component's own and a follower's, is put back.
TEST_F(FeatureTrees, RedefinitionWhoseFollowerOverflowsChangesNothing)
{
    load(R"({"current": "TOP", "models": [
      {"name": "BOLT", "type": "part", "features": [
         {"type": "csys", "name": "CS0", "position": {"origin": [6e307, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
         {"type": "csys", "name": "CS1"}]},
      {"name": "TOP", "type": "assembly", "features": [
         {"type": "component", "model": "BOLT"},
         {"type": "component", "model": "BOLT", "constraints": [{"type": "csys", "component_csys": "CS1",
            "assembly_csys": {"path": ["#1"], "csys": "CS1"}}]},
         {"type": "component", "model": "BOLT", "constraints": [{"type": "csys", "component_csys": "CS1",
            "assembly_csys": {"path": ["#2"], "csys": "CS0"}}]}]}]})");
    std::string before = scene_text();
    // #2 sits on #1, #3 6e307 beyond #2 (its CS0 at 1.2e308, still a double): moving #1 by
    // 1.5e308 takes #2 along, and #3 past what a double holds
    Transform leader = position_of("TOP", 1), follower = position_of("TOP", 2);
    // The matrix is finite, so the tree cannot be refused for its own content. Component #2 still
    // lands at 1.5e308, but #3 would need 1.5e308 + 6e307 = 2.1e308, above the limit of about
    // 1.8e308.
    double far[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1.5e308, 0, 0, 1}};
    Node tree{PRO_E_FEATURE_TREE,
              none(),
              {{PRO_E_FEATURE_TYPE, int_value(PRO_FEAT_COMPONENT), {}},
               {PRO_E_COMP_MODEL, pointer_value(mdl("BOLT")), {}},
               {PRO_E_COMP_INIT_POS, transform_value(far), {}}}};
    Redefined r = redefine(feature("TOP", 1), tree, {});
    EXPECT_NE(r.status, PRO_TK_NO_ERROR);
    // Components #1 and #2 had valid new positions by the time #3 failed, so they have to be
    // restored and not merely left alone.
    EXPECT_EQ(position_of("TOP", 1), leader);
    EXPECT_EQ(position_of("TOP", 2), follower);
    EXPECT_TRUE(is_finite(position_of("TOP", 3)));
    EXPECT_EQ(scene_text(), before);
}

// A move whose own position is finite but whose composition through the assemblies above is
// not: SUB lies at 1e308 in TOP, DEEP holds a BOLT at 1e308. Each change is tried at a
// distance that composes past what a double holds, refused with nothing changed, then at one
// that stays within it, taken.
TEST_F(FeatureTrees, ChangesWhoseComposedPositionOverflowsChangeNothing)
{
    // In each of the three changes 1e308 is added to another 1e308 one level up or down, giving
    // 2e308, which overflows. With 1e307 the sum is 1.1e308, which a double still holds.
    load(R"({"current": "TOP", "models": [
      {"name": "BOLT", "type": "part", "features": [{"type": "csys", "name": "CS0"}]},
      {"name": "SUB", "type": "assembly", "features": [
         {"type": "component", "model": "BOLT"}, {"type": "csys", "name": "CS0"}]},
      {"name": "DEEP", "type": "assembly", "features": [
         {"type": "component", "model": "BOLT", "position": {"origin": [1e308, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "TOP", "type": "assembly", "features": [
         {"type": "component", "model": "SUB", "position": {"origin": [1e308, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
         {"type": "component", "model": "DEEP"}]}]})");
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Writes the distance into the shared matrix and returns a Node that points to it. A second
    // call would change the first Node too, so each Node has to be used up before the next one is
    // made, as the lambdas below do.
    auto packaged_at = [&m](const char *model, double x) {
        m[3][0] = x;
        return Node{PRO_E_FEATURE_TREE,
                    none(),
                    {{PRO_E_FEATURE_TYPE, int_value(PRO_FEAT_COMPONENT), {}},
                     {PRO_E_COMP_MODEL, pointer_value(mdl(model)), {}},
                     {PRO_E_COMP_INIT_POS, transform_value(m), {}}}};
    };
    struct Change {
        const char *what;
        // Carries out the change at distance x and returns the host's status, so that the loop can
        // treat redefinitions and creations alike.
        std::function<ProError(double x)> make;
    };
    const Change changes[] = {
        {"a sub-assembly moved carries what it holds along",
         [&](double x) { return redefine(feature("TOP", 2), packaged_at("DEEP", x), {}).status; }},
        {"a component moved inside a sub-assembly held far away",
         [&](double x) { return redefine(feature("SUB", 1), packaged_at("BOLT", x), {}).status; }},
        {"a csys made inside a sub-assembly held far away", [&](double x) {
             // Selected anew for each attempt and freed before returning, because the loop reloads
             // the models between changes and the fixture counts what is left alive.
             ProSelection base = select(nullptr, csys_item("SUB", 2));
             ProSelection target = select(nullptr, model_item("SUB"));
             Created c = create(offset_tree(base, 0, 0, 0, x, 0, 0), target);
             if (c.status != PRO_TK_NO_ERROR) {
                 // The moves alone are finite; it is their composition with the position of SUB
                 // that fails. The error still names the move list, the part of the tree the
                 // caller can alter.
                 EXPECT_EQ(c.errors.errors[0].element, PRO_E_CSYS_MOVES);
                 EXPECT_EQ(c.transcript, "host: creation of a csys in SUB refused: the position "
                                         "composed through the assemblies holding SUB is not "
                                         "finite\n");
             }
             ProSelectionFree(&base);
             ProSelectionFree(&target);
             return c.status;
         }}};
    // The changes build on each other: what one change was allowed to do is still in the models
    // when the next one is tried.
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        std::string before = scene_text();
        EXPECT_NE(change.make(1e308), PRO_TK_NO_ERROR);
        EXPECT_EQ(scene_text(), before);
        EXPECT_EQ(change.make(1e307), PRO_TK_NO_ERROR);
        std::string taken = scene_text();
        EXPECT_NE(taken, before);
        // A position accepted near the limit must survive being written out and resolved again by
        // a full load, and give the same text once more.
        load(taken);   // what was taken loads back
        EXPECT_EQ(scene_text(), taken);
    }
}

// Without constraints the component is packaged at the tree's position; the host line says
// how far it went.
TEST_F(FeatureTrees, RedefinePackagedAtANewPosition)
{
    // From (120.5, -40, 15) the step is (3, 0, -4), of length 5. None of the three axes keeps any
    // part along its old direction, so the trace of the relative rotation is 0 and its cosine (0 -
    // 1) / 2 = -0.5, which makes 120 degrees.
    double m[4][4] = {
        {1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {123.5, -40, 11, 1}};   // 90 about x
    Node tree{PRO_E_FEATURE_TREE,
              none(),
              {{PRO_E_FEATURE_TYPE, int_value(PRO_FEAT_COMPONENT), {}},
               {PRO_E_COMP_MODEL, pointer_value(mdl("BRACKET")), {}},
               {PRO_E_COMP_INIT_POS, transform_value(m), {}}}};
    Redefined r = redefine(feature("TOP", 3), tree, {});
    ASSERT_EQ(r.status, PRO_TK_NO_ERROR);
    EXPECT_EQ(
        r.transcript,
        "host: redefined component TOP #3 (BRACKET): moved 5.000000, turned 120.000000 degrees\n");
    expect_near(position_of("TOP", 3), frame({123.5, -40, 11}, {1, 0, 0}, {0, 0, 1}));

    // a constrained component loses its constraints the same way, unless they are kept
    Node keep{
        PRO_E_FEATURE_TREE, none(), {{PRO_E_FEATURE_TYPE, int_value(PRO_FEAT_COMPONENT), {}}}};
    // Read after #3 was moved, because #6 has followed it and this is the place it must keep.
    Transform placed = position_of("TOP", 6);
    ASSERT_EQ(redefine(feature("TOP", 6), keep, keep_missing).status, PRO_TK_NO_ERROR);
    EXPECT_EQ(find_feature(*find_model("TOP"), 6)->constraints().size(), 1u);
    Node drop = tree;
    // Takes off the last child, the initial position. Type and model remain, so the tree is
    // accepted without options, and the absent constraint list then means no constraints.
    drop.kids.pop_back();   // no position given: it stays where it is, now packaged
    ASSERT_EQ(redefine(feature("TOP", 6), drop, {}).status, PRO_TK_NO_ERROR);
    EXPECT_TRUE(find_feature(*find_model("TOP"), 6)->constraints().empty());
    EXPECT_EQ(position_of("TOP", 6), placed);
}

struct BadRedefine {
    const char *name;
    std::function<void(Node &)> spoil;
    ProError status;
    ProElemId element;
    // Component #3, the packaged BRACKET, unless a case says otherwise; 1 is ASM_CS, a csys and
    // thus no component.
    int feature_id = 3;
    // The default lets a case leave out parts that may be kept. The case about a missing model
    // passes an empty list, because with keep_missing the model would be taken from the component.
    std::vector<ProFeatureCreateOptions> options = keep_missing;
};

class RefusedRedefinition : public FeatureTrees, public testing::WithParamInterface<BadRedefine> {};

TEST_P(RefusedRedefinition, ChangesNothing)
{
    ProSelection own = select(nullptr, csys_item("BRACKET", 1));
    ProAsmcomppath to_layout = comp_path("TOP", {2});
    ProSelection target = select(&to_layout, csys_item("LAYOUT", 2));
    // The same tree that RedefineFromTheConstraintTree gets accepted, so a refusal comes from what
    // the case changed in the tree, the feature id or the options.
    Node tree = constraint_tree(mdl("BRACKET"), own, target);
    GetParam().spoil(tree);
    std::string before = scene_text();
    Redefined r = redefine(feature("TOP", GetParam().feature_id), tree, GetParam().options);
    EXPECT_EQ(r.status, GetParam().status);
    ASSERT_GE(r.errors.count, 1);
    EXPECT_EQ(r.errors.errors[0].element, GetParam().element);
    EXPECT_EQ(scene_text(), before);
    ProSelectionFree(&own);
    ProSelectionFree(&target);
    // Comes after redefine(), which builds and frees the tree holding these selections.
    free_case_selections();
}

// Takes path and item separately so that a case can make them disagree, such as a path ending at
// LAYOUT with a csys of BOLT. The selection is registered for the case and needs no freeing there.
void set_asm_ref(Node &t, const std::string &owner, std::vector<int> ids, ProModelitem item)
{
    ProAsmcomppath p = comp_path(owner, ids);
    at(t, {605, 606, 609}).value = selection_value(select_for_case(&p, item));
}

// The x axis (1, 0.1, 0) is not of unit length and not perpendicular to y, their product being
// 0.1, so the rows are no rotation. At namespace scope because the nodes keep a pointer to the
// matrix.
double skewed[4][4] = {{1, 0.1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
// The axes are in order and the origin alone is bad, so a check of the rotation by itself would
// let this matrix through.
double not_finite[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {NAN, 0, 0, 1}};

// Circular references give BAD_CONTEXT in two places: a path that runs through the component
// itself is seen in the reference, 609, while a loop by way of #6, which is placed through #3,
// shows only when dependencies are followed and is reported for the list, 605. The element is 0
// when the feature or an option is refused and not a part of the tree.
INSTANTIATE_TEST_SUITE_P(
    Features, RefusedRedefinition,
    testing::Values(
        BadRedefine{"another_model",
                    [](Node &t) { at(t, {612}).value = pointer_value(mdl("LAYOUT")); },
                    PRO_TK_BAD_INPUTS, 612},
        BadRedefine{"model_not_a_handle", [](Node &t) { at(t, {612}).value = pointer_value(&t); },
                    PRO_TK_BAD_INPUTS, 612},
        BadRedefine{"model_missing_without_keep",
                    [](Node &t) { remove(t, {612}); },
                    PRO_TK_E_NOT_FOUND,
                    612,
                    3,
                    {}},
        BadRedefine{"feature_type_missing", [](Node &t) { remove(t, {387}); }, PRO_TK_E_NOT_FOUND,
                    387},
        BadRedefine{"model_of_wrong_type", [](Node &t) { at(t, {612}).value = int_value(1); },
                    PRO_TK_INVALID_TYPE, 612},
        BadRedefine{"not_a_csys_constraint",
                    [](Node &t) {
                        at(t, {605, 606, 607}).value = int_value(5);
                    },
                    PRO_TK_BAD_INPUTS, 607},
        BadRedefine{"constraint_without_kind",
                    [](Node &t) {
                        remove(t, {605, 606, 607});
                    },
                    PRO_TK_E_NOT_FOUND, 607},
        BadRedefine{"component_side_of_another_model",
                    [](Node &t) {
                        // The component side has to lie in the model being placed, BRACKET; this
                        // csys exists but belongs to LAYOUT.
                        at(t, {605, 606, 608}).value =
                            selection_value(select_for_case(nullptr, csys_item("LAYOUT", 1)));
                    },
                    PRO_TK_BAD_INPUTS, 608},
        BadRedefine{"component_side_freed",
                    [](Node &t) {
                        // Freed on the spot after the node has copied the handle, so the tree
                        // carries a dead selection; registering it for the case would free it
                        // twice.
                        ProSelection s = select(nullptr, csys_item("BRACKET", 1));
                        at(t, {605, 606, 608}).value = selection_value(s);
                        ProSelectionFree(&s);
                    },
                    PRO_TK_BAD_INPUTS, 608},
        BadRedefine{"assembly_side_through_the_component_itself",
                    [](Node &t) { set_asm_ref(t, "TOP", {3}, csys_item("BRACKET", 1)); },
                    PRO_TK_BAD_CONTEXT, 609},
        BadRedefine{"assembly_side_placed_through_the_component",   // #6 hangs on #3
                    [](Node &t) { set_asm_ref(t, "TOP", {6}, csys_item("BRACKET", 1)); },
                    PRO_TK_BAD_CONTEXT, 605},
        BadRedefine{"assembly_side_through_a_suppressed_component",
                    [](Node &t) { set_asm_ref(t, "TOP", {4}, csys_item("BRACKET", 1)); },
                    PRO_TK_BAD_INPUTS, 609},
        BadRedefine{"assembly_side_from_another_assembly",
                    [](Node &t) { set_asm_ref(t, "SUB", {1}, csys_item("BOLT", 1)); },
                    PRO_TK_BAD_INPUTS, 609},
        BadRedefine{"assembly_side_item_not_at_the_path_end",
                    [](Node &t) { set_asm_ref(t, "TOP", {2}, csys_item("BOLT", 1)); },
                    PRO_TK_BAD_INPUTS, 609},
        BadRedefine{
            "assembly_side_without_path_in_a_part",   // a csys of LAYOUT, but not reached from TOP
            [](Node &t) {
                at(t, {605, 606, 609}).value =
                    selection_value(select_for_case(nullptr, csys_item("LAYOUT", 2)));
            },
            PRO_TK_BAD_INPUTS, 609},
        BadRedefine{"skewed_position",
                    [](Node &t) {
                        // Without the constraint list the position alone places the component. The
                        // default keep_missing does not get in the way, because #3 is packaged in
                        // the scene and has no constraints to take over.
                        remove(t, {605});
                        at(t, {611}).value = transform_value(skewed);
                    },
                    PRO_TK_INVALID_MATRIX, 611},
        BadRedefine{"position_not_finite",
                    [](Node &t) {
                        remove(t, {605});
                        at(t, {611}).value = transform_value(not_finite);
                    },
                    PRO_TK_INVALID_MATRIX, 611},
        BadRedefine{"stray_element",
                    [](Node &t) {
                        // An element of the csys trees, refused here just as a component element
                        // is refused in a csys tree.
                        t.kids.push_back({PRO_E_CSYS_METHOD, int_value(4), {}});
                    },
                    PRO_TK_BAD_INPUTS, PRO_E_CSYS_METHOD},
        BadRedefine{"not_a_component", [](Node &) {}, PRO_TK_BAD_INPUTS, 0, 1},
        BadRedefine{"unknown_option", [](Node &) {}, PRO_TK_BAD_INPUTS, 0, 3, {1}}),
    [](const testing::TestParamInfo<BadRedefine> &info) { return std::string(info.param.name); });

// ---- trees of existing features -----------------------------------------------------------------

struct TreeReader {
    // Belongs to the test that filled it; the reader never frees it.
    ProElement tree;
    // Looks an element up by its ids from the root and returns its value. When the element is
    // absent or has no value the type stays -1, so a test can tell that apart from a real value.
    // The expected status lets the same call assert that an element is missing.
    ProValueData at(std::vector<int> ids, ProError expected = PRO_TK_NO_ERROR)
    {
        std::vector<ProElempathItem> items;
        for (int id : ids)
            items.push_back({PRO_ELEM_PATH_ITEM_TYPE_ID, id});
        ProElempath path = nullptr;
        ProElement e = nullptr;
        ProValue v = nullptr;
        ProValueData d{};
        d.type = -1;
        ProElempathAlloc(&path);
        ProElempathDataSet(path, items.data(), static_cast<int>(items.size()));
        EXPECT_EQ(ProElemtreeElementGet(tree, path, &e), expected);
        ProElempathFree(&path);
        // The element stays null when the lookup fails, so it is tested before its value is asked
        // for.
        if (e && ProElementValueGet(e, &v) == PRO_TK_NO_ERROR)
            ProValueDataGet(v, &d);
        return d;
    }
};

TEST_F(FeatureTrees, TreeOfAPackagedComponent)
{
    ProFeature f = feature("TOP", 3);
    TreeReader r{};
    ASSERT_EQ(ProFeatureElemtreeCreate(&f, &r.tree), PRO_TK_NO_ERROR);
    EXPECT_EQ(r.at({387}).v.i, PRO_FEAT_COMPONENT);
    EXPECT_EQ(r.at({612}).v.p, static_cast<void *>(mdl("BRACKET")));
    ProValueData pos = r.at({611});
    ASSERT_EQ(pos.type, PRO_VALUE_TYPE_TRANSFORM);
    ASSERT_NE(pos.v.t, nullptr);
    // Rows are x axis, y axis, z axis and origin, as the scene gives them for #3, with z the cross
    // product of the other two. They are compared exactly, since nothing has been computed into
    // them that could round.
    double expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {120.5, -40, 15, 1}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pos.v.t[i][k], expected[i][k]) << i << "," << k;
    r.at({605}, PRO_TK_E_NOT_FOUND);   // packaged: no constraint list
    int alive = 0;
    transcript_of([&] { alive = report_alive_objects(); });
    // The whole tree counts as one object, however many elements it has, and it stays alive until
    // the caller frees its root.
    EXPECT_EQ(alive, objects_before + 1);   // the tree is the caller's
    EXPECT_EQ(ProElementFree(&r.tree), PRO_TK_NO_ERROR);
}

TEST_F(FeatureTrees, TreeOfAConstrainedComponentOwnsItsSelections)
{
    ProFeature f = feature("TOP", 6);
    TreeReader r{};
    ASSERT_EQ(ProFeatureElemtreeCreate(&f, &r.tree), PRO_TK_NO_ERROR);
    EXPECT_EQ(r.at({605, 606, 607}).v.i, PRO_CONSTRAINT_CSYS);
    // Both handles are copied out of the tree and remain owned by it, so they may be used only as
    // long as the tree lives.
    ProSelection own = r.at({605, 606, 608}).v.r, other = r.at({605, 606, 609}).v.r;
    ProModelitem item{};
    ProAsmcomppath path{};
    ASSERT_EQ(ProSelectionModelitemGet(own, &item), PRO_TK_NO_ERROR);
    EXPECT_EQ(item.id, csys_item("BRACKET", 1).id);
    EXPECT_EQ(item.owner, mdl("BRACKET"));
    ASSERT_EQ(ProSelectionAsmcomppathGet(other, &path), PRO_TK_NO_ERROR);
    EXPECT_EQ(path.owner, mdl("TOP"));
    ASSERT_EQ(path.count, 1);
    // The assembly side leads from TOP through component #3, matching the path written in the
    // scene for #6.
    EXPECT_EQ(path.ids[0], 3);
    ASSERT_EQ(ProSelectionModelitemGet(other, &item), PRO_TK_NO_ERROR);
    EXPECT_EQ(item.id, csys_item("BRACKET", 1).id);
    ProValueData pos = r.at({611});
    ASSERT_NE(pos.v.t, nullptr);
    EXPECT_EQ(pos.v.t[3][0], position_of("TOP", 6).origin()[0]);
    // The refusal leaves the selection in the tree; had it been freed here, the tree would free it
    // again below.
    EXPECT_EQ(ProSelectionFree(&own), PRO_TK_BAD_INPUTS);   // the tree's, not the add-in's
    EXPECT_EQ(ProElementFree(&r.tree), PRO_TK_NO_ERROR);
    // Uses the handle on purpose after the tree is gone: the host must recognise that it is dead
    // and answer with an error.
    EXPECT_EQ(ProSelectionModelitemGet(other, &item), PRO_TK_BAD_INPUTS);   // went with the tree
}

TEST_F(FeatureTrees, TreeRequestsAreChecked)
{
    ProElement tree = nullptr;
    // Two requests that look plausible: a feature id that TOP does not have, and the geometry item
    // of ASM_CS, which exists but is of type PRO_CSYS and not a feature.
    ProFeature missing = feature("TOP", 42), geometry{PRO_CSYS, csys_item("TOP", 1).id, mdl("TOP")};
    EXPECT_EQ(ProFeatureElemtreeCreate(&missing, &tree), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProFeatureElemtreeCreate(&geometry, &tree), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProFeatureElemtreeCreate(nullptr, &tree), PRO_TK_BAD_INPUTS);
    // None of the refused calls may write to the output, so there is nothing to free here.
    EXPECT_EQ(tree, nullptr);
}

}   // namespace
