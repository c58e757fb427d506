// Every file call a save, a load, the script's read and the text folder's check make, failed in
// turn through the file-system seam (FailingEnv, tests/support/failing_env.h): each failure is
// told with the file and the reason, never taken for success; a save leaves the file it
// replaces as it was and no temporary beside it, a load leaves the models as they were. The calls
// are those a run without a failure makes, counted first, so a new call in the writer or the
// readers is failed too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "failing_env.h"
#include "input.h"
#include "output.h"
#include "scene.h"
#include "session.h"
#include "status_check.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, taken away at the end.
struct Folder {
    fs::path dir;
    explicit Folder(const std::string &name)
        : dir(fs::path(testing::TempDir()) / (name + "." + std::to_string(getpid())))
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string text_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A part of csys_count coordinate systems in an assembly: saved, some tens of kilobytes, so the
// save writes in several pieces and a failure can come between them.
std::string scene_of(int csys_count)
{
    std::string features;
    for (int i = 0; i < csys_count; ++i)
        features += std::string(i ? ", " : "") + "{ \"type\": \"csys\", \"name\": \"CS" +
                    std::to_string(i) + "\" }";
    return "{ \"current\": \"TOP\", \"models\": [\n"
           "  { \"name\": \"LAYOUT\", \"type\": \"part\", \"features\": [ " +
           features +
           " ] },\n"
           "  { \"name\": \"TOP\", \"type\": \"assembly\", \"features\": [\n"
           "    { \"type\": \"csys\", \"name\": \"ASM_CS\" },\n"
           "    { \"type\": \"component\", \"model\": \"LAYOUT\" } ] } ] }\n";
}

// The reason a failed call is told with: the seam's own for a call that answers a status, the
// system's for a read or a write, which fail as the stream's error.
std::string reason_of(FailingEnv::Kind kind)
{
    if (kind == FailingEnv::Write)
        return "Input/output error";
    if (kind == FailingEnv::Read)
        return "a read failed";
    return FailingEnv::reason(kind);
}

long count_of(const std::vector<FailingEnv::Kind> &calls, FailingEnv::Kind kind)
{
    return std::count(calls.begin(), calls.end(), kind);
}

// The targets of a save: a file replaced, a new file, a device written straight through.
struct SaveCase {
    const char *name;
    enum Target { Existing, New, Device } target;
};

const SaveCase save_cases[] = {
    {"an existing file", SaveCase::Existing},
    {"a new file", SaveCase::New},
    {"a device", SaveCase::Device},
};

TEST(FileFailures, EveryCallOfASaveFailedInTurnIsToldAndLeavesTheFileAsItWas)
{
    ModelState models;
    ASSERT_TRUE(succeeded(load_scene_text(models, scene_of(400), "scene.json")));
    for (const SaveCase &c : save_cases) {
        SCOPED_TRACE(c.name);
        Folder folder("save_failures");
        std::string path =
            c.target == SaveCase::Device ? "/dev/null" : (folder.dir / "models.json").string();
        auto set_up = [&] {
            if (c.target == SaveCase::Existing)
                std::ofstream(path) << "old models";
            else if (c.target == SaveCase::New)
                fs::remove(path);
        };

        set_up();
        FailingEnv counting;
        ASSERT_TRUE(succeeded(save_scene(models, path, counting)));
        const std::vector<FailingEnv::Kind> calls = counting.calls();
        ASSERT_GE(count_of(calls, FailingEnv::Write), 2) << "the save is written in one piece";
        if (c.target == SaveCase::Device) {
            EXPECT_EQ(count_of(calls, FailingEnv::OpenStream), 1);
        } else {
            EXPECT_EQ(text_of(path), scene_text(models));
            for (FailingEnv::Kind kind : {FailingEnv::InspectOutput, FailingEnv::CreateTemporary,
                                          FailingEnv::SyncAndClose, FailingEnv::MoveIntoPlace})
                EXPECT_EQ(count_of(calls, kind), 1) << FailingEnv::name(kind);
        }

        for (std::size_t k = 1; k <= calls.size(); ++k) {
            FailingEnv::Kind kind = calls[k - 1];
            SCOPED_TRACE("call " + std::to_string(k) + ", " + FailingEnv::name(kind));
            set_up();
            FailingEnv env;
            env.fail_call(static_cast<long>(k));
            Status saved = save_scene(models, path, env);
            EXPECT_FALSE(saved.is_ok());
            EXPECT_TRUE(env.failed());
            EXPECT_EQ(saved.message(), path + ": cannot be written: " + reason_of(kind));
            if (c.target == SaveCase::Device)
                continue;
            if (c.target == SaveCase::Existing) {
                EXPECT_EQ(folder.names(), std::vector<std::string>{"models.json"});
                EXPECT_EQ(text_of(path), "old models");
            } else {
                EXPECT_EQ(folder.names(), std::vector<std::string>{});
            }
        }
    }
}

// The n-th call of one kind: each write of the save in turn.
TEST(FileFailures, EachWriteOfASaveFailedIsTold)
{
    ModelState models;
    ASSERT_TRUE(succeeded(load_scene_text(models, scene_of(400), "scene.json")));
    Folder folder("write_failures");
    std::string path = (folder.dir / "models.json").string();
    FailingEnv counting;
    ASSERT_TRUE(succeeded(save_scene(models, path, counting)));
    long writes = count_of(counting.calls(), FailingEnv::Write);
    for (long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes));
        std::ofstream(path) << "old models";
        FailingEnv env;
        env.fail_call(n, FailingEnv::Write);
        EXPECT_FALSE(save_scene(models, path, env).is_ok());
        EXPECT_TRUE(env.failed());
        EXPECT_EQ(text_of(path), "old models");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"models.json"});
    }
}

