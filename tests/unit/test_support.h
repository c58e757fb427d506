// Helpers of the unit tests: acts from a string, the transcript of a piece of code.
#ifndef TESTS_UNIT_TEST_SUPPORT_H
#define TESTS_UNIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "session.h"
#include "status_check.h"

// The acts the host reads next, one a line; also points the host at the checkout's text/.
inline void use_acts(const std::string &acts)
{
    static int count = 0;
    // A file of this process's own: tests run side by side, other checkouts' tests too.
    std::string path = testing::TempDir() + "acts" + std::to_string(getpid()) + "_" +
                       std::to_string(++count) + ".txt";
    std::ofstream(path) << acts;
    ASSERT_TRUE(succeeded(open_script(path)));
    session().text_dir = TEXT_DIR;
}

template <class F>
std::string transcript_of(F run)
{
    testing::internal::CaptureStdout();
    run();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

#endif
