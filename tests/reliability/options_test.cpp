// hostsim's command line: what --help tells, options that are misspelt or given a value they
// do not take, and --view in a build with the 3D page and in one without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

// With the page built in (HOSTSIM_BUILD_VIEW), --view writes it; without, hostsim refuses the
// option before the session starts, saying how to build it, and writes nothing.
TEST(Options, ViewWritesThePageOrIsRefusedWhereItIsNotBuilt)
{
    Work work;
    fs::path page = work.dir / "page.html";
    RunResult run = run_hostsim({"--scene", scene, "--script", "/dev/null", "--view", page.string()},
                                work.dir.string());
#ifdef HOSTSIM_VIEW_PAGE
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(page);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.rfind("<!DOCTYPE html>", 0), 0u) << written.substr(0, 200);
#else
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--view " + page.string() +
                           ": this hostsim is built without the 3D page (cmake -DHOSTSIM_BUILD_VIEW=ON"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(page));
#endif
}

}  // namespace
