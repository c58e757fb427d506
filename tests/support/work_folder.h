// A test fixture whose every test has an empty folder of its own, removed after it.
#ifndef TESTS_SUPPORT_WORK_FOLDER_H
#define TESTS_SUPPORT_WORK_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostsim_run.h"

class WorkFolderTest : public testing::Test {
protected:
    // The folders are PREFIX_TEST.PID in the system's temporary folder.
    explicit WorkFolderTest(std::string prefix) : prefix(std::move(prefix)) {}

    void SetUp() override
    {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        work = fresh_folder(std::filesystem::temp_directory_path().string(),
                            prefix + "_" + info->name())
                   .string();
    }
    void TearDown() override { std::filesystem::remove_all(work); }

    std::string work;   // the test's folder

private:
    std::string prefix;
};

#endif
