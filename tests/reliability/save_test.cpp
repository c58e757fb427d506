// Saving as the runner does it: the models replace the target in one step, and whatever the
// target is (a link, a device, standard output, a file with its own mode or owner, a stale
// temporary beside it) nothing else is touched. A path that cannot be written, or a file the
// user could not open for writing, is found before the session; a write that fails is told.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

const char *const scene = R"({ "current": "TOP", "models": [
  { "name": "TOP", "type": "assembly", "features": [ { "type": "csys", "name": "ASM_CS" } ] } ] })";

class Saving : public testing::Test {
protected:
    fs::path work;
    std::string reference;    // the models as saved to a new plain file
    std::string transcript;   // the session's standard output

    void SetUp() override
    {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        work = fresh_folder(testing::TempDir(), "save." + std::string(info->name()));
        fs::create_directories(work / "run");
        std::ofstream(work / "scene.json") << scene;
        std::ofstream(work / "script.txt") << "";
        RunResult first = save_to((work / "reference.json").string());
        ASSERT_EQ(first.status, 0) << first.err;
        reference = read_text((work / "reference.json").string());
        transcript = first.out;
        ASSERT_NE(reference.find("\"current\": \"TOP\""), std::string::npos) << reference;
        fs::remove(work / "reference.json");
    }

    void TearDown() override { fs::remove_all(work); }

    RunResult save_to(const std::string &target, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"--scene",  (work / "scene.json").string(),
                                         "--script", (work / "script.txt").string(),
                                         "--save",   target};
        args.insert(args.end(), more.begin(), more.end());
        return run_hostsim(args, (work / "run").string());
    }

    // The names in a folder: a temporary left behind shows here.
    std::set<std::string> names_in(const fs::path &folder)
    {
        std::set<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// The path's own status (a link's, not its target's).
struct stat status_of(const fs::path &path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

mode_t file_mode(const fs::path &path)
{
    return status_of(path).st_mode;
}

}   // namespace

TEST_F(Saving, AnExistingFileIsReplacedAndKeepsItsMode)
{
    fs::path target = work / "models.json";
    std::ofstream(target) << "old models";
    chmod(target.c_str(), 0640);
    RunResult run = save_to(target.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(target.string()), reference);
    EXPECT_EQ(file_mode(target) & 07777, 0640u);
    EXPECT_EQ(names_in(work),
              (std::set<std::string>{"models.json", "run", "scene.json", "script.txt"}));
}

TEST_F(Saving, ANewFileGetsTheModeOfEveryNewFile)
{
    mode_t mask = umask(0);
    umask(mask);
    fs::path target = work / "new.json";
    RunResult run = save_to(target.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(target.string()), reference);
    EXPECT_EQ(file_mode(target) & 07777, 0666u & ~mask);
}

TEST_F(Saving, ALinkStaysALinkAndTheFileItNamesIsReplaced)
{
    fs::create_directories(work / "elsewhere");
    fs::path real = work / "elsewhere" / "real.json";
    std::ofstream(real) << "old models";
    chmod(real.c_str(), 0600);
    fs::create_symlink("elsewhere/real.json", work / "link.json");
    fs::create_symlink("link.json", work / "link_to_link.json");
    RunResult run = save_to((work / "link_to_link.json").string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(work / "link_to_link.json"));
    EXPECT_EQ(fs::read_symlink(work / "link.json"), "elsewhere/real.json");
    EXPECT_EQ(read_text(real.string()), reference);
    EXPECT_EQ(file_mode(real) & 07777, 0600u);
    EXPECT_EQ(names_in(work / "elsewhere"), std::set<std::string>{"real.json"});
}

TEST_F(Saving, ALinkWhereTheTemporaryUsedToBeIsNeverFollowed)
{
    fs::path victim = work / "victim.txt";
    std::ofstream(victim) << "not the models";
    fs::create_symlink("victim.txt", work / "models.json.part");
    fs::path target = work / "models.json";
    RunResult run = save_to(target.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(victim.string()), "not the models");
    EXPECT_EQ(fs::read_symlink(work / "models.json.part"), "victim.txt");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read_text(target.string()), reference);
}

