// What the fuzz targets share: a fresh host session, and acts read from memory.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "session.h"

// A new host session over scene (JSON), the checkout's text directory. A fault plan whose call
// never comes makes the host pass over acts that do not fit, as it does for a person at the
// terminal, instead of ending the process.
inline void fresh_session(const char *scene)
{
    session() = Session();
    session().text_dir = TEXT_DIR;
    session().faults.first = LONG_MAX;
    if (Status loaded = load_scene_text(scene, "fuzz.json"); !loaded.is_ok()) {
        std::fprintf(stderr, "fixture scene: %s\n", loaded.message().c_str());
        std::abort();
    }
}

// The acts the host reads next come from text (standard input stands for them).
class ActsFrom {
public:
    explicit ActsFrom(const std::string &text) : acts_(text), saved_(std::cin.rdbuf(acts_.rdbuf()))
    {
        std::cin.clear();
        (void)open_script("-");
    }
    ~ActsFrom()
    {
        std::cin.rdbuf(saved_);
        std::cin.clear();
    }

private:
    std::istringstream acts_;
    std::streambuf *saved_;
};

// The transcript is not looked at: it goes nowhere, so that runs stay fast.
inline void quiet_transcript()
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
}

#endif
