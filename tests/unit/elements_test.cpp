// Element trees, values and element paths as the add-in builds and reads them, and the ledger
// of what the add-in allocated: leaks reported, double and foreign frees refused.
#include <gtest/gtest.h>

#include <vector>

#include "model_fixture.h"
#include "test_support.h"

namespace {

ProElement element(ProElemId id)
{
    ProElement e = nullptr;
    EXPECT_EQ(ProElementAlloc(id, &e), PRO_TK_NO_ERROR);
    return e;
}

void give(ProElement e, ProValueData data)
{
    ProValue v = nullptr;
    ASSERT_EQ(ProValueAlloc(&v), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProValueDataSet(v, &data), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProElementValueSet(e, v), PRO_TK_NO_ERROR);
}

ProValueData int_data(int i)
{
    ProValueData d{};
    d.type = PRO_VALUE_TYPE_INT;
    d.v.i = i;
    return d;
}

ProElempath path_of_ids(std::vector<int> ids)
{
    std::vector<ProElempathItem> items;
    for (int id : ids)
        items.push_back({PRO_ELEM_PATH_ITEM_TYPE_ID, id});
    ProElempath path = nullptr;
    EXPECT_EQ(ProElempathAlloc(&path), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElempathDataSet(path, items.data(), static_cast<int>(items.size())),
              PRO_TK_NO_ERROR);
    return path;
}

// Reads the int value at ids from tree; -1 when not found.
int int_at(ProElement tree, std::vector<int> ids, ProError *status = nullptr)
{
    ProElempath path = path_of_ids(ids);
    ProElement e = nullptr;
    ProError st = ProElemtreeElementGet(tree, path, &e);
    EXPECT_EQ(ProElempathFree(&path), PRO_TK_NO_ERROR);
    if (status)
        *status = st;
    if (st != PRO_TK_NO_ERROR)
        return -1;
    ProValue v = nullptr;
    ProValueData d{};
    EXPECT_EQ(ProElementValueGet(e, &v), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProValueDataGet(v, &d), PRO_TK_NO_ERROR);
    return d.v.i;
}

int alive()
{
    int n = 0;
    transcript_of([&] { n = report_alive_objects(); });
    return n;
}

class Elements : public testing::Test {
protected:
    int before = 0;
    void SetUp() override { before = alive(); }
    void TearDown() override { EXPECT_EQ(alive(), before) << "the test leaked host objects"; }
};

// root 1 { 2 = 20, 3 { 4 = 40, 4 = 41 }, 3 { 5 = 50 } }: paths find the first match in
// child order at every level.
TEST_F(Elements, BuildAndReadByPath)
{
    ProElement root = element(1), a = element(2), b = element(3), c = element(3);
    ProElement b1 = element(4), b2 = element(4), c1 = element(5);
    give(a, int_data(20));
    give(b1, int_data(40));
    give(b2, int_data(41));
    give(c1, int_data(50));
    for (auto [parent, child] :
         {std::pair{root, a}, {root, b}, {root, c}, {b, b1}, {b, b2}, {c, c1}})
        ASSERT_EQ(ProElemtreeElementAdd(parent, nullptr, child), PRO_TK_NO_ERROR);

    EXPECT_EQ(int_at(root, {2}), 20);
    EXPECT_EQ(int_at(root, {3, 4}), 40);
    ProError status = PRO_TK_NO_ERROR;
    EXPECT_EQ(int_at(root, {3, 5}, &status), -1);   // only the first 3 is followed
    EXPECT_EQ(status, PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(int_at(root, {4}, &status), -1);   // not a child of the root
    EXPECT_EQ(status, PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(int_at(b, {4}), 40);   // any element can be the start

    // freeing a child takes it out of its tree: the second 4 is found then
    ASSERT_EQ(ProElementFree(&b1), PRO_TK_NO_ERROR);
    EXPECT_EQ(b1, nullptr);
    EXPECT_EQ(int_at(root, {3, 4}), 41);
    ASSERT_EQ(ProElementFree(&root), PRO_TK_NO_ERROR);
    ProElement stale = b2;
    ProValue v = nullptr;
    EXPECT_EQ(ProElementValueGet(stale, &v), PRO_TK_BAD_INPUTS);   // went with its tree
}

TEST_F(Elements, TreeShapeIsGuarded)
{
    ProElement root = element(1), child = element(2), other = element(3);
    ASSERT_EQ(ProElemtreeElementAdd(root, nullptr, child), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElemtreeElementAdd(other, nullptr, child), PRO_TK_BAD_CONTEXT);   // has a parent
    EXPECT_EQ(ProElemtreeElementAdd(child, nullptr, root), PRO_TK_BAD_CONTEXT);    // a cycle
    EXPECT_EQ(ProElemtreeElementAdd(root, nullptr, root), PRO_TK_BAD_CONTEXT);
    ProElempath path = path_of_ids({2});
    EXPECT_EQ(ProElemtreeElementAdd(root, path, other), PRO_TK_BAD_INPUTS);   // path must be null
    ProElempathItem bad{2, 5};
    EXPECT_EQ(ProElempathDataSet(path, &bad, 1), PRO_TK_BAD_INPUTS);
    std::vector<ProElempathItem> eleven(11, {PRO_ELEM_PATH_ITEM_TYPE_ID, 2});
    EXPECT_EQ(ProElempathDataSet(path, eleven.data(), 11), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProElempathFree(&path), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElementFree(&root), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElementFree(&other), PRO_TK_NO_ERROR);
}

TEST_F(Elements, ValuesCopyTransformsAndBelongToTheirElement)
{
    double m[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    ProValueData d{};
    d.type = PRO_VALUE_TYPE_TRANSFORM;
    d.v.t = m;
    ProValue v = nullptr;
    ASSERT_EQ(ProValueAlloc(&v), PRO_TK_NO_ERROR);
    ProValueData out{};
    EXPECT_EQ(ProValueDataGet(v, &out), PRO_TK_E_NOT_FOUND);   // never set
    ASSERT_EQ(ProValueDataSet(v, &d), PRO_TK_NO_ERROR);
    m[3][0] = 99;   // the value holds its own copy
    ASSERT_EQ(ProValueDataGet(v, &out), PRO_TK_NO_ERROR);
    ASSERT_EQ(out.type, PRO_VALUE_TYPE_TRANSFORM);
    ASSERT_NE(out.v.t, nullptr);
    EXPECT_NE(out.v.t, m);
    EXPECT_EQ(out.v.t[3][0], 5);
    EXPECT_EQ(out.v.t[0][1], 1);

    d.v.t = nullptr;   // a null transform stays null
    ASSERT_EQ(ProValueDataSet(v, &d), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProValueDataGet(v, &out), PRO_TK_NO_ERROR);
    EXPECT_EQ(out.v.t, nullptr);
    d.type = 5;
    EXPECT_EQ(ProValueDataSet(v, &d), PRO_TK_BAD_INPUTS);

    ProElement e = element(611), f = element(612);
    ASSERT_EQ(ProElementValueSet(e, v), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElementValueSet(f, v), PRO_TK_BAD_CONTEXT);   // already e's
    EXPECT_EQ(ProValueFree(v), PRO_TK_BAD_CONTEXT);            // e frees it
    give(e, int_data(3));                                      // the old value is freed
    EXPECT_EQ(ProValueDataGet(v, &out), PRO_TK_BAD_INPUTS);
    ProValue held = nullptr;
    EXPECT_EQ(ProElementValueGet(f, &held), PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProElementFree(&e), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElementFree(&f), PRO_TK_NO_ERROR);
}

// ---- the ledger --------------------------------------------------------------------------------

TEST_F(Elements, LedgerReportsWhatIsLeftAndRefusesDoubleAndForeignFrees)
{
    load(example_scene());
    ProElement tree = element(1);
    ProElemtreeElementAdd(tree, nullptr, element(2));   // the child goes with the tree
    ProValue value = nullptr;
    ProValueAlloc(&value);
    ProElempath path = path_of_ids({2});
    ProSelection selection = nullptr;
    ProModelitem item{};
    ProMdlToModelitem(mdl("LAYOUT"), &item);
    ASSERT_EQ(ProSelectionAlloc(nullptr, &item, &selection), PRO_TK_NO_ERROR);

    int n = 0;
    std::string out = transcript_of([&] { n = report_alive_objects(); });
    EXPECT_EQ(n, before + 4);
    if (before == 0) {   // as under ctest, which runs each test in a process of its own
        EXPECT_EQ(out, "host: not freed by the add-in: 1 element tree, 1 value, 1 element path, 1 "
                       "selection\n");
    }

    ProElement tree_copy = tree;
    ProSelection selection_copy = selection;
    ProElempath path_copy = path;
    EXPECT_EQ(ProElementFree(&tree), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProValueFree(value), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProElempathFree(&path), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProSelectionFree(&selection), PRO_TK_NO_ERROR);
    EXPECT_EQ(selection, nullptr);
    EXPECT_EQ(alive(), before);

    // double frees: through a copy of the handle, and through the nulled one
    EXPECT_EQ(ProElementFree(&tree_copy), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProElementFree(&tree), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProValueFree(value), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProElempathFree(&path_copy), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProSelectionFree(&selection_copy), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProSelectionFree(&selection), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProSelectionFree(nullptr), PRO_TK_BAD_INPUTS);
    // foreign frees: a handle of another kind, a number that was never a handle
    ProElement value_as_element = reinterpret_cast<ProElement>(value);
    EXPECT_EQ(ProElementFree(&value_as_element), PRO_TK_BAD_INPUTS);
    ProSelection made_up = reinterpret_cast<ProSelection>(std::uintptr_t{0x1000});
    EXPECT_EQ(ProSelectionFree(&made_up), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(alive(), before);
}

}   // namespace
