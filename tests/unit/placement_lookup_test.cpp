// Reading a component's element tree, finding coordinate systems by name, comparing names,
// and a placement that cannot read the picked component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "placement.h"
#include "shell.h"
#include "session.h"
#include "model_fixture.h"
#include "status_check.h"

namespace {

// The messages of a transcript, in order.
std::vector<std::string> messages(const std::string &transcript)
{
    std::vector<std::string> found;
    size_t at = 0;
    while ((at = transcript.find("message: ", at)) != std::string::npos) {
        size_t end = transcript.find('\n', at);
        found.push_back(transcript.substr(at + 9, end - at - 9));
        at = end;
    }
    return found;
}

struct PlacementLookup : testing::Test {
    void SetUp() override
    {
        session().text_dir = TEXT_DIR;
        // BRACKET's csys: two of the base name differing in case, one suppressed, one wide.
        ASSERT_TRUE(succeeded(load_scene_text(
            placement_scene("",
                            R"([{"type": "csys", "name": "CS0"}, {"type": "csys", "name": "NEW"}])",
                            R"([{"type": "other", "name": "EXTRUDE1"},
                                {"type": "csys", "name": "cs0", "position": {"origin": [1, 0, 0],
                                 "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
                                {"type": "csys", "name": "CS0", "position": {"origin": [2, 0, 0],
                                 "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
                                {"type": "csys", "name": "HIDDEN", "status": "suppressed"},
                                {"type": "csys", "name": "座標a"}])"),
            "lookup.json")));
        top = model_handle(*find_model("TOP"));
        bracket = model_handle(*find_model("BRACKET"));
        alive_before = report_alive_objects();
    }
    void TearDown() override { EXPECT_EQ(report_alive_objects(), alive_before); }
    ProMdl top = nullptr;
    ProMdl bracket = nullptr;
    int alive_before = 0;
};

// The name of a coordinate-system item of BRACKET.
std::string csys_name(ProGeomitem item)
{
    ProName name = L"";
    char narrow[128];
    EXPECT_EQ(ProModelitemNameGet(&item, name), PRO_TK_NO_ERROR);
    return ProWstringToString(narrow, name);
}

TEST_F(PlacementLookup, CsysFoundByNameIgnoringAsciiCaseFirstInOrder)
{
    const struct {
        const wchar_t *wanted;
        ProError status;
        const char *found;   // the name of the one found, in the host's narrow text
    } cases[] = {
        {L"CS0", PRO_TK_NO_ERROR, "cs0"},   // first of the two, whatever its case
        {L"Cs0", PRO_TK_NO_ERROR, "cs0"},
        {L"座標A", PRO_TK_NO_ERROR, nullptr},       // Japanese unchanged, ASCII without case
        {L"HIDDEN", PRO_TK_E_NOT_FOUND, nullptr},   // a suppressed one has no geometry
        {L"EXTRUDE1", PRO_TK_E_NOT_FOUND, nullptr},
        {L"CS", PRO_TK_E_NOT_FOUND, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        ProGeomitem found = {0, -1, nullptr};
        EXPECT_EQ(find_csys_by_name(bracket, c.wanted, &found), c.status);
        if (c.status == PRO_TK_NO_ERROR) {
            EXPECT_EQ(found.type, PRO_CSYS);
            EXPECT_EQ(found.owner, bracket);
            if (c.found) {
                EXPECT_EQ(csys_name(found), c.found);
            }
        } else {
            EXPECT_EQ(found.id, -1);   // left as it was
        }
    }
}

// A coordinate system the name filter did not take (here every filter answer is a failure)
// is passed over, never taken.
ProError failing_filter(ProCsys, ProAppData)
{
    return PRO_TK_GENERAL_ERROR;
}

TEST_F(PlacementLookup, ActionTakesOnlyWhatTheFilterTook)
{
    ProGeomitem item = {PRO_CSYS, -1, bracket};
    CsysSearch search = {&item, L"CS0", 0};
    EXPECT_EQ(ProSolidCsysVisit(bracket, csys_take_action, failing_filter, &search),
              PRO_TK_NO_ERROR);
    EXPECT_EQ(item.id, -1);

    EXPECT_EQ(ProSolidCsysVisit(bracket, csys_take_action, csys_name_filter, &search),
              PRO_TK_USER_ABORT);
    EXPECT_EQ(csys_name(item), "cs0");
}

TEST(PlacementNames, CompareIgnoringAsciiCaseOnly)
{
    const struct {
        const wchar_t *a, *b;
        bool equal;
    } cases[] = {
        {L"CS0", L"cs0", true},
        {L"LAYOUT", L"Layout", true},
        {L"CS0", L"CS1", false},
        {L"CS0", L"CS00", false},
        {L"", L"", true},
        {L"座標a", L"座標A", true},
        {L"座標", L"坐標", false},
        {L"Ａ", L"ａ", false},   // full-width letters keep case
        {L"A_B", L"a_b", true},
        {L"[", L"{", false},
        // ASCII first, then a character that hands the rest to the narrow forms
        {L"cs座標", L"CS座標", true},
        {L"cs座標", L"CT座標", false},
        {L"cs", L"cs座", false},
        {L"cs座a", L"CS座B", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        EXPECT_EQ(names_equal_nocase(c.a, c.b) == 0, c.equal);
        EXPECT_EQ(names_equal_nocase(c.b, c.a) == 0, c.equal);
    }
}

// A component feature that is not there: its model cannot be read. The placement ends as
// failed, with its failure message alone, nothing redefined and nothing left alive.
TEST_F(PlacementLookup, UnreadableComponentEndsAsFailedPlacement)
{
    ProAsmcomp missing = {PRO_FEATURE, 999, top};
    std::string before = scene_text();

    testing::internal::CaptureStdout();
    ProError status = place_on_new_csys(top, &missing, L"NEW");
    std::string transcript = testing::internal::GetCapturedStdout();
    EXPECT_NE(status, PRO_TK_NO_ERROR);
    EXPECT_EQ(messages(transcript),
              std::vector<std::string>{"パッケージ構成部品を座標NEWへ配置失敗しました."});

    testing::internal::CaptureStdout();
    status = constrain_to_csys(top, L"NEW", L"CS0", &missing);
    transcript = testing::internal::GetCapturedStdout();
    EXPECT_NE(status, PRO_TK_NO_ERROR);
    EXPECT_EQ(messages(transcript), std::vector<std::string>{});
    EXPECT_EQ(scene_text(), before);
}

struct TreeCase {
    const char *what;
    std::vector<ElementSpec> rows;
    ProError status;
    std::vector<std::string> shown;
    int packaged;   // -1: left as it was
};

double turned_90_about_y[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, -2.5, 0.125, 1}};
double identity_at_123[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};

const ElementSpec root = {0, PRO_E_FEATURE_TREE, {-1, {.i = 0}}};
const ElementSpec constraints = {1, PRO_E_COMP_CONSTRAINTS, {-1, {.i = 0}}};
ElementSpec position(ProValueData value)
{
    return {1, PRO_E_COMP_INIT_POS, value};
}

// The reading fails, with nothing written and no message, unless the initial position holds
// a transform; a null transform has its own message.
TEST(PlacementReading, InitialPositionAndConstraintsOfATree)
{
    session().text_dir = TEXT_DIR;
    const TreeCase cases[] = {
        {"no initial position", {root}, PRO_TK_E_NOT_FOUND, {}, -1},
        {"initial position without a value",
         {root, position({-1, {.i = 0}})},
         PRO_TK_BAD_INPUTS,
         {},
         -1},
        {"initial position that is not a transform",
         {root, position({PRO_VALUE_TYPE_INT, {.i = 7}})},
         PRO_TK_INVALID_TYPE,
         {},
         -1},
        {"null transform",
         {root, position({PRO_VALUE_TYPE_TRANSFORM, {.t = nullptr}})},
         PRO_TK_GENERAL_ERROR,
         {"座標の取得に失敗しました."},
         -1},
        {"packaged at identity",
         {root, position({PRO_VALUE_TYPE_TRANSFORM, {.t = identity_at_123}})},
         PRO_TK_NO_ERROR,
         {"(Rx,Ry,Rz)=( 0.00000  0.00000  0.00000)", "( X, Y, Z)=( 1.00000  2.00000  3.00000)",
          "選択した構成部品は無拘束のパッケージ状態です."},
         1},
        {"constrained, x axis along -z",
         {root, position({PRO_VALUE_TYPE_TRANSFORM, {.t = turned_90_about_y}}), constraints},
         PRO_TK_NO_ERROR,
         {"( X, Y, Z)=(10.00000 -2.50000  0.12500)"},
         0},
    };
    for (const TreeCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ElementSpec> rows = c.rows;
        ProElement tree = nullptr;
        ASSERT_EQ(build_element_tree(rows.data(), (int)rows.size(), &tree), PRO_TK_NO_ERROR);
        PlacementValues values = {-1, -1, -1, -1, -1, -1};
        int packaged = -1;
        testing::internal::CaptureStdout();
        ProError status = read_placement_tree(tree, &values, &packaged, SHOW_POSITION);
        std::string transcript = testing::internal::GetCapturedStdout();
        ProElementFree(&tree);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(messages(transcript), c.shown);
        EXPECT_EQ(packaged, c.packaged);
        if (c.status != PRO_TK_NO_ERROR) {
            EXPECT_EQ(values.x + values.y + values.z + values.rx + values.ry + values.rz, -6);
        }
    }
}

}   // namespace
