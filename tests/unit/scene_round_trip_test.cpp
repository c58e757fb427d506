// Every scene of the checkout (tests/, examples/) and every model a session case saved
// (expected.saved.json) goes round exactly: loaded, saved, loaded again and saved again, the
// two saved texts are the same, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "session.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SceneRoundTrip, EveryCheckedInSceneAndSavedModelSavesToTheSameTextTwice)
{
    fs::path root = fs::path(TEXT_DIR).parent_path();
    int scenes = 0, saved_models = 0;
    for (const char *folder : {"tests", "examples"})
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".json")
                continue;
            SCOPED_TRACE(entry.path().string());
            session() = Session();
            std::string error;
            // a scene made to be refused (a session case's bad scene) has nothing to keep
            if (!load_scene(entry.path().string(), error))
                continue;
            std::string first = scene_text();
            ASSERT_TRUE(load_scene_text(first, "saved.json", error)) << error;
            EXPECT_EQ(scene_text(), first);
            if (entry.path().filename() == "expected.saved.json") {
                EXPECT_EQ(first, read_file(entry.path())) << "a saved model saves differently";
                ++saved_models;
            } else {
                ++scenes;
            }
        }
    session() = Session();
    EXPECT_GE(scenes, 30);
    EXPECT_GE(saved_models, 15);
}

}   // namespace