// The readers: the scene loader (a regular file streamed) and the text files' reader.
struct LoadCase {
    const char *name;
    std::function<Status(const std::string &path, ModelState &models, Env &env)> read;
};

const LoadCase load_cases[] = {
    {"load_scene", [](const std::string &path, ModelState &models,
                      Env &env) { return load_scene(models, path, env); }},
    {"read_input",
     [](const std::string &path, ModelState &models, Env &env) {
         std::string text;
         Status read = read_input(path, text_size_cap, text, env);
         return read.is_ok() ? load_scene_text(models, text, path) : read;
     }},
};

TEST(FileFailures, EveryCallOfALoadFailedInTurnIsToldAndChangesNoModel)
{
    Folder folder("load_failures");
    std::string path = (folder.dir / "scene.json").string();
    std::ofstream(path) << scene_of(400);
    ModelState before;
    ASSERT_TRUE(succeeded(load_scene_text(before, scene_of(3), "before.json")));
    const std::string before_text = scene_text(before);
    for (const LoadCase &c : load_cases) {
        SCOPED_TRACE(c.name);
        FailingEnv counting;
        ModelState loaded;
        ASSERT_TRUE(succeeded(c.read(path, loaded, counting)));
        const std::vector<FailingEnv::Kind> calls = counting.calls();
        for (FailingEnv::Kind kind : {FailingEnv::InspectInput, FailingEnv::OpenInput})
            EXPECT_GE(count_of(calls, kind), 1) << FailingEnv::name(kind);
        EXPECT_GE(count_of(calls, FailingEnv::Read), 2) << "the text and its end";

        for (std::size_t k = 1; k <= calls.size(); ++k) {
            FailingEnv::Kind kind = calls[k - 1];
            SCOPED_TRACE("call " + std::to_string(k) + ", " + FailingEnv::name(kind));
            FailingEnv env;
            env.fail_call(static_cast<long>(k));
            ModelState models = before;
            Status read = c.read(path, models, env);
            EXPECT_FALSE(read.is_ok());
            EXPECT_TRUE(env.failed());
            EXPECT_EQ(read.message(), path + ": cannot be read: " + reason_of(kind));
            EXPECT_EQ(scene_text(models), before_text);
        }
    }
}

// check_output's probe: a failure to make or inspect is told, and the probe is never left.
TEST(FileFailures, TheCheckBeforeASessionToldEveryFailureAndLeavesNothing)
{
    Folder folder("check_failures");
    std::string path = (folder.dir / "models.json").string();
    FailingEnv counting;
    Status checked = check_output(path, counting);
    ASSERT_TRUE(checked.is_ok()) << checked.message();
    const std::vector<FailingEnv::Kind> calls = counting.calls();
    ASSERT_EQ(calls, (std::vector<FailingEnv::Kind>{FailingEnv::InspectOutput,
                                                    FailingEnv::CreateTemporary}));
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        SCOPED_TRACE(FailingEnv::name(calls[k - 1]));
        FailingEnv env;
        env.fail_call(static_cast<long>(k));
        checked = check_output(path, env);
        EXPECT_EQ(checked.message(),
                  path + ": cannot be written: " + FailingEnv::reason(calls[k - 1]));
        EXPECT_EQ(folder.names(), std::vector<std::string>{});
    }
}

