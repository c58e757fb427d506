// How far a long load or save of a scene has come, for a person watching.
#ifndef STANDIN_PROGRESS_H
#define STANDIN_PROGRESS_H

#ifdef _WIN32
#  include <io.h>
#  define isatty _isatty
#  define fileno _fileno
#else
#  include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

// Shows how far a long load or save has come, on standard error when it is a terminal and the
// work has taken more than a second; the transcript never sees it.
class Progress {
public:
    Progress(const char *doing, const std::string &file)
        : doing_(doing), file_(file), start_(Clock::now()), terminal_(isatty(fileno(stderr)))
    {
    }
    ~Progress()
    {
        if (shown_ >= 0)
            std::fprintf(stderr, "\r%s %s: done \n", doing_, file_.c_str());
    }
    void at(double done, double total)
    {
        if (!terminal_ || total <= 0 || Clock::now() - start_ < std::chrono::seconds(1))
            return;
        int percent = static_cast<int>(std::min(100.0, 100 * done / total));
        if (percent != shown_)
            std::fprintf(stderr, "\r%s %s: %d%%", doing_, file_.c_str(), shown_ = percent);
    }

private:
    using Clock = std::chrono::steady_clock;
    const char *doing_;
    std::string file_;
    Clock::time_point start_;
    bool terminal_;
    int shown_ = -1;
};

#endif
