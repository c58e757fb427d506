// The batch placement's cost in toolkit calls: a batch of K packaged components in a top
// assembly of N features, with M csys in the layout part and S features in the one
// sub-assembly model some of the K place, makes at most a constant times N + M + K + S calls.
// Each size is grown tenfold on its own and all together; a placement that searched the layout
// part (or the assembly) once per component would grow as K times M (or K times N), and a count
// of the packaged components inside the sub-assemblies that visited the sub-assembly model at
// each of its occurrences as K times S, and break the bound.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hostsim_run.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Sizes {
    int n_other;   // top-assembly features besides the packaged components
    int m;         // csys in the layout part
    int k;         // packaged components
    int s;         // packaged brackets inside SUB, which every tenth packaged component places
};

// How many of the k packaged components place SUB.
int sub_occurrences(const Sizes &s)
{
    return (s.k + 9) / 10;
}

// The layout part with m csys (its base last, so that the base's search visits them all), and a top
// assembly holding the layout component, k packaged brackets at distinct places and n_other
// features that are not placed by the batch: in turn a constrained bracket, a suppressed one and a
// csys. Every tenth packaged component places SUB, which holds its csys and s packaged brackets.
json scene(const Sizes &s)
{
    json layout = {{"name", "LAYOUT"}, {"type", "part"}, {"features", json::array()}};
    for (int i = 0; i < s.m; ++i)
        layout["features"].push_back({{"type", "csys"}, {"name", "L" + std::to_string(i)}});
    layout["features"][s.m - 1]["name"] = "CS0";
    json top = {{"name", "TOP"}, {"type", "assembly"}, {"features", json::array()}};
    top["features"].push_back({{"type", "component"}, {"model", "LAYOUT"}});
    for (int i = 0; i < s.n_other; ++i) {
        json f = {{"type", "component"}, {"model", "BRACKET"}};
        if (i % 3 == 0)
            f["constraints"] = {{{"type", "csys"},
                                 {"component_csys", "CS0"},
                                 {"assembly_csys", {{"path", {"LAYOUT"}}, {"csys", "CS0"}}}}};
        else if (i % 3 == 1)
            f["status"] = "suppressed";
        else
            f = {{"type", "csys"}, {"name", "T" + std::to_string(i)}};
        top["features"].push_back(f);
    }
    for (int i = 0; i < s.k; ++i)
        top["features"].push_back(
            {{"type", "component"},
             {"model", i % 10 == 0 ? "SUB" : "BRACKET"},
             {"position",
              {{"origin", {i, -i, 0.5 * i}}, {"x_axis", {1, 0, 0}}, {"y_axis", {0, 1, 0}}}}});
    json bracket = {
        {"name", "BRACKET"}, {"type", "part"}, {"features", {{{"type", "csys"}, {"name", "CS0"}}}}};
    json sub = {{"name", "SUB"}, {"type", "assembly"}, {"features", {{{"type", "csys"}, {"name", "CS0"}}}}};
    for (int i = 0; i < s.s; ++i)
        sub["features"].push_back(
            {{"type", "component"},
             {"model", "BRACKET"},
             {"position", {{"origin", {0, i, 0}}, {"x_axis", {1, 0, 0}}, {"y_axis", {0, 1, 0}}}}});
    return {{"current", "TOP"}, {"models", {layout, bracket, sub, top}}};
}

// The calls hostsim counted for one batch over the scene of these sizes.
long batch_calls(const Sizes &s, const fs::path &work)
{
    const std::string scene_path = (work / "scene.json").string();
    const std::string script_path = (work / "script.txt").string();
    std::ofstream(scene_path) << scene(s).dump();
    std::ofstream(script_path) << "menubar tMenuBar demo\nmenu 一括配置.\ntype y\nmenu QUIT\n";
    RunResult run =
        run_hostsim({"--scene", scene_path, "--script", script_path, "--strict", "--count-calls"},
                    work.string());
    EXPECT_TRUE(run.exited && run.status == 0) << run.err;
    const std::string summary = std::to_string(s.k) + "個の構成部品を配置しました(失敗0個).\n" +
                                "message: サブアセンブリ内のパッケージ構成部品" +
                                std::to_string(sub_occurrences(s) * s.s) + "個は配置の対象外です.";
    EXPECT_NE(run.out.find(summary), std::string::npos)
        << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
    const std::string mark = "hostsim: ";
    size_t at = run.err.rfind(mark);
    EXPECT_NE(at, std::string::npos) << run.err;
    return at == std::string::npos ? -1 : std::stol(run.err.substr(at + mark.size()));
}

TEST(BatchCost, CallsGrowWithNPlusMPlusKPlusS)
{
    // Per component the batch reads it, builds a 24-row and a 9-row element tree and looks up
    // the component's own csys: about 160 calls; per other feature at most a read.
    const double per_unit = 200;
    fs::path work = fs::path(testing::TempDir()) / ("batch_cost." + std::to_string(getpid()));
    fs::create_directories(work);
    const Sizes table[] = {
        {30, 30, 10, 30},   {300, 30, 10, 30},    {30, 300, 10, 30},          {30, 30, 100, 30},
        {30, 30, 10, 300},  {300, 300, 100, 300}, {3000, 3000, 1000, 3000},
    };
    for (const Sizes &s : table) {
        SCOPED_TRACE(testing::Message() << "N " << s.n_other + s.k + 1 << ", M " << s.m << ", K "
                                        << s.k << ", S " << s.s + 1);
        const long calls = batch_calls(s, work);
        const double bound = per_unit * (s.n_other + s.k + 1 + s.m + s.k + s.s + 1);
        EXPECT_GT(calls, 0);
        EXPECT_LE(calls, bound);
        RecordProperty("calls_" + std::to_string(s.n_other) + "_" + std::to_string(s.m) + "_" +
                           std::to_string(s.k) + "_" + std::to_string(s.s),
                       int(calls));
        std::cout << "N " << s.n_other + s.k + 1 << ", M " << s.m << ", K " << s.k << ", S "
                  << s.s + 1 << ": " << calls << " calls (bound " << bound << ")\n";
    }
    fs::remove_all(work);
}

}   // namespace
