// Ctrl-C, a termination and a hang-up signal while the host waits for the next act: the session
// ends as at the end of a script (the open menu left, the add-in unloaded, the models saved),
// standard error says why, and the exit status is 128 + the signal's number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

const char *const scene = R"({ "current": "TOP", "models": [
  { "name": "TOP", "type": "assembly", "features": [ { "type": "csys", "name": "ASM_CS" } ] } ] })";

struct Interrupt {
    const char *name;
    int signal_number;
};

void PrintTo(const Interrupt &interrupt, std::ostream *out)
{
    *out << interrupt.name;
}

class Interrupts : public testing::TestWithParam<Interrupt> {};

}   // namespace

TEST_P(Interrupts, EndTheSessionAsTheEndOfTheScriptDoes)
{
    const Interrupt &interrupt = GetParam();
    fs::path work = fresh_folder(testing::TempDir(), "interrupt." + std::string(interrupt.name));
    std::ofstream(work / "scene.json") << scene;
    std::string out = (work / "out.txt").string(), err = (work / "err.txt").string();
    std::string saved = (work / "saved.json").string();

    // hostsim reads its acts from a pipe that stays open: it waits in the menu for the next one
    int acts[2];
    ASSERT_EQ(pipe(acts), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(acts[0], 0);
        close(acts[0]);
        close(acts[1]);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::string scene_path = (work / "scene.json").string();
        execl(HOSTSIM, HOSTSIM, "--scene", scene_path.c_str(), "--script", "-", "--save",
              saved.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(acts[0]);
    const std::string first_act = "menubar tMenuBar demo\n";
    ASSERT_EQ(write(acts[1], first_act.data(), first_act.size()), ssize_t(first_act.size()));
    // the menu is shown once the act is played; then hostsim waits
    for (int tries = 0; tries < 200 && read_text(out).find("menu demo:") == std::string::npos;
         ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(read_text(out).find("menu demo:"), std::string::npos) << read_text(err);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, interrupt.signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(acts[1]);

    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + interrupt.signal_number);
    EXPECT_EQ(read_text(err), "hostsim: " + std::string(interrupt.name) +
                                  ": the session ends here, as at the end of the acts\n");
    // the add-in saw the menu left and was unloaded: its last words are in the transcript
    std::string transcript = read_text(out);
    EXPECT_NE(transcript.find("demo END"), std::string::npos) << transcript;
    EXPECT_NE(read_text(saved).find("\"current\": \"TOP\""), std::string::npos) << "not saved";
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Runner, Interrupts,
                         testing::Values(Interrupt{"SIGINT", SIGINT}, Interrupt{"SIGTERM", SIGTERM},
                                         Interrupt{"SIGHUP", SIGHUP}),
                         [](const testing::TestParamInfo<Interrupt> &info) {
                             return std::string(info.param.name);
                         });
