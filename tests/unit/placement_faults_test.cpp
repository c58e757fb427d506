// The placement when host calls fail: each call of a whole placement made to fail in turn
// leaves no host object alive, and a selection that cannot be allocated ends the constraint
// before any tree is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "placement.h"
#include "shell.h"
#include "session.h"
#include "model_fixture.h"
#include "status_check.h"

namespace {

const std::string scene =
    placement_scene(R"({"origin": [1, 2, 3], "x_axis": [0, 1, 0], "y_axis": [0, 0, 1]})");

struct PlacementFaults : testing::Test {
    // One pick, in a file of this test process's own (tests may run side by side).
    std::string script = testing::TempDir() + "placement_faults_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                         std::to_string(getpid()) + ".txt";
    std::string transcript;
    void SetUp() override
    {
        std::ofstream(script) << "pick BRACKET\n";
        session().text_dir = TEXT_DIR;
    }
    void TearDown() override
    {
        session().faults = FaultPlan();
        std::remove(script.c_str());
    }
    // A fresh scene and fault plan: call `failing` (0: none) fails, every call is logged.
    ProMdl fresh(long failing)
    {
        EXPECT_TRUE(succeeded(load_scene_text(scene, "faults.json")));
        EXPECT_TRUE(succeeded(open_script(script)));
        session().faults = FaultPlan();
        session().faults.first = failing;
        session().faults.logging = true;
        return model_handle(*find_model("TOP"));
    }
    ProError run(ProError (*step)(ProMdl top))
    {
        ProMdl top = fresh(0);
        testing::internal::CaptureStdout();
        ProError status = step(top);
        transcript = testing::internal::GetCapturedStdout();
        return status;
    }
    // The names of the logged calls from the one numbered `from` on.
    std::vector<std::string> calls_from(long from)
    {
        std::vector<std::string> names;
        for (const CallRecord &call : session().faults.log)
            if (call.number >= from)
                names.push_back(call.name);
        return names;
    }
};

ProError whole_placement(ProMdl top)
{
    return place_packaged_component(&top, 0);
}

TEST_F(PlacementFaults, EveryFailingCallLeavesNothingAlive)
{
    ASSERT_EQ(run(whole_placement), PRO_TK_NO_ERROR);
    long calls = session().faults.calls;
    ASSERT_GT(calls, 20);
    for (long k = 1; k <= calls; k++) {
        SCOPED_TRACE(testing::Message() << "call " << k);
        ProMdl top = fresh(k);
        testing::internal::CaptureStdout();
        place_packaged_component(&top, 0);
        int alive = report_alive_objects();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(alive, 0) << out;
    }
}

// Either selection of the constraint cannot be allocated: no tree is built, nothing is
// redefined, the failure message is shown alone and nothing stays alive.
TEST_F(PlacementFaults, SelectionThatCannotBeAllocatedEndsTheConstraint)
{
    auto constrain = [](ProMdl top) {
        ProAsmcomp bracket = {PRO_FEATURE, 2, top};
        return place_on_new_csys(top, &bracket, L"CS0");
    };
    ASSERT_EQ(run(constrain), PRO_TK_NO_ERROR);
    std::vector<long> allocations;
    for (const CallRecord &call : session().faults.log)
        if (std::string(call.name) == "ProSelectionAlloc")
            allocations.push_back(call.number);
    ASSERT_EQ(allocations.size(), 2u);

    for (long failing : allocations) {
        SCOPED_TRACE(testing::Message() << "call " << failing);
        ProMdl top = fresh(failing);
        std::string before = scene_text();
        ProAsmcomp bracket = {PRO_FEATURE, 2, top};
        testing::internal::CaptureStdout();
        ProError status = place_on_new_csys(top, &bracket, L"CS0");
        int alive = report_alive_objects();
        transcript = testing::internal::GetCapturedStdout();
        EXPECT_NE(status, PRO_TK_NO_ERROR);
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(scene_text(), before);
        std::vector<std::string> later = calls_from(failing + 1);
        for (const char *never : {"ProElementAlloc", "ProFeatureRedefine"})
            EXPECT_EQ(std::count(later.begin(), later.end(), never), 0) << never;
        EXPECT_NE(transcript.find("message: パッケージ構成部品を座標CS0へ配置失敗しました."),
                  std::string::npos)
            << transcript;
        EXPECT_EQ(transcript.find("message: ", transcript.find("message: ") + 1), std::string::npos)
            << "one message only: " << transcript;
    }
}

// Two base coordinate systems of the wanted name, the first at the layout part's origin: when
// the type or the name of the first cannot be read, the second must not be taken for the base.
TEST_F(PlacementFaults, UnreadableBaseCsysIsNotPassedOver)
{
    const char *const two_bases = R"({ "current": "TOP", "models": [
        { "name": "LAYOUT", "type": "part", "features": [ { "type": "csys", "name": "CS0" },
            { "type": "csys", "name": "CS0", "position": { "origin": [100, 0, 0],
              "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0] } } ] },
        { "name": "TOP", "type": "assembly", "features": [] } ] })";
    PlacementValues values = {7, 8, 9, 0, 0, 0};
    for (const char *failing : {"ProFeatureTypeGet", "ProModelitemNameGet"}) {
        SCOPED_TRACE(failing);
        ASSERT_TRUE(succeeded(load_scene_text(two_bases, "bases.json")));
        session().faults = FaultPlan();
        session().faults.logging = true;
        ProFeature created = {};
        testing::internal::CaptureStdout();
        ASSERT_EQ(create_layout_csys(&values, &created), PRO_TK_NO_ERROR);
        testing::internal::GetCapturedStdout();
        long first = 0;
        for (const CallRecord &call : session().faults.log)
            if (first == 0 && std::string(call.name) == failing)
                first = call.number;
        ASSERT_GT(first, 0);

        ASSERT_TRUE(succeeded(load_scene_text(two_bases, "bases.json")));
        std::string before = scene_text();
        session().faults = FaultPlan();
        session().faults.first = first;
        testing::internal::CaptureStdout();
        ProError status = create_layout_csys(&values, &created);
        transcript = testing::internal::GetCapturedStdout();
        EXPECT_NE(status, PRO_TK_NO_ERROR);
        EXPECT_EQ(scene_text(), before) << transcript;
        EXPECT_EQ(report_alive_objects(), 0);
    }
}

// The constraint list of the picked component cannot be looked up for a reason other than
// "not found" (each call of the lookup failing in turn, with two statuses): the position is
// shown, then the status, and nothing is created, redefined or refreshed.
TEST_F(PlacementFaults, UnreadableConstraintListIsToldWithItsStatus)
{
    ASSERT_EQ(run(whole_placement), PRO_TK_NO_ERROR);
    // get_element's calls, in order: the initial position's three, then the constraint list's.
    std::vector<long> path_calls;
    for (const CallRecord &call : session().faults.log) {
        std::string name = call.name;
        if (name == "ProElempathAlloc" || name == "ProElempathDataSet" ||
            name == "ProElemtreeElementGet")
            path_calls.push_back(call.number);
    }
    ASSERT_EQ(path_calls.size(), 6u);
    std::vector<long> lookup(path_calls.begin() + 3, path_calls.end());
    ASSERT_EQ(lookup.size(), 3u);

    for (long failing : lookup)
        for (int status : {PRO_TK_GENERAL_ERROR, PRO_TK_BAD_INPUTS}) {
            SCOPED_TRACE(testing::Message() << "call " << failing << " status " << status);
            ProMdl top = fresh(failing);
            session().faults.status = status;
            std::string before = scene_text();
            testing::internal::CaptureStdout();
            EXPECT_EQ(place_packaged_component(&top, 0), status);
            int alive = report_alive_objects();
            transcript = testing::internal::GetCapturedStdout();
            EXPECT_EQ(alive, 0);
            EXPECT_EQ(scene_text(), before);
            std::string told = "message: ( X, Y, Z)=( 1.00000  2.00000  3.00000)\n"
                               "message: 構成部品の拘束状態を読み取れません(状態" +
                               std::to_string(status) + ").\n";
            EXPECT_NE(transcript.find(told), std::string::npos) << transcript;
            EXPECT_EQ(transcript.find("パッケージ状態です"), std::string::npos) << transcript;
            EXPECT_EQ(transcript.find("refreshed"), std::string::npos) << transcript;
        }
}

// The filter of the layout search cannot read a component's type: that component is not
// known to be active and must not be taken for the layout component, here a suppressed one.
TEST_F(PlacementFaults, ComponentOfUnreadableTypeIsNotTakenForTheLayout)
{
    const char *const suppressed_layout = R"({ "current": "TOP", "models": [
        { "name": "LAYOUT", "type": "part", "features": [ { "type": "csys", "name": "CS0" } ] },
        { "name": "TOP", "type": "assembly", "features": [
            { "type": "component", "model": "LAYOUT", "status": "suppressed" } ] } ] })";
    // Call 3: the filter's type read (after the path's init and the visit itself).
    for (long failing : {0L, 3L}) {
        SCOPED_TRACE(failing);
        ASSERT_TRUE(succeeded(load_scene_text(suppressed_layout, "layout.json")));
        session().faults = FaultPlan();
        session().faults.logging = true;
        ProMdl top = model_handle(*find_model("TOP"));
        LayoutSearch layout;
        testing::internal::CaptureStdout();
        session().faults.first = failing;
        ProError status = find_layout_component(top, &layout);
        transcript = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, PRO_TK_GENERAL_ERROR);
        EXPECT_NE(transcript.find("TOPアセンブリにLAYOUT.prtが見つかりません"), std::string::npos)
            << transcript;
        if (failing) {
            bool type_read_failed = false;
            for (const CallRecord &call : session().faults.log)
                type_read_failed = type_read_failed ||
                                   (call.failed && std::string(call.name) == "ProFeatureTypeGet");
            EXPECT_TRUE(type_read_failed);
        }
    }
}

