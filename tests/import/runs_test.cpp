// hostsim-import as a process among others: the signals that stop it, a child or a worker that
// dies while meshing or writing, inputs that would keep it waiting (a FIFO) or exhaust its stack
// (a chain of part files), options and standard streams that fail. Each case checks that nothing
// is left behind: no child, no worker, no output, no temporary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "contained.h"
#include "hostsim_run.h"
#include "step_fixtures.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string as1 = std::string(STEP_DATA) + "/as1.stp";
const std::string s1_folder = std::string(STEP_DATA) + "/s1";

class RunsTest : public WorkFolderTest {
protected:
    RunsTest() : WorkFolderTest("import_runs") {}

    // The importer with the arguments, ended by a time bound should it wait for ever.
    RunResult import(const std::vector<std::string> &args)
    {
        std::vector<std::string> bounded = {"60", IMPORTER};
        bounded.insert(bounded.end(), args.begin(), args.end());
        return run_program("timeout", bounded, work);
    }

    // What the folder holds besides the run's captured output.
    std::vector<std::string> left(const std::string &folder) const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name != "run.out" && name != "run.err")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A copy of S1 in work/s1; its top file.
std::string copy_s1(const std::string &work)
{
    fs::copy(s1_folder, work + "/s1");
    return work + "/s1/s1-tu-203.stp";
}

// The processes whose parent is pid.
std::vector<pid_t> children_of(pid_t pid)
{
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

bool running(pid_t pid)
{
    // a zombie no one reaps yet has ended too
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// hostsim-import at a terminal of its own (a pseudo-terminal, so its progress line is drawn), its
// output read as it comes.
class AtATerminal {
public:
    AtATerminal(const std::vector<std::string> &args, const std::string &folder)
    {
        pid = forkpty(&fd, nullptr, nullptr, nullptr);
        if (pid == 0) {
            std::vector<char *> argv = {const_cast<char *>(IMPORTER)};
            for (const std::string &arg : args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            if (chdir(folder.c_str()) == 0)
                execv(IMPORTER, argv.data());
            _exit(127);
        }
    }
    ~AtATerminal()
    {
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0)
            close(fd);
    }
    AtATerminal(const AtATerminal &) = delete;
    AtATerminal &operator=(const AtATerminal &) = delete;

    // Reads until what it has seen is done, false when the terminal closes first (every process
    // that had it has ended). A bound of minutes keeps a broken import from hanging the tests;
    // nothing here waits on time otherwise.
    bool read_until(const std::function<bool(const std::string &)> &done)
    {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!done(seen)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                bound - std::chrono::steady_clock::now());
            pollfd polled{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&polled, 1, int(left.count())) <= 0)
                return false;
            char buffer[4096];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            seen.append(buffer, std::size_t(n));
        }
        return true;
    }

    // Reads to the end and waits for the importer: its status as waitpid gives it. The lines
    // it wrote, the terminal's "\r\n" made "\n", after the last progress line taken away
    // ("\r\033[K"): what is left on the screen.
    int end(std::string &last)
    {
        read_until([](const std::string &) { return false; });
        waitpid(pid, &status, 0);
        last = std::regex_replace(seen, std::regex("\r\n"), "\n");
        std::size_t cleared = last.rfind("\033[K");
        last = cleared == std::string::npos ? last : last.substr(cleared + 3);
        return status;
    }

    pid_t pid = -1;
    int fd = -1;
    std::string seen;
    int status = -1;
};

