// Interrupts through sigaction on POSIX systems and the C library's signal() on Windows, where
// standard output and error are also switched to binary mode as the toolkit library loads.
#include "process.h"

#include <csignal>

#ifdef _WIN32
#  include <fcntl.h>
#  include <io.h>

#  include <cstdio>

namespace {

// The transcript and the error messages are the same bytes as on the other builds: no "\r\n"
// for "\n" on standard output and standard error.
[[maybe_unused]] const int binary_output =
    _setmode(_fileno(stdout), _O_BINARY) + _setmode(_fileno(stderr), _O_BINARY);

}   // namespace

void catch_interrupts(void (*handler)(int))
{
    // the C library's signal() resets to the default at each signal; there is no SIGHUP
    std::signal(SIGINT, handler);
    std::signal(SIGTERM, handler);
}

#else
#  include <initializer_list>

void catch_interrupts(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;   // no SA_RESTART: a waiting read returns (EINTR)
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

#endif
