// The one session object, the transcript, and the call counter with its fault plan shared by
// every host area.
#include "session.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

Session the_session;

namespace {

std::string lost_transcript;   // why a transcript line could not be written, the first time

}   // namespace

void transcript_line(const std::string &utf8)
{
    if (!session().script.failure.is_ok())
        return;   // the acts failed: the run ends there, and so does its transcript
    errno = 0;
    bool written = std::fputs(utf8.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF &&
                   std::fflush(stdout) == 0;
    if (!written && lost_transcript.empty())
        lost_transcript = errno ? std::strerror(errno) : "the line could not be written";
}

std::string transcript_failure()
{
    return lost_transcript;
}

void host_line(const std::string &utf8)
{
    transcript_line("host: " + utf8);
}

std::string format_number(double v, int decimals)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);   // no negative zero
    return s;
}

bool call_watched(const char *name, long number, int &status, const void *site)
{
    FaultPlan &plan = session().faults;
    if (number > 0 && plan.fork) {
        // returns in each run it forks with that run's plan set
        if (Status forked = plan.fork(number); !forked.is_ok()) {
            plan.fork = nullptr;
            fail_acts(forked.message());
        }
    }
    bool fails = number > 0 && plan.first > 0 &&
                 (number == plan.first || (plan.onwards && number > plan.first));
    if (plan.logging) {
        auto offset = static_cast<long long>(reinterpret_cast<std::uintptr_t>(site) -
                                             reinterpret_cast<std::uintptr_t>(plan.anchor));
        plan.log.push_back({number, name, offset, fails});
    }
    if (fails)
        status = plan.status;
    return fails;
}

bool misfits_passed_over()
{
    const Session &s = session();
    return s.interactive || s.faults.first > 0;
}
