// The import's work in child processes, contained: each child tells its parent where it is (one
// line a stage), so that a child that dies is told by where it died; a signal that would end the
// importer (SIGTERM, SIGINT, SIGHUP) is passed on to every child, which ends with it; a child
// ends when its parent does, whatever ended the parent; and what a dead child left half-written
// is taken away. One child today; the same for several.
#ifndef IMPORT_CONTAINED_H
#define IMPORT_CONTAINED_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What a child tells its parent: where it is, one line each time it moves on.
class ChildChannel {
public:
    explicit ChildChannel(int fd) : fd_(fd) {}
    void tell(const std::string &where) const;

private:
    int fd_;
};

// How a child ended, and the last thing it told.
struct ChildEnd {
    pid_t pid = 0;
    bool exited = false;   // else ended by a signal
    int status = 0;        // the exit status, or the signal
    std::string told;      // the last line it told, empty when none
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

    // Waits until every child started has ended, reading what they tell; in the order started.
    std::vector<ChildEnd> wait();

    // The signal passed on to the children, 0 when none came.
    int stopped_by() const;
};

// Ends this process by signal as if it had never been caught (its status is then the shell's
// 128 + signal).
[[noreturn]] void end_by(int signal);

// Removes the temporaries a safe write of path left behind when process pid was killed
// (".NAME.PID.XXXXXX" beside the file path leads to).
void remove_temporaries(const std::string &path, pid_t pid);

#endif
