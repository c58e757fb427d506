// Child processes for the import's work (contained.h). The signals that end the importer are
// caught only to be passed on: the handler sends each to every child still running and notes
// it; the parent then waits for its children, says what happened and ends by the same signal.
// A child's pipe carries its records as frames: a kind ('r'), the payload's length (8 bytes,
// least significant first), the payload. Where it is goes to a place it shares with its parent:
// two slots, the one written last named by `told`, so that a child dying in the middle of a
// write leaves the place it told before whole.
#include "contained.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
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

}   // namespace

struct ChildPlace {
    struct Slot {
        Stage stage;
        std::uint32_t size;
        char where[ChildChannel::place_bytes];
    };
    std::atomic<int> told;   // the slot told last; -1 before anything is told
    Slot slots[2];
};

namespace {

struct Started {
    pid_t pid;
    int channel;
    ChildPlace *place;   // shared with the child
    std::string inbox;   // what has come and is not yet a whole frame
    ChildEnd end;        // where it last told it was
    bool open = true;
};

ChildPlace *new_place(std::string &error)
{
    void *shared = mmap(nullptr, sizeof(ChildPlace), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        error = std::strerror(errno);
        return nullptr;
    }
    ChildPlace *place = static_cast<ChildPlace *>(shared);
    place->told.store(-1);
    return place;
}

// Where a child that has ended last told it was.
void take_place(Started &child)
{
    const int told = child.place->told.load();
    if (told < 0)
        return;
    const ChildPlace::Slot &slot = child.place->slots[told];
    child.end.told = true;
    child.end.stage = slot.stage;
    child.end.where.assign(slot.where, std::min<std::size_t>(slot.size, sizeof slot.where));
}

// The parent's share of a child: its pipe and its place.
void forget(Started &child)
{
    if (child.open)
        close(child.channel);
    child.open = false;
    if (child.place)
        munmap(child.place, sizeof(ChildPlace));
    child.place = nullptr;
}

const std::size_t frame_head = 9;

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

// The whole frames in a child's inbox taken out of it: where it is kept, records handed on.
void take_frames(std::size_t number, Started &child,
                 const std::function<void(std::size_t, std::string &)> &received)
{
    std::size_t at = 0;
    while (child.inbox.size() - at >= frame_head) {
        std::uint64_t length = 0;
        for (int b = 0; b < 8; ++b)
            length |= std::uint64_t(static_cast<unsigned char>(child.inbox[at + 1 + b])) << (8 * b);
        if (child.inbox.size() - at - frame_head < length)
            break;
        const char kind = child.inbox[at];
        std::string payload = child.inbox.substr(at + frame_head, length);
        at += frame_head + length;
        if (kind == 'r' && received) {
            received(number, payload);
        }
    }
    child.inbox.erase(0, at);
}

// Reaps a child whose pipe has closed. Ended but not yet reaped, its id is still its own: taken
// from the handler's list, then reaped.
void reap(std::size_t number, Started &child)
{
    siginfo_t info;
    while (waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    child_ids[number] = 0;
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    take_place(child);
    child.end.pid = child.pid;
    child.end.exited = WIFEXITED(status);
    child.end.status = child.end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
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

bool ChildChannel::frame(char kind, const std::string &payload) const
{
    std::string frame(frame_head, kind);
    for (int b = 0; b < 8; ++b)
        frame[std::size_t(1 + b)] = char(std::uint64_t(payload.size()) >> (8 * b) & 0xff);
    frame += payload;
    for (std::size_t sent = 0; sent < frame.size();) {
        ssize_t n = write(fd_, frame.data() + sent, frame.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // the parent is gone
        sent += std::size_t(n);
    }
    return true;
}

void ChildChannel::tell(Stage stage, const std::string &where) const
{
    const int next = place_->told.load(std::memory_order_relaxed) == 0 ? 1 : 0;
    ChildPlace::Slot &slot = place_->slots[next];
    std::size_t size = std::min(where.size(), sizeof slot.where);
    while (size < where.size() && size > 0 && (static_cast<unsigned char>(where[size]) & 0xc0) == 0x80)
        --size;   // not in the middle of a character
    slot.stage = stage;
    slot.size = std::uint32_t(size);
    std::memcpy(slot.where, where.data(), size);
    place_->told.store(next, std::memory_order_release);
}

bool ChildChannel::send(const std::string &record) const
{
    return frame('r', record);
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
        forget(child);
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
    ChildPlace *place = new_place(error);
    if (!place)
        return false;
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        munmap(place, sizeof(ChildPlace));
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
        int status = work(ChildChannel(channel[1], place));
        std::fflush(nullptr);
        _exit(status);
    }
    if (pid > 0) {
        child_ids[child_count] = pid;
        child_count = child_count + 1;
        started.push_back({pid, channel[0], place, "", ChildEnd(), true});
    } else {
        error = received ? strsignal(received) : std::strerror(errno);
        close(channel[0]);
        munmap(place, sizeof(ChildPlace));
    }
    close(channel[1]);
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return pid > 0;
}

std::vector<ChildEnd>
Children::wait(const std::function<void(std::size_t child, std::string &record)> &received)
{
    std::vector<pollfd> polled;
    std::vector<std::size_t> numbers;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        polled.clear();
        numbers.clear();
        for (std::size_t i = 0; i < started.size(); ++i)
            if (started[i].open) {
                polled.push_back({started[i].channel, POLLIN, 0});
                numbers.push_back(i);
            }
        if (polled.empty())
            break;
        if (poll(polled.data(), polled.size(), -1) < 0)
            continue;   // a signal, passed on already
        for (std::size_t p = 0; p < polled.size(); ++p) {
            if (polled[p].revents == 0)
                continue;
            Started &child = started[numbers[p]];
            ssize_t n = read(child.channel, buffer.data(), buffer.size());
            if (n > 0) {
                child.inbox.append(buffer.data(), std::size_t(n));
                take_frames(numbers[p], child, received);
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            reap(numbers[p], child);
            forget(child);
            if (child.end.exited && child.end.status == 0)
                continue;
            // the first to die: the others are ended now, not when they are done
            for (std::size_t other = 0; other < started.size(); ++other)
                if (started[other].open && child_ids[other] > 0) {
                    kill(started[other].pid, SIGKILL);
                    started[other].end.ended_by_wait = true;
                }
        }
    }
    std::vector<ChildEnd> ends;
    for (Started &child : started) {
        ends.push_back(child.end);
        forget(child);
    }
    started.clear();
    child_count = 0;
    return ends;
}

int Children::stopped_by() const
{
    return received;
}

std::string died(const ChildEnd &end, const std::string &first)
{
    const std::string how = end.exited ? "exit status " + std::to_string(end.status)
                                       : std::string(strsignal(end.status));
    const std::string where = end.told ? end.where : first;
    if (end.told && end.stage == Stage::writing)
        return where + ": the import died while writing it (" + how + "); nothing written";
    return where + ": OpenCASCADE's " +
           (end.told && end.stage == Stage::meshing ? "mesher" : "reader") + " died there (" +
           how + "); nothing written";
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
