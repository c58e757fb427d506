// The import's work in child processes, contained: each child keeps where it is (its stage and
// place, each time it moves on) in memory its parent reads once it has ended, and may send it
// records, so that a child that dies is told by where it died; the first child that dies ends the others at once; a signal that would
// end the importer (SIGTERM, SIGINT, SIGHUP) is passed on to every child, which ends with it; a
// child ends when its parent does, whatever ended the parent; and what a dead child left
// half-written is taken away. The importer starts one child for the import, which starts its
// workers the same way (step_reader.h).
#ifndef IMPORT_CONTAINED_H
#define IMPORT_CONTAINED_H

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What a child is doing: reading (a file, or a part's shape), meshing a part, writing the scene.
enum class Stage : char { reading = 'r', meshing = 'm', writing = 'w' };

struct ChildPlace;   // where a child is, in memory it shares with its parent (contained.cpp)

// What a child tells its parent: where it is, kept in the memory they share (no system call, the
// parent woken for nothing: a part's place is told twice for every part), and records, each in
// a frame of its own on one pipe.
class ChildChannel {
public:
    ChildChannel(int fd, ChildPlace *place) : fd_(fd), place_(place) {}
    // Where it is now: WHERE is "FILE", "FILE: #742 (product "nut")" or the scene (its first
    // place_bytes bytes, cut between characters).
    void tell(Stage stage, const std::string &where) const;
    // A record for the parent (Children::wait); false when the parent is gone.
    bool send(const std::string &record) const;

    static const std::size_t place_bytes = 8192;

private:
    bool frame(char kind, const std::string &payload) const;
    int fd_;
    ChildPlace *place_;
};

// How a child ended, and where it last told it was.
struct ChildEnd {
    pid_t pid = 0;
    bool exited = false;         // else ended by a signal
    int status = 0;              // the exit status, or the signal
    bool told = false;           // else it told nothing
    Stage stage = Stage::reading;
    std::string where;
    bool ended_by_wait = false;   // killed because another child died first
};

class Children {
public:
    // From now until it is destroyed, SIGTERM, SIGINT and SIGHUP are passed on to the children.
    Children();
    // Children still running are killed and waited for; the signals' handling is restored.
    ~Children();
    Children(const Children &) = delete;
    Children &operator=(const Children &) = delete;

    // Starts work in a child process, its return the child's exit status. The child dies with
    // its parent (SIGKILL), takes SIGTERM, SIGINT and SIGHUP as if uncaught, and takes a write
    // to a closed pipe as a failed write (SIGPIPE ignored). false with error when it cannot.
    bool start(const std::function<int(const ChildChannel &)> &work, std::string &error);

    // Waits until every child started has ended, handing each record to received (with the
    // child's number, in the order started) as it comes. The first child to end other than
    // with exit status 0 ends the others at once (SIGKILL). The ends in the order started.
    std::vector<ChildEnd>
    wait(const std::function<void(std::size_t child, std::string &record)> &received = nullptr);

    // The signal passed on to the children, 0 when none came.
    int stopped_by() const;
};

// A child's death as the importer says it, by where it last told it was: "WHERE: OpenCASCADE's
// reader died there (Segmentation fault); nothing written", the mesher's the same, "SCENE: the
// import died while writing it (…); nothing written"; before it told anything, as the reader's
// at `first`, the file named first.
std::string died(const ChildEnd &end, const std::string &first);

// Ends this process by signal as if it had never been caught (its status is then the shell's
// 128 + signal).
[[noreturn]] void end_by(int signal);

// Removes the temporaries a safe write of path left behind when process pid was killed
// (".NAME.PID.XXXXXX" beside the file path leads to).
void remove_temporaries(const std::string &path, pid_t pid);

#endif
