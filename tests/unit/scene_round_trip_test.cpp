// Every scene of the checkout (tests/, examples/) and every model a session case saved
// (expected.saved.json) goes round exactly: loaded, saved, loaded again and saved again, the
// two saved texts are the same, byte for byte. A large model saves a feature a line and only the
// resolved positions that follow from something, and goes round the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"
#include "status_check.h"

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
            // a scene made to be refused (a session case's bad scene) has nothing to keep
            if (!load_scene(entry.path().string()).is_ok())
                continue;
            std::string first = scene_text();
            ASSERT_TRUE(succeeded(load_scene_text(first, "saved.json")));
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

// The lines of text that begin with prefix.
std::vector<std::string> lines_starting(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// A model's colours go round exactly, on one line after the shape: a model's colour with runs,
// runs alone, a colour alone on a model without a shape.
TEST(SceneRoundTrip, ColoursSaveAsTheyWereRead)
{
    const std::string lines[] = {
        R"(      "colours": {"model": "#ccff00", "runs": [[0, 1, "#ff0000"], [1, 1, "#0080ff"]]},)",
        R"(      "colours": {"runs": [[1, 1, "#ffffff"]]},)",
        R"(      "colours": {"model": "#000000"},)",
    };
    const std::string shape =
        R"("box": {"min": [0, 0, 0], "max": [1, 2, 3]}, "shape": {"vertices": 3, "triangles": 2, "positions": "AAAAAAAA//8AAAAAAAD/////", "indices": "AAABAAIAAgABAAAA"}, )";
    for (const std::string &line : lines) {
        SCOPED_TRACE(line);
        const bool shaped = line.find("runs") != std::string::npos;
        const std::string text = R"({"models": [{"name": "A", "type": "part", )" +
                                 (shaped ? shape : std::string()) +
                                 line.substr(6, line.size() - 7) + R"(, "features": []}]})";
        session() = Session();
        ASSERT_TRUE(succeeded(load_scene_text(text, "colours.json")));
        std::string first = scene_text();
        EXPECT_EQ(lines_starting(first, "      \"colours\""), std::vector<std::string>{line});
        ASSERT_TRUE(succeeded(load_scene_text(first, "saved.json")));
        EXPECT_EQ(scene_text(), first);
    }
    session() = Session();
}

TEST(SceneRoundTrip, ALargeModelSavesAFeatureALineWithEveryResolvedPosition)
{
    // PLANT: 10,500 components (every third constrained) and the layout component, a large
    // model; LAYOUT: 1,050 csys, all but CS0 offsets, a small one.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(SCENE_GEN " --layout 10500 3", "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string scene;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        scene.append(buffer, n);
    session() = Session();
    ASSERT_TRUE(succeeded(load_scene_text(scene, "layout.json")));
    std::string saved = scene_text();

    std::vector<std::string> components = lines_starting(saved, "        {\"type\": \"component\"");
    ASSERT_EQ(components.size(), 10501u);   // each on its own line, whole
    int constrained = 0;
    for (const std::string &line : components) {
        bool has_constraints = line.find("\"constraints\": [{") != std::string::npos;
        bool has_position = line.find("\"position\": {") != std::string::npos;
        bool has_resolved = line.find("\"resolved\": {") != std::string::npos;
        ASSERT_TRUE(line.back() == '}' || line.substr(line.size() - 2) == "},") << line;
        EXPECT_TRUE(has_resolved) << line;
        if (line.find("\"model\": \"LAYOUT\"") == std::string::npos) {
            EXPECT_NE(has_position, has_constraints) << line;
        }
        constrained += has_constraints;
    }
    EXPECT_EQ(constrained, 3500);
    // the small models keep their page of 100 columns, with every resolved position
    EXPECT_EQ(lines_starting(saved, "          \"type\": \"csys\",").size(), 1050u + 100u);
    EXPECT_EQ(lines_starting(saved, "          \"resolved\": {").size(), 1050u + 100u);

    ASSERT_TRUE(succeeded(load_scene_text(saved, "saved.json")));
    EXPECT_EQ(scene_text(), saved);
    session() = Session();
}

}   // namespace
