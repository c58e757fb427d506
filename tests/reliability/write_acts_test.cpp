// The acts save and view: the models and the 3D page written while the session runs, to the
// file the act names or else that of --save or --view, refused for the files --save and --view
// are refused for (a file the session reads, another output's file, one that cannot be written)
// and for standard output, which holds the transcript.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

const std::string scene = SOURCE_DIR "/examples/placement/scene.json";

// The placement demo's acts: a coordinate system made, the motor constrained to it.
const char *const placing = "menubar tMenuBar demo\n"
                            "menu 拘束配置.\n"
                            "pick MOTOR\n"
                            "menu QUIT\n";

class WriteActs : public testing::Test {
protected:
    fs::path work;

    void SetUp() override
    {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        work = fresh_folder(testing::TempDir(), "acts." + std::string(info->name()));
        fs::create_directories(work / "run");
    }

    void TearDown() override { fs::remove_all(work); }

    std::string at(const std::string &name) const { return (work / name).string(); }

    RunResult play(const std::string &acts, std::vector<std::string> more = {})
    {
        std::ofstream(work / "script.txt") << acts;
        std::vector<std::string> args = {"--scene", scene, "--script", at("script.txt")};
        args.insert(args.end(), more.begin(), more.end());
        return run_hostsim(args, at("run"));
    }
};

}   // namespace

// A save keeps the models of its moment: before the placement they are the scene as loaded,
// after it they are what --save writes at the end; each save is told on standard error, and the
// transcript is the one the acts give without them.
TEST_F(WriteActs, SaveKeepsTheModelsOfItsMoment)
{
    RunResult plain = play(placing, {"--save", at("end.json")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    RunResult loaded = play("", {"--save", at("loaded.json")});
    ASSERT_EQ(loaded.status, 0) << loaded.err;

    RunResult run = play("save " + at("before.json") + "\n" + placing + "save\n",
                         {"--save", at("default.json")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(read_text(at("before.json")), read_text(at("loaded.json")));
    EXPECT_EQ(read_text(at("default.json")), read_text(at("end.json")));
    EXPECT_NE(read_text(at("before.json")), read_text(at("end.json")));
    EXPECT_EQ(run.err, "hostsim: the models were saved to " + at("before.json") + "\n" +
                           "hostsim: the models were saved to " + at("default.json") + "\n");
}

// What the act may not write ends a script (status 2) naming the act and why, before anything
// is written; the file the act named is left as it was.
TEST_F(WriteActs, RefusedAsTheOptionsAreAndNeverIntoTheTranscript)
{
    std::ofstream(work / "kept.log") << "kept";
    struct {
        std::string act;
        std::vector<std::string> args;
        std::string told;
    } cases[] = {
        {"save", {}, "save: save needs a FILE: hostsim was started without --save"},
        {"save " + scene, {}, ": names the scene; it is read, never written"},
        {"save " + at("script.txt"), {}, ": names the script; it is read, never written"},
        {"save -", {"--save", at("s.json")}, "save -: -: standard output holds the transcript"},
        // standard output under any name: the same file as the transcript's
        {"save /dev/stdout",
         {"--save", at("s.json")},
         "save /dev/stdout: /dev/stdout: names standard output, which holds the transcript"},
        {"save /dev/fd/1", {}, "/dev/fd/1: names standard output"},
        {"save " + at("run/run.out"), {}, "run.out: names standard output"},
        {"save " + at("kept.log"),
         {"--call-log", at("kept.log")},
         ": names the file of --call-log too"},
        {"save " + at("no/such/folder.json"), {}, "cannot be written"},
#ifdef HOSTSIM_VIEW_PAGE
        {"view " + at("page.html"), {}, "view in a script needs --view"},
        {"view " + at("s.json"),
         {"--view", at("p.html"), "--save", at("s.json")},
         ": names the file of --save too"},
#endif
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.act);
        RunResult run = play(c.act + "\n" + placing, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("script.txt:1: " + c.act.substr(0, c.act.find(' '))),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");   // no act was played
        EXPECT_EQ(read_text(at("kept.log")), "kept");
        EXPECT_FALSE(fs::exists(work / "page.html"));
    }
}

#ifdef HOSTSIM_VIEW_PAGE
// A view writes the page of its moment beside --view's, which is still written at the end.
TEST_F(WriteActs, ViewWritesThePageOfItsMoment)
{
    RunResult run =
        play(std::string(placing) + "view " + at("mid.html") + "\n", {"--view", at("end.html")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "hostsim: the 3D page was written to " + at("mid.html") + "\n");
    std::string mid = read_text(at("mid.html")), end = read_text(at("end.html"));
    EXPECT_EQ(mid.rfind("<!DOCTYPE html>", 0), 0u) << mid.substr(0, 200);
    EXPECT_EQ(mid, end);   // nothing changed after it
}
#endif
