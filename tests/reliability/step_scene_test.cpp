// hostsim FILE.stp: a STEP file given as the scene is imported into FILE.json beside it with the
// build's hostsim-import, and the session runs on it; a FILE.json already there is refused,
// naming it; a build without the importer says how to get one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

struct Work {
    fs::path dir = fs::path(testing::TempDir()) / ("step_scene." + std::to_string(getpid()));
    Work() { fs::create_directories(dir); }
    ~Work() { fs::remove_all(dir); }
};

TEST(StepScene, AStepFileIsImportedBesideItThenRunOrToldHowToImportIt)
{
    Work work;
    fs::path step = work.dir / "plant.stp", scene = work.dir / "plant.json";
    fs::copy_file(SOURCE_DIR "/tests/data/step/as1.stp", step);
    {
        std::ofstream script(work.dir / "script.txt");
        script << "menubar tMenuBar demo\nmenu QUIT\n";
    }
    std::vector<std::string> args = {step.string(), "--script", (work.dir / "script.txt").string()};
    RunResult run = run_hostsim(args, work.dir.string());
#ifdef IMPORTER
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("hostsim-import: " + step.string() + ": "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("hostsim-import"), std::string::npos) << "the importer's line is no transcript line";
    EXPECT_EQ(run.out.find("menu demo: "), 0u) << run.out;
    ASSERT_TRUE(fs::exists(scene));
    std::ifstream imported(scene);
    std::string first_line;
    std::getline(imported, first_line);
    EXPECT_EQ(first_line, "{");
    // the scene beside it is never written over: the person is told to run it
    run = run_hostsim(args, work.dir.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("hostsim: " + step.string() + " is a STEP file, and " + scene.string() +
                           " is already beside it: hostsim " + scene.string() + " runs that"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
#else
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "hostsim: " + step.string() +
                           " is a STEP file; import it with hostsim-import (build it with make)\n");
    EXPECT_FALSE(fs::exists(scene));
#endif
}

}   // namespace