std::string regex_quoted(const std::string &text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The parts whose meshing the progress line has shown (their nodes counted).
std::set<std::string> parts_meshing(const std::string &seen)
{
    static const std::regex nodes("\\(product \"([^\"]*)\"\\), [0-9]+ nodes");
    std::set<std::string> parts;
    for (std::sregex_iterator at(seen.begin(), seen.end(), nodes), end; at != end; ++at)
        parts.insert((*at)[1]);
    return parts;
}

// ---- files that would keep the import waiting or exhaust its stack --------------------------

// A FIFO, named first or for a part's shape, is refused before it is opened for reading (which
// would wait for a writer for ever), naming the file naming it.
TEST_F(RunsTest, AFifoIsRefusedWithoutWaiting)
{
    std::string top = copy_s1(work);
    fs::remove(work + "/s1/footback.stp");
    ASSERT_EQ(mkfifo((work + "/s1/footback.stp").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((work + "/named.stp").c_str(), 0600), 0);
    struct Case {
        std::string input, message;
    } cases[] = {
        {work + "/named.stp", work + "/named.stp: cannot be read: not a file"},
        {top, top + ": #57: product \"footback\" names #349 \"footback.stp\": " + work +
                  "/s1/footback.stp: cannot be read: not a file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        RunResult r = import({c.input, "-o", work + "/out.json"});
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "hostsim-import: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(work + "/out.json"));
    }
}

// Part files c0.stp … c(n-1).stp, each one product whose shape is the next file's; the last
// names `last` (nothing: a product without a shape).
void write_chain(const std::string &folder, int n, const std::string &last)
{
    for (int k = 0; k < n; ++k) {
        const std::string name = "'p" + std::to_string(k) + "'";
        const std::string next = k + 1 < n ? "c" + std::to_string(k + 1) + ".stp" : last;
        std::ofstream file(folder + "/c" + std::to_string(k) + ".stp", std::ios::binary);
        file << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('chain'),'2;1');\n"
                "FILE_NAME('chain','2026-01-01T00:00:00',('a'),('b'),'c','d','e');\n"
                "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
                "#1=APPLICATION_CONTEXT('automotive design');\n"
                "#2=PRODUCT_CONTEXT('',#1,'mechanical');\n"
                "#3=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n"
                "#4=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#5))"
                "REPRESENTATION_CONTEXT('',''));\n"
                "#5=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
                "#6=CARTESIAN_POINT('',(0.,0.,0.));\n#7=DIRECTION('',(0.,0.,1.));\n"
                "#8=DIRECTION('',(1.,0.,0.));\n#9=AXIS2_PLACEMENT_3D('',#6,#7,#8);\n"
             << "#10=PRODUCT(" << name << "," << name << ",'',(#2));\n"
             << "#11=PRODUCT_DEFINITION_FORMATION('','',#10);\n"
                "#12=PRODUCT_DEFINITION('design','',#11,#3);\n"
                "#13=PRODUCT_DEFINITION_SHAPE('','',#12);\n"
                "#14=SHAPE_REPRESENTATION('',(#9),#4);\n"
                "#15=SHAPE_DEFINITION_REPRESENTATION(#13,#14);\n";
        if (!next.empty())
            file << "#16=DOCUMENT_TYPE('geometry');\n#17=DOCUMENT_FILE('" << next
                 << "',' ',' ',#16,'','');\n"
                    "#18=PROPERTY_DEFINITION('external definition',' ',#17);\n"
                    "#19=PROPERTY_DEFINITION_REPRESENTATION(#18,#14);\n";
        file << "ENDSEC;\nEND-ISO-10303-21;\n";
    }
}

// 800 part files each naming the next, read with a stack of 256 KiB (the walk once recursed
// through each file); and as a loop, told by its first files, a count and its last.
TEST_F(RunsTest, AChainOfPartFilesIsWalkedWithoutRecursion)
{
    const int n = 800;
    const std::string small_stack = "ulimit -s 256 && exec \"$0\" \"$@\"";
    const std::string out = work + "/chain.json";
    fs::create_directory(work + "/chain");
    write_chain(work + "/chain", n, "");
    const std::vector<std::string> args = {"-c", small_stack, IMPORTER, work + "/chain/c0.stp",
                                           "-o", out};
    RunResult r = run_program("sh", args, work);
    EXPECT_TRUE(r.exited) << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(": 1 products (1 parts), 1 occurrences, "), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(out));
    fs::remove(out);

    write_chain(work + "/chain", n, "c0.stp");
    r = run_program("sh", args, work);
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 2);
    auto names = [this](int k) {
        return work + "/chain/c" + std::to_string(k) + ".stp: #12: product \"p" +
               std::to_string(k) + "\" names #17 \"c" + std::to_string((k + 1) % n) + ".stp\"";
    };
    EXPECT_EQ(r.err, "hostsim-import: " + names(0) + ": " + names(1) + ": (" +
                         std::to_string(n - 4) + " more files, each naming the next): " +
                         names(n - 2) + ": " + names(n - 1) +
                         ", which names this file again: a loop of files\n");
    EXPECT_FALSE(fs::exists(out));
}

// ---- signals and deaths ----------------------------------------------------------------------

