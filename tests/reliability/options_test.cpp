// hostsim's command line: what --help tells, options that are misspelt or given a value they
// do not take, and --view in a build with the 3D page and in one without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <vector>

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
                             "Without --script, with a terminal", "Ctrl-D or quit ends",
                             "standard input is the script", "demo.reg"})
        EXPECT_NE(run.out.find(told), std::string::npos) << told << "\n" << run.out;
}

// The indented lines of text after the line `first`, up to the first that is not indented,
// each with `drop` characters taken out after its two-blank indent.
std::vector<std::string> indented_after(const std::string &text, const std::string &first,
                                        std::size_t drop)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != first) {
    }
    std::vector<std::string> lines;
    while (std::getline(in, line) && line.rfind("  ", 0) == 0)
        lines.push_back("  " + line.substr(std::min(line.size(), 2 + drop)));
    return lines;
}

// --help lists the acts as the act tables hold them: line for line what the help act lists
// (its "* " marks aside), so that no act of any table is left out of either.
TEST(Options, HelpListsEveryActTheHelpActLists)
{
    Work work;
    std::ofstream(work.dir / "help.txt") << "help\n";
    RunResult acts =
        run_hostsim({scene, "--script", (work.dir / "help.txt").string()}, work.dir.string());
    ASSERT_EQ(acts.status, 0) << acts.err;
    std::vector<std::string> listed = indented_after(acts.err, "acts:", 2);
    // every table is there: the menubar's, a menu's, a pick's, a line input's, the look acts
    for (const char *act : {"  menubar MENU BUTTON ", "  menu BUTTON ", "  pick PATH ",
                            "  type TEXT ", "  help ", "  view [FILE] "}) {
        auto named = [act](const std::string &line) { return line.rfind(act, 0) == 0; };
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), named)) << act << "\n" << acts.err;
    }
    RunResult help = run_hostsim({"--help"}, work.dir.string());
    EXPECT_EQ(help.status, 0);
    std::string heading = "Acts, one a line of a script or typed at the terminal (help tells "
                          "which fit now):";
    EXPECT_EQ(indented_after(help.out, heading, 0), listed) << help.out;
}

// An unknown option is named alone (not the value after it, nor =VALUE), with the nearest known
// ones (ASCII case ignored), before any other fault of the line is told.
TEST(Options, MisspeltOrGivenAValueTheyDoNotTake)
{
    struct {
        std::vector<std::string> args;
        const char *told;   // the first line of standard error, or a part of it
    } cases[] = {
        {{"--scen", "x"}, "hostsim: unknown option --scen; did you mean --scene?\n"},
        {{"-scene", "x"}, "hostsim: unknown option -scene; did you mean --scene?\n"},
        {{"--SCRIPT=/dev/null", scene},
         "hostsim: unknown option --SCRIPT; did you mean --script?\n"},
        {{scene, "--fail-cal", "3"},
         "hostsim: unknown option --fail-cal; did you mean --fail-call?\n"},
        {{"--scene", scene, "--script", "/dev/null", "--bogus"},
         "hostsim: unknown option --bogus\n"},
        {{scene, "second.json"},
         "hostsim: one scene at a time: second.json is one argument too many\n"},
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
        std::string told = c.told;
        if (told.back() == '\n')
            EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), told) << run.err;
        else
            EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");   // nothing was played
    }
}

// The scene may be given as the one argument, as it may with --scene.
TEST(Options, SceneAsTheArgument)
{
    Work work;
    const std::string script = SOURCE_DIR "/examples/placement/script.txt";
    RunResult named = run_hostsim({"--scene", scene, "--script", script}, work.dir.string());
    RunResult positional = run_hostsim({scene, "--script", script}, work.dir.string());
    EXPECT_EQ(positional.status, 0) << positional.err;
    EXPECT_NE(positional.out.find("demo END"), std::string::npos) << positional.out;
    EXPECT_EQ(positional.out, named.out);
    EXPECT_EQ(positional.err, named.err);
}

// --version: one line, status 0: the project's version, the commit where the build comes from a
// git checkout, and the libraries built in.
TEST(Options, VersionTellsTheProjectTheCommitAndTheLibraries)
{
    const std::string commit =
        fs::exists(SOURCE_DIR "/.git") ? " \\(commit [0-9a-f]{12}(, modified)?\\)" : "";
    const std::string version = std::regex_replace(PROJECT_VERSION, std::regex("\\."), "\\.");
    struct {
        const char *program, *name, *libraries;
    } programs[] = {
        {HOSTSIM, "hostsim",
         "CLI11 [0-9.]+, nlohmann_json [0-9.]+, libedit [0-9.]+"
#ifdef HOSTSIM_VIEW_PAGE
         ", three\\.js [0-9.]+ \\(in the 3D page\\)"
#endif
        },
#ifdef IMPORTER
        {IMPORTER, "hostsim-import", "OpenCASCADE [0-9.]+, CLI11 [0-9.]+, nlohmann_json [0-9.]+"},
#endif
    };
    Work work;
    for (const auto &p : programs) {
        RunResult run = run_program(p.program, {"--version"}, work.dir.string());
        EXPECT_EQ(run.status, 0) << p.name;
        EXPECT_EQ(run.err, "") << p.name;
        std::regex line(std::string(p.name) + " " + version + commit + "; built with " +
                        p.libraries + "\n");
        EXPECT_TRUE(std::regex_match(run.out, line)) << run.out;
    }
}

// What --help and --version were asked for and could not write (a full device) is a failure,
// told on standard error with status 2, as a transcript lost is.
TEST(Options, HelpAndVersionThatCannotBeWrittenFail)
{
    Work work;
    for (const char *asked : {"help", "version"}) {
        SCOPED_TRACE(asked);
        RunResult run = run_program(
            "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", HOSTSIM, std::string("--") + asked},
            work.dir.string());
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "hostsim: the " + std::string(asked) +
                               " could not be written to standard output: No space left on "
                               "device\n");
    }
}

// With the page built in (HOSTSIM_BUILD_VIEW), --view writes it; without, hostsim refuses the
// option before the session starts, saying how to build it, and writes nothing.
TEST(Options, ViewWritesThePageOrIsRefusedWhereItIsNotBuilt)
{
    Work work;
    fs::path page = work.dir / "page.html";
    RunResult run = run_hostsim(
        {"--scene", scene, "--script", "/dev/null", "--view", page.string()}, work.dir.string());
#ifdef HOSTSIM_VIEW_PAGE
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(page);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.rfind("<!DOCTYPE html>", 0), 0u) << written.substr(0, 200);
#else
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(
        run.err.find("--view " + page.string() +
                     ": this hostsim is built without the 3D page (cmake -DHOSTSIM_BUILD_VIEW=ON"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(page));
#endif
}

}   // namespace
