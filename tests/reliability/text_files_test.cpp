// Text files as editors leave them: a byte-order mark at the start and CR LF line ends in the
// registration file, the script, the scene, the message file and the menu files, and tabs
// between the words of an act, make the same session as the plain files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

const std::string bom = "\xEF\xBB\xBF";

// text with a byte-order mark before it and CR LF for each LF
std::string as_windows_editors_save(const std::string &text)
{
    std::string out = bom;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

void write_text(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}   // namespace

TEST(TextFiles, AByteOrderMarkCrLfAndTabsMakeTheSameSession)
{
    fs::path work = fs::path(testing::TempDir()) / ("text_files." + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "plain");
    fs::create_directories(work / "edited");
    const std::string cases = SOURCE_DIR "/tests/sessions/place_identity/";
    std::string scene = read_text(cases + "scene.json"), script = read_text(cases + "script.txt");
    ASSERT_FALSE(scene.empty());
    ASSERT_NE(script.find("menu "), std::string::npos);

    // the edited copies: every text file saved so, the acts' words apart by tabs
    fs::copy(SOURCE_DIR "/text", work / "edited" / "text", fs::copy_options::recursive);
    for (const fs::directory_entry &entry :
         fs::recursive_directory_iterator(work / "edited" / "text"))
        if (entry.is_regular_file())
            write_text(entry.path(), as_windows_editors_save(read_text(entry.path().string())));
    std::string tabbed = script;
    std::replace(tabbed.begin(), tabbed.end(), ' ', '\t');
    write_text(work / "edited" / "script.txt", as_windows_editors_save(tabbed));
    write_text(work / "edited" / "scene.json", as_windows_editors_save(scene));
    write_text(work / "edited" / "demo.reg",
               as_windows_editors_save("library " DEMO_LIBRARY "\ntext_dir\ttext\n"));
    write_text(work / "plain" / "script.txt", script);
    write_text(work / "plain" / "scene.json", scene);

    RunResult plain = run_hostsim({"--scene", (work / "plain" / "scene.json").string(), "--script",
                                   (work / "plain" / "script.txt").string(), "--save",
                                   (work / "plain" / "saved.json").string()},
                                  (work / "plain").string());
    RunResult edited = run_hostsim({"--scene", (work / "edited" / "scene.json").string(),
                                    "--script", (work / "edited" / "script.txt").string(),
                                    "--addin", (work / "edited" / "demo.reg").string(), "--save",
                                    (work / "edited" / "saved.json").string()},
                                   (work / "edited").string());
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(edited.err, "");
    EXPECT_NE(plain.out.find("message: "), std::string::npos) << plain.out;
    EXPECT_EQ(edited.out, plain.out);
    EXPECT_EQ(read_text((work / "edited" / "saved.json").string()),
              read_text((work / "plain" / "saved.json").string()));
    fs::remove_all(work);
}