// A signal that stops the importer while its child works stops the child too: the importer
// says so and ends by the same signal, the child is gone, nothing is written. Killed outright,
// the importer takes its child with it.
TEST_F(RunsTest, ASignalStopsTheChildAndLeavesNothing)
{
    const std::string top = copy_s1(work), out = work + "/s1.json";
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string err = work + "/err.txt";
        pid_t importer = fork();
        ASSERT_GE(importer, 0);
        if (importer == 0) {
            int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            execl(IMPORTER, IMPORTER, top.c_str(), "-o", out.c_str(), (char *)nullptr);
            _exit(127);
        }
        // until the child is at work (S1 takes seconds to read)
        std::vector<pid_t> child;
        for (int tries = 0; tries < 2000 && child.empty(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            child = children_of(importer);
        }
        ASSERT_EQ(child.size(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(importer, signal);
        int status = 0;
        ASSERT_EQ(waitpid(importer, &status, 0), importer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        for (int tries = 0; tries < 1000 && running(child[0]); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(running(child[0]));
        EXPECT_EQ(read_text(err),
                  signal == SIGKILL ? ""
                                    : "hostsim-import: " + top + ": stopped (" +
                                          strsignal(signal) + "); nothing written\n");
        fs::remove(err);
        EXPECT_EQ(left(work), std::vector<std::string>{"s1"});
        fs::remove(out);
    }
}

// A child that dies while writing is told as that, not as the reader's death, and leaves no
// temporary; a pipe closed under it is a write that failed.
TEST_F(RunsTest, AChildThatFailsWhileWritingLeavesNothing)
{
    const std::string out = work + "/out.json";
    struct Case {
        const char *name;
        std::string script;   // for bash: $0 the importer, $1 the output
        std::string input;
        int status;
        std::string message;
    } cases[] = {
        {"the file size limit", "ulimit -f 16 && exec \"$0\" \"$2\" -o \"$1\"", as1, 2,
         out + ": the import died while writing it (File size limit exceeded); nothing written"},
        {"a pipe closed", "\"$0\" \"$2\" -o - | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}",
         s1_folder + "/s1-tu-203.stp", 2, "-: cannot be written: Broken pipe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run_program("bash", {"-c", c.script, IMPORTER, out, c.input}, work);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "hostsim-import: " + c.message + "\n");
        EXPECT_EQ(left(work), std::vector<std::string>{});
    }
}

// A process of the import that dies while it meshes a long part (a wavy B-spline face: the
// progress line counts its nodes, so it is known to be meshing) is named with the part and the
// stage, whether it is the import's own process (--jobs 1) or a worker; a worker's death ends the
// other workers at once (one is stopped here, so the import could not end otherwise); a signal
// to the importer stops every worker. No process, output or temporary is left.
TEST_F(RunsTest, ADeathWhileMeshingIsNamedAndStopsEveryWorker)
{
    const std::string one = work + "/wavy.stp", two = work + "/wavies.stp";
    ASSERT_EQ(std::system((shell_quoted(WAVY_GEN) + " " + shell_quoted(one) + " 60 15").c_str()),
              0);
    {
        StepBuilder plant;
        TDF_Label top = plant.assembly("wavies");
        for (int k = 0; k < 2; ++k)
            plant.add(top, plant.part("wavy" + std::to_string(k), read_shape(one)),
                      placement(0, 0, 1, 0, 150.0 * k, 0, 0));
        ASSERT_TRUE(plant.write(two));
    }
    enum Target { import_process, a_worker, the_importer };
    const std::string died = "\\): OpenCASCADE's mesher died there \\(Killed\\); nothing written\n";
    struct Case {
        const char *name;
        std::string input, jobs;
        std::size_t parts;
        Target target;
        int signal;
        std::string message;   // a regular expression
    } cases[] = {
        {"the import's own process, --jobs 1", one, "1", 1, import_process, SIGKILL,
         "hostsim-import: " + regex_quoted(one) + ": #[0-9]+ \\(product \"wavy[^\"]*\"" + died},
        {"a worker of two, the other stopped", two, "2", 2, a_worker, SIGKILL,
         "hostsim-import: " + regex_quoted(two) + ": #[0-9]+ \\(product \"wavy[01]\"" + died},
        {"the importer, its workers meshing", two, "2", 2, the_importer, SIGTERM,
         "hostsim-import: " + regex_quoted(two) + ": stopped \\(Terminated\\); nothing written\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = work + "/out.json";
        AtATerminal importer({c.input, "-o", out, "--jobs", c.jobs}, work);
        ASSERT_GT(importer.pid, 0);
        ASSERT_TRUE(importer.read_until([&c](const std::string &seen) {
            return parts_meshing(seen).size() == c.parts;
        })) << importer.seen;
        std::vector<pid_t> child = children_of(importer.pid);
        ASSERT_EQ(child.size(), 1u);
        std::vector<pid_t> workers = children_of(child[0]);
        ASSERT_EQ(workers.size(), c.jobs == "1" ? 0u : c.parts);
        if (c.target == import_process)
            kill(child[0], c.signal);
        if (c.target == a_worker) {
            kill(workers[1], SIGSTOP);
            kill(workers[0], c.signal);
        }
        if (c.target == the_importer)
            kill(importer.pid, c.signal);
        std::string last;
        const int status = importer.end(last);
        if (c.target == the_importer)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_TRUE(std::regex_match(last, std::regex(c.message))) << last;
        for (pid_t pid : child)
            EXPECT_FALSE(running(pid));
        for (pid_t pid : workers)
            EXPECT_FALSE(running(pid));
        EXPECT_EQ(left(work), (std::vector<std::string>{"wavies.stp", "wavy.stp"}));
    }
}

// ---- options and standard streams ------------------------------------------------------------

// A count is decimal digits and nothing else, refused in plain words; standard output that
// cannot be written is a failure; the clean-up of an earlier run's temporary names this program.
TEST_F(RunsTest, CountsStreamsAndNotices)
{
    const std::string out = work + "/out.json";
    for (const std::string count : {"-1", "0x10", "1e3", "+5", " 5", "", "1234567890123456789"}) {
        SCOPED_TRACE("[" + count + "]");
        RunResult r = import({as1, "-o", out, "--max-triangles", count});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "--max-triangles: \"" + count +
                             "\" is not a count of triangles: a whole number from 0, in at most "
                             "18 decimal digits\nRun with --help for more information.\n");
        EXPECT_FALSE(fs::exists(out));
    }
    for (const std::string redirect : {">/dev/full", ">&-"}) {
        for (const std::string option : {"--version", "--help"}) {
            SCOPED_TRACE(option + " " + redirect);
            RunResult r = run_program(
                "sh", {"-c", "exec \"$0\" " + option + " " + redirect, IMPORTER}, work);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err.rfind("hostsim-import: cannot write to standard output: ", 0), 0u)
                << r.err;
        }
    }
    const std::string stale = work + "/.out.json.999999999.abcdef";
    std::ofstream(stale) << "half a scene";
    RunResult r = import({as1, "-o", out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("hostsim-import: removed " + stale +
                              ", left by process 999999999, which has ended\n",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(left(work), std::vector<std::string>{"out.json"});
}

// A child keeps where it is in memory its parent reads once it has ended: the last place told
// names its death, whatever it told before (a long place then a short one), a place too long
// is cut between characters, and a child that told nothing is named by the file read first.
TEST(ChildPlace, TheLastPlaceToldNamesADeath)
{
    const std::string part = "a.stp: #7 (product \"p\")";
    const std::string kana = "\xE3\x81\x82";   // one character, three bytes
    std::string long_place;
    for (int i = 0; i < 3000; ++i)   // 9,000 bytes, more than a place holds
        long_place += kana;
    const std::size_t kept = ChildChannel::place_bytes / 3;   // whole characters
    struct Told {
        Stage stage;
        std::string where;
    };
    const struct {
        const char *name;
        std::vector<Told> told;
        std::string message;
    } cases[] = {
        {"nothing told", {}, "first.stp: OpenCASCADE's reader died there (Killed); nothing written"},
        {"reading then meshing",
         {{Stage::reading, part}, {Stage::meshing, part}},
         part + ": OpenCASCADE's mesher died there (Killed); nothing written"},
        {"a long place then a short one",
         {{Stage::reading, long_place}, {Stage::reading, part}},
         part + ": OpenCASCADE's reader died there (Killed); nothing written"},
        {"a place too long",
         {{Stage::reading, part}, {Stage::meshing, long_place}},
         long_place.substr(0, 3 * kept) + ": OpenCASCADE's mesher died there (Killed); nothing written"},
        {"writing",
         {{Stage::meshing, part}, {Stage::writing, "scene.json"}},
         "scene.json: the import died while writing it (Killed); nothing written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Children children;
        std::string error;
        ASSERT_TRUE(children.start(
            [&c](const ChildChannel &parent) {
                for (const Told &t : c.told)
                    parent.tell(t.stage, t.where);
                raise(SIGKILL);
                return 0;
            },
            error))
            << error;
        const std::vector<ChildEnd> ends = children.wait();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_FALSE(ends[0].exited);
        EXPECT_EQ(ends[0].status, SIGKILL);
        EXPECT_EQ(ends[0].told, !c.told.empty());
        EXPECT_EQ(died(ends[0], "first.stp"), c.message);
    }
}

}   // namespace
