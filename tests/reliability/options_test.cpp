// hostsim's command line: what --help tells, and options that are misspelt or given a value
// they do not take.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

struct Work {
    fs::path dir = fs::path(testing::TempDir()) / ("options." + std::to_string(getpid()));
    Work() { fs::create_directories(dir); }
    ~Work() { fs::remove_all(dir); }
};

const std::string scene = SOURCE_DIR "/examples/placement/scene.json";

TEST(Options, HelpTellsTheStatusesTheTerminalAndTheDefaultRegistration)
{
    Work work;
    RunResult run = run_hostsim({"--help"}, work.dir.string());
    EXPECT_EQ(run.status, 0);
    for (const char *told : {"Exit status: 0", "; 2 bad usage", "; 3 host objects leaked",
                             "Without --script, with a terminal", "Ctrl-D ends",
                             "standard input\nis the script", "demo.reg"})
        EXPECT_NE(run.out.find(told), std::string::npos) << told << "\n" << run.out;
}

TEST(Options, MisspeltOrGivenAValueTheyDoNotTake)
{
    struct {
        std::vector<std::string> args;
        const char *told;
    } cases[] = {
        {{"--scen", "x"}, "not expected: x --scen"},   // named, not "--scene is required"
        {{"--scene", scene, "--script", "/dev/null", "--bogus"}, "not expected: --bogus"},
        {{"--scene", scene, "--script", "/dev/null", "--strict=yes"},
         "strict was given a disallowed flag override"},
        {{"--scene", scene, "--script", "/dev/null", "--count-calls=no"},
         "count-calls was given a disallowed flag override"},
        {{"--script", "/dev/null"}, "--scene is required"},
    };
    Work work;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        RunResult run = run_hostsim(c.args, work.dir.string());
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");   // nothing was played
    }
}

}  // namespace
