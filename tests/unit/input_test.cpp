// Reading the files hostsim is given: the cap on their size, a NUL byte, a byte-order mark, a
// folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "input.h"

namespace {

// The stream is a temporary, closed at the end of its statement, so the text is on file before the
// path is returned. Binary mode keeps line ends and NUL bytes as given; the caller removes the
// file.
std::string file_holding(const std::string &name, const std::string &text)
{
    std::string path = testing::TempDir() + name + "." + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}   // namespace

TEST(Input, AFileOverTheCapIsRefusedAndOneAtItIsRead)
{
    std::string path = file_holding("capped.txt", std::string(200000, ' '));
    std::string content;
    Status read = read_input(path, 200000, content);
    EXPECT_TRUE(read.is_ok()) << read.message();
    EXPECT_EQ(content.size(), 200000u);
    // The same 200000 bytes against a cap one lower: the cap itself is still allowed, one byte
    // more is refused.
    read = read_input(path, 199999, content);
    EXPECT_FALSE(read.is_ok());
    EXPECT_EQ(read.message(),
              path + ": cannot be read: it holds more than 199999 bytes, the most it may hold");
    // 2^30 bytes leaves about 1073 for each of a million components.
    EXPECT_GE(scene_size_cap, std::size_t(1) << 30);   // a million-component scene fits
    std::remove(path.c_str());
}

TEST(Input, TextIsReadWithoutItsByteOrderMarkAndNeverWithANul)
{
    // Only the three leading mark bytes go; the CR LF pairs stay.
    std::string path = file_holding("bom.txt", "\xEF\xBB\xBFkey\r\ntext\r\n");
    std::string content;
    Status read = read_input(path, text_size_cap, content);
    ASSERT_TRUE(read.is_ok()) << read.message();
    EXPECT_EQ(content, "key\r\ntext\r\n");
    std::remove(path.c_str());

    path = file_holding("nul.txt", std::string("one\ntwo\nth\0ree\n", 15));
    read = read_input(path, text_size_cap, content);
    EXPECT_FALSE(read.is_ok());
    EXPECT_EQ(read.message(), path + ": cannot be read: line 3 holds a NUL byte; not a text file");
    std::remove(path.c_str());
}

TEST(Input, AFolderIsNoStreamButACharacterDeviceIs)
{
    Status checked = check_input(testing::TempDir());
    EXPECT_FALSE(checked.is_ok());
    // The bare reason, without the path that read_input's messages start with.
    EXPECT_EQ(checked.message(), "it is a folder");
    checked = check_input("/dev/null");
    EXPECT_TRUE(checked.is_ok()) << checked.message();
    EXPECT_TRUE(check_input("-").is_ok());
    std::string content;
    // A device that ends at once reads as empty text, not as a failure.
    Status read = read_input("/dev/null", text_size_cap, content);
    EXPECT_TRUE(read.is_ok()) << read.message();
    EXPECT_EQ(content, "");
}
