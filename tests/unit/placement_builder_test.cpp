// The two element-tree templates as the builder turns them into host trees, a build that
// stops early, and the rounded values the coordinate-system creation writes into its template.
#include <gtest/gtest.h>

#include <vector>

#include "placement.h"
#include "shell.h"
#include "session.h"

namespace {

// The element that the ids lead to from tree, or null.
ProElement element_at(ProElement tree, std::vector<int> ids)
{
    std::vector<ProElempathItem> items;
    for (int id : ids)
        items.push_back({PRO_ELEM_PATH_ITEM_TYPE_ID, id});
    ProElempath path = nullptr;
    ProElement element = nullptr;
    EXPECT_EQ(ProElempathAlloc(&path), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElempathDataSet(path, items.data(), (int)items.size()), PRO_TK_NO_ERROR);
    if (ProElemtreeElementGet(tree, path, &element) != PRO_TK_NO_ERROR)
        element = nullptr;
    ProElempathFree(&path);
    return element;
}

// The element's value data; type -1 when it has none.
ProValueData value_of_element(ProElement element)
{
    ProValue value = nullptr;
    ProValueData data = {};
    data.type = -1;
    if (element && ProElementValueGet(element, &value) == PRO_TK_NO_ERROR) {
        EXPECT_EQ(ProValueDataGet(value, &data), PRO_TK_NO_ERROR);
    }
    return data;
}

const int known_ids[] = {
    PRO_E_COMP_CONSTRAINTS,     PRO_E_COMP_CONSTRAINT,     PRO_E_COMP_CONSTR_TYPE,
    PRO_E_COMP_CONSTR_COMP_REF, PRO_E_COMP_CONSTR_ASM_REF, PRO_E_COMP_INIT_POS,
    PRO_E_COMP_MODEL,           PRO_E_FEATURE_TREE,        PRO_E_FEATURE_TYPE,
    PRO_E_CSYS_METHOD,          PRO_E_CSYS_REFS,           PRO_E_CSYS_REF,
    PRO_E_CSYS_MOVES,           PRO_E_CSYS_MOVE,           PRO_E_CSYS_MOVE_KIND,
    PRO_E_CSYS_MOVE_VALUE};

// Takes the children of ids out one by one, in the order expected, then checks that no
// element of any known id is left under it: the children are exactly those, in that order.
void expect_children(ProElement tree, std::vector<int> ids, std::vector<int> children)
{
    for (int child : children) {
        std::vector<int> at = ids;
        at.push_back(child);
        ProElement element = element_at(tree, at);
        ASSERT_NE(element, nullptr) << "no child " << child;
        ASSERT_EQ(ProElementFree(&element), PRO_TK_NO_ERROR);
    }
    for (int other : known_ids) {
        std::vector<int> at = ids;
        at.push_back(other);
        EXPECT_EQ(element_at(tree, at), nullptr) << "unexpected child " << other;
    }
}

struct PlacementBuilder : testing::Test {
    int alive_before = 0;
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        alive_before = report_alive_objects();
    }
    void TearDown() override
    {
        EXPECT_EQ(report_alive_objects(), alive_before) << "host objects left alive";
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(PlacementBuilder, CsysTemplateBuildsTheOffsetTree)
{
    ProSelection base = nullptr;   // the value keeps the handle as given
    const double cells[6] = {-30, 90, 12.5, 120.25, -40, 1e-3};
    const int cell_rows[6] = {CSYS_RX_CELL, CSYS_RY_CELL, CSYS_RZ_CELL,
                              CSYS_X_CELL,  CSYS_Y_CELL,  CSYS_Z_CELL};
    std::vector<ElementSpec> rows(std::begin(csys_offset_template), std::end(csys_offset_template));
    ASSERT_EQ(rows.size(), 24u);
    rows[CSYS_BASE_CELL].value.v.r = base;
    for (int m = 0; m < 6; m++)
        rows[cell_rows[m]].value.v.d = cells[m];

    ProElement tree = nullptr;
    ASSERT_EQ(build_element_tree(rows.data(), int(rows.size()), &tree), PRO_TK_NO_ERROR);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(value_of_element(tree).type, -1);
    EXPECT_EQ(value_of_element(element_at(tree, {PRO_E_FEATURE_TYPE})).v.i, PRO_FEAT_CSYS);
    EXPECT_EQ(value_of_element(element_at(tree, {PRO_E_CSYS_METHOD})).v.i, PRO_CSYS_METHOD_OFFSET);
    EXPECT_EQ(value_of_element(element_at(tree, {PRO_E_CSYS_REFS})).type, -1);
    ProValueData ref = value_of_element(element_at(tree, {PRO_E_CSYS_REFS, PRO_E_CSYS_REF}));
    EXPECT_EQ(ref.type, PRO_VALUE_TYPE_SELECTION);
    EXPECT_EQ(ref.v.r, base);

    // The six moves in order: turns about x, y, z, then moves along x, y, z.
    const int kinds[6] = {PRO_CSYS_ROTATE_X, PRO_CSYS_ROTATE_Y, PRO_CSYS_ROTATE_Z,
                          PRO_CSYS_MOVE_X,   PRO_CSYS_MOVE_Y,   PRO_CSYS_MOVE_Z};
    for (int m = 0; m < 6; m++) {
        SCOPED_TRACE(m);
        ProElement move = element_at(tree, {PRO_E_CSYS_MOVES, PRO_E_CSYS_MOVE});
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(value_of_element(move).type, -1);
        ProValueData kind = value_of_element(element_at(move, {PRO_E_CSYS_MOVE_KIND}));
        EXPECT_EQ(kind.type, PRO_VALUE_TYPE_INT);
        EXPECT_EQ(kind.v.i, kinds[m]);
        ProValueData amount = value_of_element(element_at(move, {PRO_E_CSYS_MOVE_VALUE}));
        EXPECT_EQ(amount.type, PRO_VALUE_TYPE_DOUBLE);
        EXPECT_EQ(amount.v.d, cells[m]);
        expect_children(move, {}, {PRO_E_CSYS_MOVE_KIND, PRO_E_CSYS_MOVE_VALUE});
        ASSERT_EQ(ProElementFree(&move), PRO_TK_NO_ERROR);
    }
    expect_children(tree, {PRO_E_CSYS_MOVES}, {});
    expect_children(tree, {PRO_E_CSYS_REFS}, {PRO_E_CSYS_REF});
    expect_children(tree, {},
                    {PRO_E_FEATURE_TYPE, PRO_E_CSYS_METHOD, PRO_E_CSYS_REFS, PRO_E_CSYS_MOVES});
    EXPECT_EQ(ProElementFree(&tree), PRO_TK_NO_ERROR);
}

TEST_F(PlacementBuilder, ComponentTemplateBuildsTheConstraintTree)
{
    ProMdl model = nullptr;
    std::vector<ElementSpec> rows(std::begin(component_csys_template),
                                  std::end(component_csys_template));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[COMPONENT_REF_CELL].value.v.r, nullptr);
    EXPECT_EQ(rows[ASSEMBLY_REF_CELL].value.v.r, nullptr);
    rows[COMPONENT_MODEL_CELL].value.v.p = &model;   // any pointer: the value keeps it as given

    ProElement tree = nullptr;
    ASSERT_EQ(build_element_tree(rows.data(), int(rows.size()), &tree), PRO_TK_NO_ERROR);
    EXPECT_EQ(value_of_element(element_at(tree, {PRO_E_FEATURE_TYPE})).v.i, PRO_FEAT_COMPONENT);
    ProValueData pointer = value_of_element(element_at(tree, {PRO_E_COMP_MODEL}));
    EXPECT_EQ(pointer.type, PRO_VALUE_TYPE_POINTER);
    EXPECT_EQ(pointer.v.p, &model);
    ProValueData position = value_of_element(element_at(tree, {PRO_E_COMP_INIT_POS}));
    EXPECT_EQ(position.type, PRO_VALUE_TYPE_TRANSFORM);
    EXPECT_EQ(position.v.t, nullptr);
    const std::vector<int> constraint = {PRO_E_COMP_CONSTRAINTS, PRO_E_COMP_CONSTRAINT};
    std::vector<int> kind = constraint;
    kind.push_back(PRO_E_COMP_CONSTR_TYPE);
    EXPECT_EQ(value_of_element(element_at(tree, kind)).v.i, PRO_CONSTRAINT_CSYS);
    std::vector<int> refs[2] = {constraint, constraint};
    refs[0].push_back(PRO_E_COMP_CONSTR_COMP_REF);
    refs[1].push_back(PRO_E_COMP_CONSTR_ASM_REF);
    for (const auto &ref : refs)
        EXPECT_EQ(value_of_element(element_at(tree, ref)).type, PRO_VALUE_TYPE_SELECTION);

    expect_children(
        tree, constraint,
        {PRO_E_COMP_CONSTR_TYPE, PRO_E_COMP_CONSTR_COMP_REF, PRO_E_COMP_CONSTR_ASM_REF});
    expect_children(tree, {PRO_E_COMP_CONSTRAINTS}, {PRO_E_COMP_CONSTRAINT});
    expect_children(
        tree, {},
        {PRO_E_FEATURE_TYPE, PRO_E_COMP_MODEL, PRO_E_COMP_CONSTRAINTS, PRO_E_COMP_INIT_POS});
    EXPECT_EQ(ProElementFree(&tree), PRO_TK_NO_ERROR);
}

// A template whose third row carries a value the host refuses: the build ends with the host's
// status, leaves the caller's tree handle as it was and frees what it had made (TearDown).
TEST_F(PlacementBuilder, BuildStoppedOnTheThirdRowFreesWhatItMade)
{
    ElementSpec rows[4] = {
        {0, PRO_E_FEATURE_TREE, {-1, {.i = 0}}},
        {1, PRO_E_FEATURE_TYPE, {PRO_VALUE_TYPE_INT, {.i = PRO_FEAT_CSYS}}},
        {1, PRO_E_CSYS_METHOD, {99, {.i = 4}}},
        {1, PRO_E_CSYS_REFS, {-1, {.i = 0}}},
    };
    ProElement untouched = reinterpret_cast<ProElement>(0x5a5a0);
    ProElement tree = untouched;
    EXPECT_EQ(build_element_tree(rows, 4, &tree), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(tree, untouched);
}

struct RoundingCase {
    double step;
    PlacementValues in;   // x, y, z, rx, ry, rz
    PlacementValues out;
};

// The values of a new coordinate system are rounded by the chosen step; the templates'
// run-time cells stay as loaded (zero), since each build fills a copy.
TEST_F(PlacementBuilder, CreatedValuesAreRoundedByTheStep)
{
    const RoundingCase cases[] = {
        {10.0, {12.345, -2.5, 0.04, 0.06, -0.04, -89.96}, {12.3, -2.5, 0.0, 0.1, 0.0, -90.0}},
        {1.0, {-2.5, -2.6, 2.5, 0.49, -0.5, 179.5}, {-2.0, -3.0, 3.0, 0.0, 0.0, 180.0}},
        {100.0, {1.23456, -1.23456, 0.006, 45.678, 0, 0}, {1.23, -1.23, 0.01, 45.68, 0, 0}},
        {0.1,
         {12.345, -2.5, -2.6, -89.96, 1e-9, 0.123456789},
         {12.345, -2.5, -2.6, -89.96, 1e-9, 0.123456789}},
    };
    double saved_step = rounding_step;
    for (const RoundingCase &c : cases) {
        SCOPED_TRACE(c.step);
        rounding_step = c.step;
        PlacementValues in = c.in, out = {};
        round_values(&in, &out);
        EXPECT_DOUBLE_EQ(out.rx, c.out.rx);
        EXPECT_DOUBLE_EQ(out.ry, c.out.ry);
        EXPECT_DOUBLE_EQ(out.rz, c.out.rz);
        EXPECT_DOUBLE_EQ(out.x, c.out.x);
        EXPECT_DOUBLE_EQ(out.y, c.out.y);
        EXPECT_DOUBLE_EQ(out.z, c.out.z);
        ProFeature feature = {};
        EXPECT_NE(create_offset_csys(nullptr, &in, &feature), PRO_TK_NO_ERROR);
        EXPECT_EQ(csys_offset_template[CSYS_BASE_CELL].value.v.r, nullptr);
        for (int row :
             {CSYS_RX_CELL, CSYS_RY_CELL, CSYS_RZ_CELL, CSYS_X_CELL, CSYS_Y_CELL, CSYS_Z_CELL})
            EXPECT_EQ(csys_offset_template[row].value.v.d, 0.0) << "row " << row;
    }
    rounding_step = saved_step;
}

}   // namespace
