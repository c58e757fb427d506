// The ledger seen from the runner: an add-in that leaves a host object alive after an act is
// told so in the transcript, and --strict turns that into exit status 3.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

const char *const scene = R"({ "current": "TOP", "models": [
  { "name": "TOP", "type": "assembly", "features": [ { "type": "csys", "name": "ASM_CS" } ] } ] })";

struct StrictCase {
    const char *name;
    bool strict;
    int status;
};

const StrictCase cases[] = {
    {"told", false, 0},
    {"strict", true, 3},
};

class Strict : public testing::TestWithParam<StrictCase> {};

}   // namespace

TEST_P(Strict, ALeakAfterAnActIsToldAndStrictEndsWithStatusThree)
{
    const StrictCase &c = GetParam();
    fs::path work = fresh_folder(testing::TempDir(), "strict." + std::string(c.name));
    std::ofstream(work / "scene.json") << scene;
    std::ofstream(work / "script.txt") << "menubar tMenuBar leak\nmenubar tMenuBar leak\n";
    std::ofstream(work / "leaky.reg")
        << "library " << LEAKY_LIBRARY << "\ntext_dir " << SOURCE_DIR << "/text\n";
    std::vector<std::string> args = {"--scene",  (work / "scene.json").string(),
                                     "--script", (work / "script.txt").string(),
                                     "--addin",  (work / "leaky.reg").string()};
    if (c.strict)
        args.push_back("--strict");

    RunResult run = run_hostsim(args, work.string());
    EXPECT_TRUE(run.exited) << "killed by signal " << run.status;
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_FALSE(sanitizer_report(run.err)) << run.err;
    // After the first act one tree is alive, after the second two; the freed path never shows.
    EXPECT_NE(run.out.find("host: not freed by the add-in: 1 element tree\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("host: not freed by the add-in: 2 element trees\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("element path"), std::string::npos) << run.out;
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Runner, Strict, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<StrictCase> &info) {
                             return std::string(info.param.name);
                         });
