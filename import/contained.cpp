// Child processes for the import's work (contained.h). The signals that end the importer are
// caught only to be passed on: the handler sends each to every child still running and notes
// it; the parent then waits for its children, says what happened and ends by the same signal.
#include "contained.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const std::array<int, 3> stopping = {SIGTERM, SIGINT, SIGHUP};

// What the handler reads: the children's ids (0 once a child has been waited for, so that a
// reused id is never signalled) and the signal that came.
const std::size_t most_children = 256;
volatile pid_t child_ids[most_children];
volatile sig_atomic_t child_count = 0;
volatile sig_atomic_t received = 0;

extern "C" void pass_on(int signal)
{
    received = signal;
    for (sig_atomic_t i = 0; i < child_count; ++i)
        if (child_ids[i] > 0)
            kill(child_ids[i], signal);
}

struct Started {
    pid_t pid;
    int channel;
    std::string told;   // the last whole line, then what has come of the next
    bool open = true;
};

std::vector<Started> started;
struct sigaction before[stopping.size()];

sigset_t stopping_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : stopping)
        sigaddset(&set, signal);
    return set;
}

// Keeps the last whole line of what a child told, and what has come of the next.
void keep_last_line(std::string &told)
{
    std::size_t end = told.rfind('\n');
    if (end == std::string::npos || end == 0)
        return;
    std::size_t before_end = told.rfind('\n', end - 1);
    if (before_end != std::string::npos)
        told.erase(0, before_end + 1);
}

// In the child, before its work: dies with its parent, takes the stopping signals as if never
// caught and a closed pipe as a failed write.
void become_child(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)   // the parent died before the line above
        _exit(1);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal : stopping)
        sigaction(signal, &plain, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set = stopping_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}   // namespace

void ChildChannel::tell(const std::string &where) const
{
    std::string line = where + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        ssize_t n = write(fd_, line.data() + sent, line.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;   // the parent is gone; nothing to tell
        sent += std::size_t(n);
    }
}

Children::Children()
{
    struct sigaction handler {};
    handler.sa_handler = pass_on;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < stopping.size(); ++i)
        sigaction(stopping[i], &handler, &before[i]);
}

Children::~Children()
{
    for (Started &child : started) {
        kill(child.pid, SIGKILL);
        while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        if (child.open)
            close(child.channel);
    }
    started.clear();
    child_count = 0;
    for (std::size_t i = 0; i < stopping.size(); ++i)
        sigaction(stopping[i], &before[i], nullptr);
}

bool Children::start(const std::function<int(const ChildChannel &)> &work, std::string &error)
{
    if (started.size() == most_children) {
        error = "too many children";
        return false;
    }
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The stopping signals held until the child is known to the handler (in the parent) or
    // has its own handling (in the child).
    sigset_t set = stopping_set(), was;
    sigprocmask(SIG_BLOCK, &set, &was);
    std::fflush(nullptr);
    const pid_t parent = getpid();
    pid_t pid = received ? -1 : fork();
    if (pid == 0) {
        close(channel[0]);
        become_child(parent);
        int status = work(ChildChannel(channel[1]));
        std::fflush(nullptr);
        _exit(status);
    }
    if (pid > 0) {
        child_ids[child_count] = pid;
        child_count = child_count + 1;
        started.push_back({pid, channel[0], "", true});
    } else {
        error = received ? strsignal(received) : std::strerror(errno);
        close(channel[0]);
    }
    close(channel[1]);
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return pid > 0;
}

std::vector<ChildEnd> Children::wait()
{
    std::vector<pollfd> polled;
    for (;;) {
        polled.clear();
        for (const Started &child : started)
            if (child.open)
                polled.push_back({child.channel, POLLIN, 0});
        if (polled.empty())
            break;
        if (poll(polled.data(), polled.size(), -1) < 0)
            continue;   // a signal, passed on already
        for (Started &child : started) {
            if (!child.open)
                continue;
            char buffer[4096];
            ssize_t n = read(child.channel, buffer, sizeof buffer);
            if (n > 0) {
                child.told.append(buffer, std::size_t(n));
                keep_last_line(child.told);
            } else if (n == 0 || errno != EINTR) {
                close(child.channel);
                child.open = false;
            }
        }
    }
    std::vector<ChildEnd> ends;
    for (std::size_t i = 0; i < started.size(); ++i) {
        Started &child = started[i];
        // Ended but not yet reaped, the id is still its own: taken from the handler's list,
        // then reaped.
        siginfo_t info;
        while (waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        child_ids[i] = 0;
        int status = 0;
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        ChildEnd end;
        end.pid = child.pid;
        end.exited = WIFEXITED(status);
        end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
        std::size_t line = child.told.find('\n');
        end.told = line == std::string::npos ? "" : child.told.substr(0, line);
        ends.push_back(end);
    }
    started.clear();
    child_count = 0;
    return ends;
}

int Children::stopped_by() const
{
    return received;
}

void end_by(int signal)
{
    std::fflush(nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);   // should the signal not end it
}

void remove_temporaries(const std::string &path, pid_t pid)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        return;
    const std::string prefix = "." + file.filename().string() + "." + std::to_string(pid) + ".";
    for (fs::directory_iterator entry(file.parent_path(), ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        std::error_code not_removed;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            fs::remove(entry->path(), not_removed);
    }
}
