// A Status in a test's assertion: EXPECT_TRUE(succeeded(load_scene_text(...))) tells the
// message of one that failed.
#ifndef TESTS_STATUS_CHECK_H
#define TESTS_STATUS_CHECK_H

#include <gtest/gtest.h>

#include "status.h"

inline ::testing::AssertionResult succeeded(const Status &status)
{
    if (status.is_ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << status.message();
}

#endif