// The pick's path cannot be read after the pick (the filter read it): that says nothing of the
// depth, so no "not directly under the top assembly"; the placement goes on, and the element
// tree of the empty record then cannot be read, ending it with no message, nothing changed.
TEST_F(PlacementFaults, PathThatCannotBeReadIsNotCalledTooDeep)
{
    for (const char *pick : {"BRACKET", "SUB"}) {
        SCOPED_TRACE(pick);
        std::ofstream(script) << "pick " << pick << "\n";
        auto load = [this](long failing) {
            EXPECT_TRUE(succeeded(load_scene_text(example_scene(), "example.json")));
            EXPECT_TRUE(succeeded(open_script(script)));
            session().faults = FaultPlan();
            session().faults.first = failing;
            session().faults.logging = true;
            return model_handle(*find_model("TOP"));
        };
        ProMdl top = load(0);
        testing::internal::CaptureStdout();
        ASSERT_EQ(place_packaged_component(&top, 0), PRO_TK_NO_ERROR);
        testing::internal::GetCapturedStdout();
        // The path read after the pick: the call right before the element tree's.
        const std::vector<CallRecord> &log = session().faults.log;
        auto tree = std::find_if(log.begin(), log.end(), [](const CallRecord &call) {
            return std::string(call.name) == "ProFeatureElemtreeCreate";
        });
        ASSERT_TRUE(tree != log.end() && tree != log.begin());
        ASSERT_EQ(std::string((tree - 1)->name), "ProSelectionAsmcomppathGet");
        const long path_read = (tree - 1)->number;

        top = load(path_read);
        std::string before = scene_text();
        testing::internal::CaptureStdout();
        EXPECT_NE(place_packaged_component(&top, 0), PRO_TK_NO_ERROR);
        int alive = report_alive_objects();
        transcript = testing::internal::GetCapturedStdout();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(scene_text(), before);
        EXPECT_EQ(transcript, "message: パッケージ状態の構成部品を選択してください.\n");
        EXPECT_EQ(calls_from(path_read + 1), std::vector<std::string>{"ProFeatureElemtreeCreate"});
    }
}

}   // namespace
