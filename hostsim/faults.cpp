// Fault plans from the command line, and the log of every toolkit call the add-in made.
#include "hostsim.h"
#include "standin.h"
#include "toolkit.h"   // PRO_TK_NO_ERROR, PRO_TK_GENERAL_ERROR
#include "output.h"

#ifndef _WIN32
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// An error status written in text (a whole number, not PRO_TK_NO_ERROR) into status.
bool error_status(const std::string &text, int &status)
{
    try {
        size_t used = 0;
        status = std::stoi(text, &used);
        return used == text.size() && status != PRO_TK_NO_ERROR;
    } catch (const std::exception &) {
        return false;
    }
}

}   // namespace

// "K" or "K:STATUS": the K-th toolkit call (from 1) fails, with STATUS (not PRO_TK_NO_ERROR) or
// PRO_TK_GENERAL_ERROR.
Status plan_fault_option(const std::string &option, const std::string &text, bool onwards)
{
    size_t colon = text.find(':');
    long first = 0;
    int status = PRO_TK_GENERAL_ERROR;
    try {
        size_t used = 0;
        first = std::stol(text.substr(0, colon), &used);
        if (used != (colon == std::string::npos ? text.size() : colon) || first < 1)
            throw std::invalid_argument(text);
        if (colon != std::string::npos && !error_status(text.substr(colon + 1), status))
            throw std::invalid_argument(text);
    } catch (const std::exception &) {
        return Status::error(option + " " + text +
                             ": expected K or K:STATUS, K a call number from 1, STATUS an error "
                             "status");
    }
    plan_fault(first, status, onwards);
    return Status();
}

// One line a toolkit call: its number (0: a release, never failed), its name, its call site
// as an offset from user_initialize_plus, and "failed" when the plan failed it.
Status write_call_log(const std::string &path)
{
    return write_output(path, [](std::FILE *out) {
        for (const CallRecord &call : call_log()) {
            std::string line = std::to_string(call.number) + ' ' + call.name + ' ' +
                               std::to_string(call.site) + (call.failed ? " failed\n" : "\n");
            std::fputs(line.c_str(), out);
        }
        return !std::ferror(out);
    });
}

// ---- the fault sweep (--fault-sweep) -----------------------------------------------------------
// One process plays the session without a fault; before each numbered call K it forks one run
// a plan, which fails call K (and so on) and plays the session to its end, and waits for it.
// A forked run is the run of a fresh hostsim with that plan: what the parent wrote before the
// fork is copied into the run's own files, and everything after it is the run's own. So every
// plan of every call is played from call K on, never again from the start.
#ifndef _WIN32
namespace {

struct SweepPlan {
    std::string mode;     // "fail-call" or "fail-from", as the option
    std::string status;   // "" or ":STATUS", as written after K
    int code;             // the status the failed call answers
    bool onwards;
};

struct Sweep {
    Options *options = nullptr;
    std::vector<SweepPlan> plans;
};
Sweep sweep;

// A file of the run named run, in its own folder (a folder of thousands of files would slow
// every save in it: the safe writer looks through the folder for temporaries left behind).
std::string sweep_file(const std::string &run, const char *name)
{
    return sweep.options->fault_sweep + "/" + run + "/" + name;
}

// The sweep's refusal of what it could not do with path, errno telling why.
Status sweep_failure(const std::string &what)
{
    return Status::error("--fault-sweep: " + what + ": " + std::strerror(errno));
}

// Standard output or error (fd) to a new file at path, holding what the parent had written to
// it so far (read with pread, which leaves the offset both share alone).
Status reopen_with_copy(int fd, const std::string &path)
{
    int copy = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (copy == -1)
        return sweep_failure(path);
    char buffer[65536];
    Status copied;
    for (off_t at = 0; copied.is_ok();) {
        ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got == -1 && errno == EINTR)
            continue;
        if (got == -1)
            copied = sweep_failure("cannot read back " + path);
        if (got <= 0)
            break;
        for (ssize_t done = 0; done < got && copied.is_ok();) {
            ssize_t put = write(copy, buffer + done, static_cast<size_t>(got - done));
            if (put == -1 && errno != EINTR)
                copied = sweep_failure(path);
            done += put > 0 ? put : 0;
        }
        at += got;
    }
    if (copied.is_ok() && dup2(copy, fd) == -1)
        copied = sweep_failure(path);
    close(copy);
    return copied;
}

// The folder of the run named run.
Status make_run_folder(const std::string &run)
{
    std::string folder = sweep.options->fault_sweep + "/" + run;
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return sweep_failure(folder);
    return Status();
}

// The files of the run named run: its transcript, standard error, models and call log.
Status write_run_to(const std::string &run, bool copy_so_far)
{
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        std::string path = sweep_file(run, fd == STDOUT_FILENO ? "out" : "err");
        if (copy_so_far) {
            if (Status copied = reopen_with_copy(fd, path); !copied.is_ok())
                return copied;
            continue;
        }
        int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
        Status opened = file == -1 || dup2(file, fd) == -1 ? sweep_failure(path) : Status();
        if (file != -1)
            close(file);
        if (!opened.is_ok())
            return opened;
    }
    sweep.options->save = sweep_file(run, "saved.json");
    sweep.options->call_log = sweep_file(run, "calls");
    return Status();
}

