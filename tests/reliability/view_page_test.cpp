// The 3D page's size: a page whose data a browser cannot read (longer than the longest string
// its script engine makes) is refused before anything is written, naming its size and the
// limit; with --save, a page refused leaves no save. The tests lower the limit through
// HOSTSIM_TEST_VIEW_DATA_LIMIT rather than write half a gigabyte; the limit itself is measured
// in the browser (docs/view.md).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostsim_run.h"

#ifdef HOSTSIM_VIEW_PAGE

namespace {

namespace fs = std::filesystem;

// A scene whose names the page reads as one, two and four bytes of UTF-8 each (an emoji is two
// characters to the page's script).
const char *const scene_text = R"({"current": "TOP", "models": [
  {"name": "部品", "type": "part", "features": [{"type": "csys", "name": "CS0"}]},
  {"name": "TOP", "type": "assembly", "features": [{"type": "csys", "name": "CS😀"},
    {"type": "component", "model": "部品",
     "position": {"origin": [1, 2, 3], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]}]})";

// "1234567" as "1,234,567".
std::string grouped(std::uint64_t n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// The page's data (between its element's tags) in UTF-16 code units, as the page's script
// reads it.
std::uint64_t data_characters(const std::string &page)
{
    const std::string open = "id=\"scene-data\">";
    std::size_t from = page.find(open) + open.size(), to = page.find("</script>", from);
    std::uint64_t units = 0;
    for (std::size_t i = from; i < to; ++i) {
        auto c = static_cast<unsigned char>(page[i]);
        units += c < 0x80 || c >= 0xc0;   // a character begins
        units += c >= 0xf0;               // one outside the first plane: two units
    }
    return units;
}

class ViewPage : public testing::Test {
protected:
    fs::path work;

    void SetUp() override
    {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        work = fresh_folder(testing::TempDir(), "view_page." + std::string(info->name()));
        fs::create_directories(work / "run");
        std::ofstream(work / "scene.json") << scene_text;
    }

    void TearDown() override
    {
        unsetenv("HOSTSIM_TEST_VIEW_DATA_LIMIT");
        fs::remove_all(work);
    }

    std::string at(const std::string &name) const { return (work / name).string(); }

    // hostsim --view page.html --save saved.json over the scene; limit 0: the browser's own.
    RunResult run(std::uint64_t limit, const std::string &script = "/dev/null")
    {
        if (limit)
            setenv("HOSTSIM_TEST_VIEW_DATA_LIMIT", std::to_string(limit).c_str(), 1);
        else
            unsetenv("HOSTSIM_TEST_VIEW_DATA_LIMIT");
        return run_hostsim({"--scene", at("scene.json"), "--script", script, "--view",
                            at("page.html"), "--save", at("saved.json")},
                           at("run"));
    }
};

// At the limit the page and the save are written; one character past it, neither: the files
// there before stay as they were, and the message names the data's size and the limit.
TEST_F(ViewPage, DataPastTheLimitIsRefusedBeforeThePageOrTheSaveIsWritten)
{
    RunResult free = run(0);
    ASSERT_EQ(free.status, 0) << free.err;
    std::uint64_t size = data_characters(read_text(at("page.html")));
    ASSERT_GT(size, 100u);
    ASSERT_NE(read_text(at("page.html")).find("CS😀"), std::string::npos);

    fs::remove(at("page.html"));
    fs::remove(at("saved.json"));
    RunResult fits = run(size);
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(data_characters(read_text(at("page.html"))), size);
    EXPECT_TRUE(fs::exists(at("saved.json")));

    for (const char *name : {"page.html", "saved.json"})
        std::ofstream(at(name)) << "as it was";
    RunResult past = run(size - 1);
    EXPECT_EQ(past.status, 2);
    EXPECT_EQ(past.err, "hostsim: " + at("page.html") +
                            ": cannot be written: the page's data would be " + grouped(size) +
                            " characters, past the " + grouped(size - 1) +
                            " a browser reads in one piece (the scene is too large for the 3D "
                            "page)\n");
    for (const char *name : {"page.html", "saved.json"})
        EXPECT_EQ(read_text(at(name)), "as it was") << name;
    for (const auto &entry : fs::directory_iterator(work))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// The act view refuses the same page, naming its script line; the script ends there, with
// nothing saved.
TEST_F(ViewPage, TheViewActRefusesTheSamePage)
{
    std::ofstream(at("script.txt")) << "view\n";
    RunResult run = this->run(100, at("script.txt"));
    std::string told = at("script.txt") + ":1: view: " + at("page.html") +
                       ": cannot be written: the page's data would be ";
    EXPECT_EQ(run.err.rfind(told, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" characters, past the 100 a browser reads in one piece"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(at("page.html")));
    EXPECT_FALSE(fs::exists(at("saved.json")));
}

}   // namespace

#endif
