// Preloaded into hostsim by the terminal tests (LD_PRELOAD): the signal numbered
// $SIGNAL_BEFORE_WAIT is raised once, just before the program first waits for a key on
// standard input (read, select, pselect, poll or ppoll on descriptor 0), and the call then goes
// on as it would. That is the moment a signal can slip between a check for one and the wait,
// which no test could otherwise hit at will.
#include <dlfcn.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

bool raised = false;

void before_wait(bool on_standard_input)
{
    const char *number = std::getenv("SIGNAL_BEFORE_WAIT");
    if (raised || !on_standard_input || !number)
        return;
    raised = true;
    std::raise(std::atoi(number));
}

bool polls_standard_input(const pollfd *fds, nfds_t count)
{
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].fd == STDIN_FILENO)
            return true;
    return false;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}   // namespace

extern "C" {

ssize_t read(int fd, void *buffer, size_t size)
{
    before_wait(fd == STDIN_FILENO);
    return next<ssize_t (*)(int, void *, size_t)>("read")(fd, buffer, size);
}

int select(int count, fd_set *in, fd_set *out, fd_set *failed, timeval *timeout)
{
    before_wait(in && count > STDIN_FILENO && FD_ISSET(STDIN_FILENO, in));
    return next<int (*)(int, fd_set *, fd_set *, fd_set *, timeval *)>("select")(
        count, in, out, failed, timeout);
}

int pselect(int count, fd_set *in, fd_set *out, fd_set *failed, const timespec *timeout,
            const sigset_t *mask)
{
    before_wait(in && count > STDIN_FILENO && FD_ISSET(STDIN_FILENO, in));
    return next<int (*)(int, fd_set *, fd_set *, fd_set *, const timespec *, const sigset_t *)>(
        "pselect")(count, in, out, failed, timeout, mask);
}

int poll(pollfd *fds, nfds_t count, int timeout)
{
    before_wait(polls_standard_input(fds, count));
    return next<int (*)(pollfd *, nfds_t, int)>("poll")(fds, count, timeout);
}

int ppoll(pollfd *fds, nfds_t count, const timespec *timeout, const sigset_t *mask)
{
    before_wait(polls_standard_input(fds, count));
    return next<int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *)>("ppoll")(
        fds, count, timeout, mask);
}
}