TEST_F(Saving, ADeviceIsWrittenStraightThroughAndStaysADevice)
{
    // The machine's own /dev/null and /dev/full are never put at risk: nodes of the same
    // devices made here.
    fs::path null_device = work / "null", full_device = work / "full";
    if (mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full_device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here (not root)";

    RunResult run = save_to(null_device.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(S_ISCHR(file_mode(null_device)));

    // A device that takes nothing: the system's reason, status 2.
    run = save_to(full_device.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("full: cannot be written: No space left on device"), std::string::npos)
        << run.err;
    EXPECT_TRUE(S_ISCHR(file_mode(full_device)));
}

TEST_F(Saving, StandardOutputTakesTheModelsAfterTheTranscript)
{
    // "-", and a name of the process's own standard output (the run's output is a file here:
    // that file must be written to, never replaced).
    for (const char *target : {"-", "/dev/fd/1", "/proc/self/fd/1"}) {
        RunResult run = save_to(target);
        EXPECT_EQ(run.status, 0) << target << ": " << run.err;
        EXPECT_EQ(run.out, transcript + reference) << target;
    }
}

TEST_F(Saving, APathThatCannotBeWrittenIsFoundBeforeTheSession)
{
    // Tests run as root, for whom every folder is writable: a folder that is a file is not.
    std::ofstream(work / "plain.txt") << "a file";
    const std::vector<std::vector<std::string>> cases = {
        {"--save", (work / "plain.txt" / "models.json").string()},
        {"--save", (work / "models.json").string(), "--call-log",
         (work / "plain.txt" / "calls.txt").string()},
    };
    for (const std::vector<std::string> &args : cases) {
        std::vector<std::string> full = {"--scene", (work / "scene.json").string(), "--script",
                                         (work / "script.txt").string()};
        full.insert(full.end(), args.begin(), args.end());
        RunResult run = run_hostsim(full, (work / "run").string());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("plain.txt/"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": cannot be written: Not a directory"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "") << "the session was played";
        EXPECT_FALSE(fs::exists(work / "models.json"));
    }
}

namespace {

const uid_t nobody = 65534;   // nobody and nogroup
const gid_t nogroup = 65534;

}   // namespace

TEST_F(Saving, AFileTheUserCouldNotOpenForWritingIsRefusedBeforeTheSession)
{
    // The folder is the user's, so a rename alone would replace any of these. As root the test
    // saves as nobody; as another user it can make only the first case.
    bool root = geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "running as root without setpriv: cannot save as an ordinary user";
    fs::permissions(work, fs::perms::all);
    for (const char *name : {"scene.json", "script.txt"})
        fs::permissions(work / name, fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read);
    struct Case {
        const char *name;
        mode_t mode;
        uid_t owner;   // as root: the file's owner (nobody: the user saving)
    };
    const Case cases[] = {
        {"read_only.json", 0444, nobody},
        {"someone_elses.json", 0644, 0},
        {"someone_elses_device", S_IFCHR | 0600, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && c.owner == 0)
            continue;
        fs::path target = work / c.name;
        if (S_ISCHR(c.mode)) {
            ASSERT_EQ(mknod(target.c_str(), c.mode, makedev(1, 3)), 0);
        } else {
            std::ofstream(target) << "the user's models";
            chmod(target.c_str(), c.mode);
        }
        if (root) {
            ASSERT_EQ(chown(target.c_str(), c.owner, c.owner), 0);
        }
        std::vector<std::string> args = {"--scene",  (work / "scene.json").string(),
                                         "--script", (work / "script.txt").string(),
                                         "--save",   target.string()};
        RunResult run;
        if (root) {
            args.insert(args.begin(),
                        {"--reuid=65534", "--regid=65534", "--clear-groups", HOSTSIM});
            run = run_program("/usr/bin/setpriv", args, (work / "run").string());
        } else {
            run = run_hostsim(args, (work / "run").string());
        }
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(target.string() + ": cannot be written: Permission denied"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "") << "the session was played";
        EXPECT_EQ(file_mode(target), S_ISCHR(c.mode) ? c.mode : (S_IFREG | c.mode));
        if (root) {
            EXPECT_EQ(status_of(target).st_uid, c.owner);
        }
        if (!S_ISCHR(c.mode)) {
            EXPECT_EQ(read_text(target.string()), "the user's models");
        }
    }
}

TEST_F(Saving, AReplacedFileKeepsItsOwnerAndGroupWhereTheSystemLetsUs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    fs::path target = work / "theirs.json";
    std::ofstream(target) << "old models";
    ASSERT_EQ(chown(target.c_str(), nobody, nogroup), 0);
    chmod(target.c_str(), 0640);
    RunResult run = save_to(target.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(target.string()), reference);
    struct stat st = status_of(target);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nogroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Saving, TemporariesOfEndedSavesAreRemovedAndARunningOneIsNeverTouched)
{
    // a process id that has ended: a child's, waited for
    pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    std::string stale = ".models.json." + std::to_string(ended) + ".Ab3xYz";
    std::string running = ".models.json." + std::to_string(getpid()) + ".Qq9rSt";
    // not temporaries of this target: another target's, and names not of the form
    const std::string others[] = {".other.json." + std::to_string(ended) + ".Ab3xYz",
                                  ".models.json.0" + std::to_string(ended) + ".Ab3xYz",
                                  ".models.json." + std::to_string(ended) + "x.Ab3xYz"};
    for (const std::string &name : {stale, running, others[0], others[1], others[2]})
        std::ofstream(work / name) << "part of a save";
    std::string linked = ".models.json." + std::to_string(ended) + ".Linked";
    fs::create_symlink("scene.json", work / linked);

    RunResult run = save_to((work / "models.json").string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text((work / "models.json").string()), reference);
    std::set<std::string> left = names_in(work);
    EXPECT_EQ(left.count(stale), 0u);
    EXPECT_EQ(left.count(running), 1u) << "a running save's temporary was taken";
    for (const std::string &other : others)
        EXPECT_EQ(left.count(other), 1u) << other;
    EXPECT_TRUE(fs::is_symlink(work / linked)) << "a link was taken for a temporary";
    EXPECT_NE(run.err.find("removed " + (work / stale).string() + ", left by process " +
                           std::to_string(ended) + ", which has ended"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(running), std::string::npos) << run.err;
}

TEST_F(Saving, AWriteOverTheFileSizeLimitIsToldAndLeavesNoTemporary)
{
    // A scene larger than the limit (ulimit -f counts blocks of 512 or 1024 bytes: 2 KiB at most).
    std::string big =
        R"({ "current": "TOP", "models": [ { "name": "TOP", "type": "assembly", "features": [)";
    for (int i = 0; i < 200; ++i)
        big += std::string(i ? "," : "") + R"( { "type": "csys", "name": "CS)" + std::to_string(i) +
               "\" }";
    std::ofstream(work / "scene.json") << big << " ] } ] }";
    fs::create_directories(work / "out");
    std::ofstream(work / "out" / "models.json") << "old models";
    RunResult run =
        run_program("/bin/sh",
                    {"-c", "ulimit -f 2 && exec \"$0\" \"$@\"", HOSTSIM, "--scene",
                     (work / "scene.json").string(), "--script", (work / "script.txt").string(),
                     "--save", (work / "out" / "models.json").string()},
                    (work / "run").string());
    EXPECT_TRUE(run.exited) << "killed by signal " << run.status;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("models.json: cannot be written: File too large"), std::string::npos)
        << run.err;
    EXPECT_EQ(read_text((work / "out" / "models.json").string()), "old models");
    EXPECT_EQ(names_in(work / "out"), std::set<std::string>{"models.json"});
}