// Where each file the process has open stands (the script, a file on standard input; not standard
// output and error, which a forked run replaces): a forked run shares these offsets, and what it
// reads must not move the sweep's own run on.
std::vector<std::pair<int, off_t>> file_offsets()
{
    std::vector<int> open_files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec))
        open_files.push_back(std::atoi(entry.path().filename().c_str()));
    if (ec || open_files.empty())
        for (int fd = 0; fd < 1024; ++fd)
            open_files.push_back(fd);
    std::vector<std::pair<int, off_t>> offsets;
    for (int fd : open_files) {
        off_t at = fd == STDOUT_FILENO || fd == STDERR_FILENO ? -1 : lseek(fd, 0, SEEK_CUR);
        if (at != -1)
            offsets.push_back({fd, at});
    }
    return offsets;
}

// In a forked run: its own files and its plan, then back to the call, which it fails. A run
// that cannot have files of its own ends here with status 2, told on standard error, which
// its status file records: played on, it would write its transcript into the sweep's own. It
// ends with _exit, not exit, for it is a copy of the sweep's process: the handlers and buffers
// an exit would run and flush are the sweep's, and no status of this call can reach main
// without the add-in playing on. The one place a library call ends hostsim.
void start_forked_run(const std::string &run, const SweepPlan &plan, long call)
{
    fork_before_calls(nullptr);
    if (Status files = write_run_to(run, true); !files.is_ok()) {
        std::fprintf(stderr, "hostsim: %s\n", shown_input(files.message(), 300).c_str());
        _exit(2);
    }
    plan_fault(call, plan.code, plan.onwards);
}

// The sweep's own run, once the forked run named run has ended: the offsets its files had,
// and the forked run's end in its status file.
Status end_forked_run(pid_t child, const std::string &run,
                      const std::vector<std::pair<int, off_t>> &offsets)
{
    int raw = 0;
    while (waitpid(child, &raw, 0) == -1)
        if (errno != EINTR)
            return sweep_failure("waiting for " + run);
    for (const auto &[fd, at] : offsets)
        lseek(fd, at, SEEK_SET);
    // the sweep's own record, read back at once: no safe writer's sync needed
    const std::string status = sweep_file(run, "status");
    std::FILE *out = std::fopen(status.c_str(), "w");
    if (!out ||
        std::fprintf(out, WIFEXITED(raw) ? "exit %d\n" : "signal %d\n",
                     WIFEXITED(raw) ? WEXITSTATUS(raw) : WTERMSIG(raw)) < 0 ||
        std::fclose(out) != 0)
        return sweep_failure(status);
    return Status();
}

Status fork_runs(long call)
{
    const std::vector<std::pair<int, off_t>> offsets = file_offsets();
    for (const SweepPlan &plan : sweep.plans) {
        const std::string run = plan.mode + "." + std::to_string(call) + plan.status;
        if (Status made = make_run_folder(run); !made.is_ok())
            return made;
        std::fflush(nullptr);   // nothing buffered is written twice
        pid_t child = fork();
        if (child == -1)
            return sweep_failure("cannot fork");
        if (child == 0) {
            start_forked_run(run, plan, call);
            return Status();
        }
        if (Status ended = end_forked_run(child, run, offsets); !ended.is_ok())
            return ended;
    }
    return Status();
}

// The fork before each call: a failure of the sweep ends the session (the stand-in ends the
// acts), told as main tells a refusal.
Status fork_before_call(long call)
{
    Status forked = fork_runs(call);
    return forked.is_ok() ? forked
                          : Status::error("hostsim: " + shown_input(forked.message(), 300));
}

}   // namespace
#endif

Status begin_fault_sweep(Options &options)
{
#ifdef _WIN32
    (void)options;
    return Status::error("--fault-sweep: forked runs need fork(), which Windows lacks");
#else
    sweep.options = &options;
    sweep.plans = {{"fail-call", "", PRO_TK_GENERAL_ERROR, false},
                   {"fail-from", "", PRO_TK_GENERAL_ERROR, true}};
    std::string statuses = options.sweep_statuses;
    for (size_t start = 0; !statuses.empty() && start <= statuses.size();) {
        size_t comma = std::min(statuses.find(',', start), statuses.size());
        std::string status = statuses.substr(start, comma - start);
        int code = 0;
        if (!error_status(status, code))
            return Status::error("--sweep-statuses " + statuses + ": " + status +
                                 " is no error status (a whole number, not 0)");
        sweep.plans.push_back({"fail-call", ":" + status, code, false});
        start = comma + 1;
    }
    struct stat folder;
    if (stat(options.fault_sweep.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return Status::error("--fault-sweep " + options.fault_sweep + ": not a folder");
    Status ready = make_run_folder("clean");
    if (ready.is_ok())
        ready = write_run_to("clean", false);
    if (ready.is_ok())
        fork_before_calls(fork_before_call);
    return ready;
#endif
}