// The script: its check, its opening and every read, failed in turn. A failed read ends the
// acts, told with the line it stopped before; it is never taken for the script's end.
TEST(FileFailures, EveryCallOfTheScriptsReadFailedInTurnIsTold)
{
    Folder folder("script_failures");
    std::string path = (folder.dir / "script.txt").string();
    const int lines = 300;   // some kilobytes: several reads
    {
        std::ofstream script(path);
        for (int i = 1; i <= lines; ++i)
            script << "# a comment, line " << i << " of the acts\n";
    }
    session() = Session();
    FailingEnv counting;
    ASSERT_TRUE(succeeded(open_script(path, counting)));
    play_acts();
    ASSERT_TRUE(succeeded(acts_status()));
    session().script.file.reset();
    const std::vector<FailingEnv::Kind> calls = counting.calls();
    ASSERT_GE(count_of(calls, FailingEnv::Read), 3) << "the script is read in one piece";

    long last_line = 0;
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        FailingEnv::Kind kind = calls[k - 1];
        SCOPED_TRACE("call " + std::to_string(k) + ", " + FailingEnv::name(kind));
        session() = Session();
        FailingEnv env;
        env.fail_call(static_cast<long>(k));
        Status opened = open_script(path, env);
        if (kind != FailingEnv::Read) {
            EXPECT_EQ(opened.message(), "cannot read script " + path + ": " + reason_of(kind));
            continue;
        }
        ASSERT_TRUE(succeeded(opened));
        play_acts();
        EXPECT_TRUE(env.failed());
        const std::string told = acts_status().message();
        const std::string end = ": the script cannot be read: Input/output error";
        ASSERT_EQ(told.rfind(path + ":", 0), 0u) << told;
        ASSERT_GT(told.size(), path.size() + end.size());
        EXPECT_EQ(told.substr(told.size() - end.size()), end);
        long line = std::stol(told.substr(path.size() + 1));
        EXPECT_GT(line, last_line) << "each later read fails at a later line";
        EXPECT_LE(line, lines + 1);
        last_line = line;
        session().script.file.reset();   // its stream is env's, which ends here
    }
    EXPECT_EQ(last_line, lines + 1) << "the read at the end, failed, is told too";
    session() = Session();
}

// The text folder's check at start-up: its listing and its menus/ listing, and every file read
// in them, failed in turn.
TEST(FileFailures, EveryCallOfTheTextFolderCheckFailedInTurnIsTold)
{
    Folder folder("text_failures");
    const std::string dir = folder.dir.string(), menus = dir + "/menus";
    fs::create_directories(menus);
    const std::vector<std::string> files = {dir + "/msg_one.txt", dir + "/msg_two.txt",
                                            menus + "/menu.mnu"};
    for (const std::string &file : files)
        std::ofstream(file) << "a text of the add-in\n";
    FailingEnv counting;
    ASSERT_TRUE(succeeded(check_text_dir(dir, counting)));
    const std::vector<FailingEnv::Kind> calls = counting.calls();
    EXPECT_EQ(count_of(calls, FailingEnv::ListFolder), 2);
    EXPECT_EQ(count_of(calls, FailingEnv::OpenInput), 3);

    long listings = 0;
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        FailingEnv::Kind kind = calls[k - 1];
        SCOPED_TRACE("call " + std::to_string(k) + ", " + FailingEnv::name(kind));
        FailingEnv env;
        env.fail_call(static_cast<long>(k));
        Status checked = check_text_dir(dir, env);
        EXPECT_TRUE(env.failed());
        if (kind == FailingEnv::ListFolder) {
            EXPECT_EQ(checked.message(), "text folder " + (listings++ ? menus : dir) +
                                             ": cannot be read: " + reason_of(kind));
            continue;
        }
        const std::string &told = checked.message();
        const std::string end = ": cannot be read: " + reason_of(kind);
        ASSERT_GT(told.size(), end.size()) << told;
        EXPECT_EQ(told.substr(told.size() - end.size()), end);
        EXPECT_NE(std::find(files.begin(), files.end(), told.substr(0, told.size() - end.size())),
                  files.end())
            << told;
    }
}

}   // namespace
