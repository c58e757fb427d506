// Helpers of the stand-in model's and the placement's tests: the fixture scenes, model handles
// by name, the model's saved text (to see that a refused operation changed nothing) and
// positions.
#ifndef TESTS_UNIT_MODEL_FIXTURE_H
#define TESTS_UNIT_MODEL_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "session.h"
#include "status_check.h"

inline void load(const std::string &json)
{
    ASSERT_TRUE(succeeded(load_scene_text(json, "test.json")));
}

// The scene the scene generator writes (scene_gen --nested LEVELS COPIES): A1 holds COPIES
// packaged occurrences of A2, each of which holds COPIES of A3, and so on to A{LEVELS}, which
// holds COPIES of the part P.
inline void load_nested(int levels, int copies)
{
    std::string command =
        std::string(SCENE_GEN " --nested ") + std::to_string(levels) + " " + std::to_string(copies);
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string json;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        json.append(buffer, n);
    load(json);
}

inline ProMdl mdl(const std::string &name)
{
    Model *m = find_model(name);
    EXPECT_NE(m, nullptr) << name;
    return m ? model_handle(*m) : nullptr;
}

inline ProFeature feature(const std::string &model, int id)
{
    return {PRO_FEATURE, id, mdl(model)};
}

// The csys item of a csys feature, as a visit would hand it out.
inline ProGeomitem csys_item(const std::string &model, int feature_id)
{
    Model *m = find_model(model);
    return {PRO_CSYS, m ? find_feature(*m, feature_id)->item_id() : 0, mdl(model)};
}

inline Transform position_of(const std::string &assembly, int feature_id)
{
    Transform t;
    EXPECT_TRUE(component_position(assembly, feature_id, t)) << assembly << " #" << feature_id;
    return t;
}

inline void expect_near(const Transform &actual, const Transform &expected, double tolerance = 1e-9)
{
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(actual.rows[i][k], expected.rows[i][k], tolerance)
                << "row " << i << " column " << k;
}

// The placement's fixture scene: TOP, current, holds LAYOUT (#1) at its origin and a packaged
// BRACKET at each of `brackets` (#2, #3, ...; JSON positions, an empty one at TOP's origin).
// Each part's features are given as a JSON array; by default just its base csys CS0 at its
// origin.
inline std::string
placement_scene(const std::vector<std::string> &brackets,
                const std::string &layout_features = R"([{"type": "csys", "name": "CS0"}])",
                const std::string &bracket_features = R"([{"type": "csys", "name": "CS0"}])")
{
    std::string components;
    for (const std::string &bracket : brackets)
        components += R"(,
        {"type": "component", "model": "BRACKET")" +
                      (bracket.empty() ? "" : ", \"position\": " + bracket) + "}";
    return R"({"current": "TOP", "models": [
    {"name": "LAYOUT", "type": "part", "features": )" +
           layout_features + R"(},
    {"name": "BRACKET", "type": "part", "features": )" +
           bracket_features + R"(},
    {"name": "TOP", "type": "assembly", "features": [
        {"type": "component", "model": "LAYOUT"})" +
           components + "]}]}";
}

// The same with one BRACKET (#2).
inline std::string
placement_scene(const std::string &bracket = "",
                const std::string &layout_features = R"([{"type": "csys", "name": "CS0"}])",
                const std::string &bracket_features = R"([{"type": "csys", "name": "CS0"}])")
{
    return placement_scene(std::vector<std::string>{bracket}, layout_features, bracket_features);
}

// The contract's example scene with a sub-assembly added: TOP holds ASM_CS (#1), LAYOUT (#2),
// BRACKET packaged (#3), a suppressed BRACKET (#4) and SUB (#5), which holds BOLT (#2).
inline const char *example_scene()
{
    return R"({
  "current": "TOP",
  "models": [
    { "name": "LAYOUT", "type": "part",
      "features": [ { "type": "csys", "name": "CS0" } ] },
    { "name": "BRACKET", "type": "part",
      "features": [ { "type": "csys", "name": "CS0" },
                    { "type": "other", "name": "EXTRUDE1" } ] },
    { "name": "BOLT", "type": "part",
      "features": [ { "type": "csys", "name": "CS0" } ] },
    { "name": "SUB", "type": "assembly",
      "features": [ { "type": "csys", "name": "CS0" },
                    { "type": "component", "model": "BOLT",
                      "position": { "origin": [0, 10, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0] } } ] },
    { "name": "TOP", "type": "assembly",
      "features": [
        { "type": "csys", "name": "ASM_CS" },
        { "type": "component", "model": "LAYOUT" },
        { "type": "component", "model": "BRACKET",
          "position": { "origin": [120.5, -40, 15], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0] } },
        { "type": "component", "model": "BRACKET", "status": "suppressed" },
        { "type": "component", "model": "SUB",
          "position": { "origin": [100, 0, 0], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0] } }
      ] }
  ]
})";
}

#endif
