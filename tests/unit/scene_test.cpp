// Scene files: broken scenes refused with the file and the place named and nothing changed,
// constraint resolution through component paths, the save/load round trip, and scale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model_fixture.h"
#include "status_check.h"
#include "base64.h"

namespace {

struct BrokenScene {
    const char *name;
    const char *json;
    const char *message;
};

class BrokenScenes : public testing::TestWithParam<BrokenScene> {};

TEST_P(BrokenScenes, AreRefusedNamingFileAndPlaceAndChangeNothing)
{
    load(example_scene());
    std::string before = scene_text();
    Status loaded = load_scene_text(GetParam().json, "broken.json");
    EXPECT_FALSE(loaded.is_ok());
    EXPECT_EQ(loaded.message(), GetParam().message);
    EXPECT_EQ(scene_text(), before);
}

#define PART(name, features)                                                                       \
  "{\"name\": \"" name "\", \"type\": \"part\", \"features\": [" features "]}"
#define ASM(name, features)                                                                        \
  "{\"name\": \"" name "\", \"type\": \"assembly\", \"features\": [" features "]}"
#define SCENE(models) "{\"models\": [" models "]}"
#define CS0 "{\"type\": \"csys\", \"name\": \"CS0\"}"
// A part A with a box and a shape (one triangle of three vertices) given by the pieces.
#define BOX "\"box\": {\"min\": [0, 0, 0], \"max\": [1, 2, 3]}"
#define TRI "AAAAAAAA//8AAAAAAAD/////"   // (0, 0, 0), (65535, 0, 0), (0, 65535, 65535)
#define SHAPE(v, t, positions, indices)                                                            \
  "\"shape\": {\"vertices\": " v ", \"triangles\": " t ", \"positions\": \"" positions             \
  "\", \"indices\": \"" indices "\"}"
#define SHAPED_PART(before, shape) "{\"name\": \"A\", \"type\": \"part\", " before shape "}"

INSTANTIATE_TEST_SUITE_P(
    Scene, BrokenScenes,
    testing::Values(
        BrokenScene{"bad_json", "{\"models\": [\n  {\"name\": \"A\",, }\n]}",
                    "broken.json: invalid JSON at line 2, column 16: syntax error while parsing "
                    "object key - unexpected ','; expected string literal"},
        BrokenScene{
            "number_too_big",
            SCENE(PART("A", "{\"type\": \"csys\", \"name\": \"CS0\",\n"
                            "\"position\": {\"origin\": [1e400, 0, 0], "
                            "\"x_axis\": [1, 0, 0], \"y_axis\": [0, 1, 0]}}")),
            "broken.json: invalid JSON at line 2, column 25: number overflow parsing '1e400'"},
        BrokenScene{"no_models", "{\"current\": \"A\"}",
                    "broken.json: the scene: \"models\" is missing"},
        BrokenScene{"unknown_key",
                    SCENE(PART("A", "{\"type\": \"csys\", \"name\": \"CS0\", \"postion\": {}}")),
                    "broken.json: models[0].features[0]: unknown key \"postion\""},
        BrokenScene{"bad_model_type", SCENE("{\"name\": \"A\", \"type\": \"drawing\"}"),
                    "broken.json: models[0].type: \"part\" or \"assembly\" is expected"},
        BrokenScene{"name_too_long", SCENE(PART("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "")),
                    "broken.json: models[0].name: a name of 1 to 31 characters is expected"},
        BrokenScene{"duplicate_model_name", SCENE(PART("A", "") "," PART("a", "")),
                    "broken.json: models[1].name: a second model named A"},
        BrokenScene{
            "duplicate_feature_id",
            SCENE(PART("A", "{\"type\": \"other\", \"id\": 3}, {\"type\": \"other\", \"id\": 3}")),
            "broken.json: models[0].features[1].id: a second feature with id 3"},
        BrokenScene{"id_not_positive", SCENE(PART("A", "{\"type\": \"other\", \"id\": 0}")),
                    "broken.json: models[0].features[0].id: a positive whole number is expected"},
        BrokenScene{"unknown_component_model",
                    SCENE(ASM("TOP", "{\"type\": \"component\", \"model\": \"NONE\"}")),
                    "broken.json: models[0].features[0].model: unknown model \"NONE\""},
        BrokenScene{
            "component_in_a_part",
            SCENE(PART("A", "") "," PART("B", "{\"type\": \"component\", \"model\": \"A\"}")),
            "broken.json: models[1].features[0]: a part holds no components"},
        BrokenScene{"assembly_holds_itself",
                    SCENE(ASM("TOP", "{\"type\": \"component\", \"model\": \"SUB\"}") "," ASM(
                        "SUB", "{\"type\": \"component\", \"model\": \"TOP\"}")),
                    "broken.json: models[1]: SUB contains itself through TOP"},
        BrokenScene{
            "axes_not_at_right_angles",
            SCENE(PART(
                "A",
                "{\"type\": \"csys\", \"name\": \"CS0\", \"position\": {\"origin\": [0, 0, 0], "
                "\"x_axis\": [1, 0, 0], \"y_axis\": [0.001, 1, 0]}}")),
            "broken.json: models[0].features[0].position: the axes are not unit length and at "
            "right angles"},
        BrokenScene{
            "axis_not_unit",
            SCENE(PART(
                "A",
                "{\"type\": \"csys\", \"name\": \"CS0\", \"position\": {\"origin\": [0, 0, 0], "
                "\"x_axis\": [2, 0, 0], \"y_axis\": [0, 1, 0]}}")),
            "broken.json: models[0].features[0].position: the axes are not unit length and at "
            "right angles"},
        BrokenScene{
            "origin_not_a_number",
            SCENE(PART(
                "A",
                "{\"type\": \"csys\", \"name\": \"CS0\", \"position\": {\"origin\": [0, \"1\", 0], "
                "\"x_axis\": [1, 0, 0], \"y_axis\": [0, 1, 0]}}")),
            "broken.json: models[0].features[0].position.origin[1]: a number is expected"},
        BrokenScene{
            "offset_from_unknown_csys",
            SCENE(PART("A",
                       "{\"type\": \"csys\", \"name\": \"CS1\", \"offset\": {\"from\": \"CS9\"}}")),
            "broken.json: models[0].features[0].offset.from: no coordinate system \"CS9\" in A"},
        BrokenScene{
            "unknown_move",
            SCENE(PART("A", CS0
                       ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": {\"from\": \"CS0\", "
                       "\"moves\": [{\"move_x\": 1}, {\"turn_x\": 5}]}}")),
            "broken.json: models[0].features[1].offset.moves[1]: unknown move \"turn_x\""},
        BrokenScene{
            "offset_cycle",
            SCENE(PART("A",
                       "{\"type\": \"csys\", \"name\": \"CS1\", \"offset\": {\"from\": \"CS2\"}},"
                       "{\"type\": \"csys\", \"name\": \"CS2\", \"offset\": {\"from\": \"CS1\"}}")),
            "broken.json: models[0].features[1]: offset forms a cycle"},
        BrokenScene{
            "constraint_to_unknown_csys",
            SCENE(PART("P", CS0) "," ASM(
                "TOP", CS0 ", {\"type\": \"component\", \"model\": \"P\", "
                           "\"constraints\": [{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                           "\"assembly_csys\": {\"path\": [], \"csys\": \"CS7\"}}]}")),
            "broken.json: models[1].features[1].constraints[0].assembly_csys.csys: no coordinate "
            "system \"CS7\" in TOP"},
        BrokenScene{
            "constraint_path_names_no_component",
            SCENE(PART("P", CS0) "," ASM(
                "TOP", "{\"type\": \"component\", \"model\": \"P\", "
                       "\"constraints\": [{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                       "\"assembly_csys\": {\"path\": [\"Q\"], \"csys\": \"CS0\"}}]}")),
            "broken.json: models[1].features[0].constraints[0].assembly_csys.path[0]: no active "
            "component \"Q\" in TOP"},
        BrokenScene{"constraint_cycle",
                    SCENE(PART("P", CS0) "," PART("Q", CS0) "," ASM(
                        "TOP", "{\"type\": \"component\", \"model\": \"P\", \"constraints\": "
                               "[{\"type\": \"csys\", "
                               "\"component_csys\": \"CS0\", \"assembly_csys\": {\"path\": "
                               "[\"Q\"], \"csys\": \"CS0\"}}]},"
                               "{\"type\": \"component\", \"model\": \"Q\", \"constraints\": "
                               "[{\"type\": \"csys\", "
                               "\"component_csys\": \"CS0\", \"assembly_csys\": {\"path\": "
                               "[\"P\"], \"csys\": \"CS0\"}}]}")),
                    "broken.json: models[2].features[1]: constraint forms a cycle"},
        BrokenScene{
            "constraint_through_itself",
            SCENE(PART("P", CS0) "," ASM(
                "TOP", "{\"type\": \"component\", \"model\": \"P\", "
                       "\"constraints\": [{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                       "\"assembly_csys\": {\"path\": [\"#1\"], \"csys\": \"CS0\"}}]}")),
            "broken.json: models[1].features[0]: constraint forms a cycle"},
        BrokenScene{"box_min_above_max",
                    SCENE("{\"name\": \"A\", \"type\": \"part\", \"box\": {\"min\": [0, 2, 0], "
                          "\"max\": [1, 1, 1]}}"),
                    "broken.json: models[0].box: min is above max (the box of A)"},
        BrokenScene{"box_corner_not_three_numbers",
                    SCENE("{\"name\": \"A\", \"type\": \"part\", \"box\": {\"min\": [0, 0], "
                          "\"max\": [1, 1, 1]}}"),
                    "broken.json: models[0].box.min: three numbers are expected (the box of A)"},
        BrokenScene{"box_corner_not_a_number",
                    SCENE("{\"name\": \"A\", \"type\": \"part\", \"box\": {\"min\": [0, 0, 0], "
                          "\"max\": [1, \"1\", 1]}}"),
                    "broken.json: models[0].box.max[1]: a number is expected (the box of A)"},
        BrokenScene{"box_without_max",
                    SCENE("{\"name\": \"A\", \"type\": \"part\", \"box\": {\"min\": [0, 0, 0]}}"),
                    "broken.json: models[0].box: \"min\" and \"max\" are needed (the box of A)"},
        BrokenScene{"box_unknown_key",
                    SCENE("{\"name\": \"A\", \"type\": \"part\", \"box\": {\"min\": [0, 0, 0], "
                          "\"max\": [1, 1, 1], \"mid\": 0}}"),
                    "broken.json: models[0].box: unknown key \"mid\" (the box of A)"},
        BrokenScene{"shape_without_box", SCENE(SHAPED_PART("", SHAPE("3", "1", TRI, "AAABAAIA"))),
                    "broken.json: models[0].shape: a shape needs a \"box\" (the shape of A)"},
        BrokenScene{"shape_not_an_object", SCENE(SHAPED_PART(BOX ", ", "\"shape\": []")),
                    "broken.json: models[0].shape: an object is expected (the shape of A)"},
        BrokenScene{"position_an_array",
                    SCENE(PART("A", "{\"type\": \"csys\", \"name\": \"CS0\", \"position\": []}")),
                    "broken.json: models[0].features[0].position: an object is expected"},
        BrokenScene{"shape_null", SCENE(SHAPED_PART(BOX ", ", "\"shape\": null")),
                    "broken.json: models[0].shape: an object is expected (the shape of A)"},
        BrokenScene{"box_a_number", SCENE("{\"name\": \"A\", \"type\": \"part\", \"box\": 0}"),
                    "broken.json: models[0].box: an object is expected (the box of A)"},
        BrokenScene{"id_of_2_to_the_64th_less_1",
                    SCENE(PART("A", "{\"type\": \"csys\", \"name\": \"CS0\", "
                                    "\"id\": 18446744073709551615}")),
                    "broken.json: models[0].features[0].id: a positive whole number is expected"},
        BrokenScene{
            "shape_count_of_2_to_the_63rd",
            SCENE(SHAPED_PART(BOX ", ", SHAPE("9223372036854775808", "1", TRI, "AAABAAIA"))),
            "broken.json: models[0].shape.vertices: a whole number from 3 to 2147483647 "
            "is expected (the shape of A)"},
        BrokenScene{"shape_without_indices",
                    SCENE(SHAPED_PART(BOX ", ", "\"shape\": {\"vertices\": 3, \"triangles\": 1, "
                                                "\"positions\": \"" TRI "\"}")),
                    "broken.json: models[0].shape: \"indices\" is missing (the shape of A)"},
        BrokenScene{"shape_unknown_key",
                    SCENE(SHAPED_PART(BOX ", ", "\"shape\": {\"vertices\": 3, \"triangles\": 1, "
                                                "\"positions\": \"" TRI "\", \"indices\": "
                                                "\"AAABAAIA\", \"normals\": \"\"}")),
                    "broken.json: models[0].shape: unknown key \"normals\" (the shape of A)"},
        BrokenScene{"shape_vertices_not_whole",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("3.0", "1", TRI, "AAABAAIA"))),
                    "broken.json: models[0].shape.vertices: a whole number from 3 to 2147483647 "
                    "is expected (the shape of A)"},
        BrokenScene{"shape_too_few_vertices",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("2", "1", TRI, "AAABAAIA"))),
                    "broken.json: models[0].shape.vertices: a whole number from 3 to 2147483647 "
                    "is expected (the shape of A)"},
        BrokenScene{"shape_no_triangles", SCENE(SHAPED_PART(BOX ", ", SHAPE("3", "0", TRI, ""))),
                    "broken.json: models[0].shape.triangles: a whole number from 1 to "
                    "2147483647 is expected (the shape of A)"},
        BrokenScene{"shape_count_too_large",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("3", "2147483648", TRI, "AAABAAIA"))),
                    "broken.json: models[0].shape.triangles: a whole number from 1 to "
                    "2147483647 is expected (the shape of A)"},
        BrokenScene{
            "shape_positions_not_a_string",
            SCENE(SHAPED_PART(BOX ", ", "\"shape\": {\"vertices\": 3, \"triangles\": 1, "
                                        "\"positions\": 0, \"indices\": \"AAABAAIA\"}")),
            "broken.json: models[0].shape.positions: a string is expected (the shape of A)"},
        BrokenScene{"shape_positions_short",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("4", "1", TRI, "AAABAAIA"))),
                    "broken.json: models[0].shape.positions: 18 bytes where 24 are expected (the "
                    "shape of A)"},
        BrokenScene{"shape_indices_short",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("3", "1", TRI, "AAABAAI="))),
                    "broken.json: models[0].shape.indices: 5 bytes where 6 are expected (the "
                    "shape of A)"},
        BrokenScene{"shape_indices_for_two_triangles",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("3", "2", TRI, "AAABAAIA"))),
                    "broken.json: models[0].shape.indices: 6 bytes where 12 are expected (the "
                    "shape of A)"},
        BrokenScene{"shape_index_out_of_range",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("3", "1", TRI, "AAABAAMA"))),
                    "broken.json: models[0].shape.indices: index 2 is 3, not below the 3 "
                    "vertices (the shape of A)"},
        BrokenScene{"shape_bad_base64_character",
                    SCENE(SHAPED_PART(BOX ", ", SHAPE("3", "1", TRI, "AAAB-AIA"))),
                    "broken.json: models[0].shape.indices: base64 is expected (RFC 4648: A-Z a-z "
                    "0-9 + /, \"=\" padding) (the shape of A)"},
        BrokenScene{"shape_base64_with_line_break",
                    SCENE(SHAPED_PART(BOX ", ",
                                      SHAPE("3", "1", "AAAAAAAA//8A\\nAAAAAAD/////", "AAABAAIA"))),
                    "broken.json: models[0].shape.positions: base64 is expected (RFC 4648: A-Z "
                    "a-z 0-9 + /, \"=\" padding) (the shape of A)"},
        BrokenScene{"shape_given_twice",
                    SCENE(SHAPED_PART(BOX ", " SHAPE("3", "1", TRI, "AAABAAIA") ", ",
                                      SHAPE("3", "1", TRI, "AAABAAIA"))),
                    "broken.json: models[0]: the key \"shape\" is given twice"},
        BrokenScene{"shape_count_given_twice",
                    SCENE(SHAPED_PART(BOX ", ", "\"shape\": {\"vertices\": 3, \"vertices\": 3}")),
                    "broken.json: models[0].shape: the key \"vertices\" is given twice"},
        // A model's colours: after its shape, "#rrggbb" colours, runs in order within it.
        BrokenScene{"colours_not_an_object", SCENE(SHAPED_PART(BOX ", ", "\"colours\": []")),
                    "broken.json: models[0].colours: an object is expected (the colours of A)"},
        BrokenScene{"colours_null", SCENE(SHAPED_PART(BOX ", ", "\"colours\": null")),
                    "broken.json: models[0].colours: an object is expected (the colours of A)"},
        BrokenScene{"colours_empty", SCENE(SHAPED_PART(BOX ", ", "\"colours\": {}")),
                    "broken.json: models[0].colours: \"model\" or \"runs\" is expected (the "
                    "colours of A)"},
        BrokenScene{"colours_unknown_key",
                    SCENE(SHAPED_PART(BOX ", ", "\"colours\": {\"model\": \"#000000\", "
                                                "\"faces\": 1}")),
                    "broken.json: models[0].colours: unknown key \"faces\" (the colours of A)"},
        BrokenScene{"colour_in_upper_case",
                    SCENE(SHAPED_PART(BOX ", ", "\"colours\": {\"model\": \"#CCFF00\"}")),
                    "broken.json: models[0].colours.model: a colour \"#rrggbb\" (six lower-case "
                    "hex digits) is expected (the colours of A)"},
        BrokenScene{"colour_of_three_digits",
                    SCENE(SHAPED_PART(BOX ", ", "\"colours\": {\"model\": \"#cf0\"}")),
                    "broken.json: models[0].colours.model: a colour \"#rrggbb\" (six lower-case "
                    "hex digits) is expected (the colours of A)"},
        BrokenScene{"colour_a_number",
                    SCENE(SHAPED_PART(BOX ", ", "\"colours\": {\"model\": 13434624}")),
                    "broken.json: models[0].colours.model: a colour \"#rrggbb\" (six lower-case "
                    "hex digits) is expected (the colours of A)"},
        BrokenScene{"colour_runs_empty",
                    SCENE(SHAPED_PART(BOX ", " SHAPE("3", "1", TRI, "AAABAAIA") ", ",
                                      "\"colours\": {\"runs\": []}")),
                    "broken.json: models[0].colours.runs: an array of at least one run is "
                    "expected (the colours of A)"},
        BrokenScene{"colour_run_of_two_numbers",
                    SCENE(SHAPED_PART(BOX ", " SHAPE("3", "1", TRI, "AAABAAIA") ", ",
                                      "\"colours\": {\"runs\": [[0, 1]]}")),
                    "broken.json: models[0].colours.runs[0]: [first triangle, count, colour] is "
                    "expected (the colours of A)"},
        BrokenScene{"colour_run_of_no_triangle",
                    SCENE(SHAPED_PART(BOX ", " SHAPE("3", "1", TRI, "AAABAAIA") ", ",
                                      "\"colours\": {\"runs\": [[0, 0, \"#ff0000\"]]}")),
                    "broken.json: models[0].colours.runs[0][1]: a whole number from 1 to "
                    "2147483647 is expected (the colours of A)"},
        BrokenScene{"colour_run_before_the_first_triangle",
                    SCENE(SHAPED_PART(BOX ", " SHAPE("3", "1", TRI, "AAABAAIA") ", ",
                                      "\"colours\": {\"runs\": [[-1, 1, \"#ff0000\"]]}")),
                    "broken.json: models[0].colours.runs[0][0]: a whole number from 0 to "
                    "2147483647 is expected (the colours of A)"},
        BrokenScene{"colour_runs_without_a_shape",
                    SCENE(SHAPED_PART(BOX ", ", "\"colours\": {\"runs\": [[0, 1, \"#ff0000\"]]}")),
                    "broken.json: models[0].colours.runs: runs of triangles need a \"shape\" "
                    "before them (the colours of A)"},
        BrokenScene{"colour_runs_before_the_shape",
                    SCENE(SHAPED_PART(BOX ", \"colours\": {\"runs\": [[0, 1, \"#ff0000\"]]}, ",
                                      SHAPE("3", "1", TRI, "AAABAAIA"))),
                    "broken.json: models[0].colours.runs: runs of triangles need a \"shape\" "
                    "before them (the colours of A)"},
        BrokenScene{"colour_run_past_the_shape",
                    SCENE(SHAPED_PART(BOX ", " SHAPE("3", "1", TRI, "AAABAAIA") ", ",
                                      "\"colours\": {\"runs\": [[0, 2, \"#ff0000\"]]}")),
                    "broken.json: models[0].colours.runs[0]: ends at triangle 2, past the "
                    "shape's 1 (the colours of A)"},
        BrokenScene{"colour_runs_overlapping",
                    SCENE(SHAPED_PART(BOX ", " SHAPE("3", "2", TRI, "AAABAAIAAgABAAAA") ", ",
                                      "\"colours\": {\"runs\": [[0, 2, \"#ff0000\"], "
                                      "[1, 1, \"#00ff00\"]]}")),
                    "broken.json: models[0].colours.runs[1]: starts at triangle 1, before the "
                    "end of the run before it (2) (the colours of A)"},
        BrokenScene{"colours_given_twice",
                    SCENE(SHAPED_PART(BOX ", \"colours\": {\"model\": \"#000000\"}, ",
                                      "\"colours\": {\"model\": \"#000000\"}")),
                    "broken.json: models[0]: the key \"colours\" is given twice"},
        // Offsets and constraints are read straight from the parse while they keep the form
        // scenes write; one that leaves it, anywhere, is read whole with every check as before.
        BrokenScene{"offset_move_not_a_number",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "{\"from\": \"CS0\", \"moves\": [{\"move_x\": 1}, "
                                        "{\"move_y\": \"2\"}]}}")),
                    "broken.json: models[0].features[1].offset.moves[1].move_y: a number is "
                    "expected"},
        BrokenScene{"offset_move_of_two_keys",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "{\"from\": \"CS0\", \"moves\": [{\"move_x\": 1, "
                                        "\"move_y\": 2}]}}")),
                    "broken.json: models[0].features[1].offset.moves[0]: one move (e.g. "
                    "{\"rotate_x\": 30}) is expected"},
        BrokenScene{"offset_unknown_key_after_its_moves",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "{\"from\": \"CS0\", \"moves\": [{\"move_x\": 1}], "
                                        "\"by\": [2]}}")),
                    "broken.json: models[0].features[1].offset: unknown key \"by\""},
        BrokenScene{"offset_without_from",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "{\"moves\": [{\"move_x\": 1}]}}")),
                    "broken.json: models[0].features[1].offset: \"from\" is missing"},
        BrokenScene{"offset_moves_not_an_array",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "{\"from\": \"CS0\", \"moves\": {\"move_x\": 1}}}")),
                    "broken.json: models[0].features[1].offset.moves: an array is expected"},
        BrokenScene{"offset_an_array",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "[\"CS0\"]}")),
                    "broken.json: models[0].features[1].offset: an object is expected"},
        BrokenScene{"offset_from_given_twice",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "{\"from\": \"CS0\", \"from\": \"CS1\"}}")),
                    "broken.json: models[0].features[1].offset: the key \"from\" is given twice"},
        BrokenScene{"offset_refused_after_a_later_feature",
                    SCENE(PART("A", CS0 ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": "
                                        "{\"from\": \"CS0\", \"by\": 1}}, "
                                        "{\"type\": \"other\", \"status\": \"gone\"}")),
                    "broken.json: models[0].features[2].status: \"active\" or \"suppressed\" is "
                    "expected"},
        BrokenScene{
            "constraint_path_not_a_name",
            SCENE(PART("P", CS0) "," ASM(
                "SUB",
                "{\"type\": \"component\", \"model\": "
                "\"P\"}") "," ASM("TOP",
                                  "{\"type\": \"component\", \"model\": \"SUB\"}, "
                                  "{\"type\": \"component\", \"model\": \"P\", \"constraints\": "
                                  "[{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                                  "\"assembly_csys\": {\"path\": [\"SUB\", 7], \"csys\": "
                                  "\"CS0\"}}]}")),
            "broken.json: models[2].features[1].constraints[0].assembly_csys.path[1]: a "
            "string is expected"},
        BrokenScene{"constraint_path_too_long",
                    SCENE(PART("P", CS0) "," ASM(
                        "TOP", "{\"type\": \"component\", \"model\": \"P\", \"constraints\": "
                               "[{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                               "\"assembly_csys\": {\"path\": [\"P\", \"P\", \"P\", \"P\", \"P\", "
                               "\"P\", \"P\", \"P\", \"P\", \"P\", \"P\", \"P\", \"P\", \"P\", "
                               "\"P\", \"P\", \"P\", \"P\", \"P\", \"P\", \"P\", \"P\", \"P\", "
                               "\"P\", \"P\", \"P\"], \"csys\": \"CS0\"}}]}")),
                    "broken.json: models[1].features[0].constraints[0].assembly_csys.path: an "
                    "array of at most 25 components is expected"},
        BrokenScene{"constraint_not_of_csys",
                    SCENE(PART("P", CS0) "," ASM(
                        "TOP", CS0 ", {\"type\": \"component\", \"model\": \"P\", "
                                   "\"constraints\": [{\"type\": \"plane\", \"component_csys\": "
                                   "\"CS0\", \"assembly_csys\": {\"csys\": \"CS0\"}}]}")),
                    "broken.json: models[1].features[1].constraints[0]: \"type\": \"csys\" is "
                    "expected"},
        BrokenScene{"second_constraint_without_its_assembly_side",
                    SCENE(PART("P", CS0) "," ASM(
                        "TOP", CS0 ", {\"type\": \"component\", \"model\": \"P\", "
                                   "\"constraints\": [{\"type\": \"csys\", \"component_csys\": "
                                   "\"CS0\", \"assembly_csys\": {\"csys\": \"CS0\"}}, "
                                   "{\"type\": \"csys\", \"component_csys\": \"CS0\"}]}")),
                    "broken.json: models[1].features[1].constraints[1]: \"component_csys\" and "
                    "\"assembly_csys\" are needed"},
        BrokenScene{"constraint_csys_given_twice",
                    SCENE(PART("P", CS0) "," ASM(
                        "TOP", CS0 ", {\"type\": \"component\", \"model\": \"P\", "
                                   "\"constraints\": [{\"type\": \"csys\", \"component_csys\": "
                                   "\"CS0\", \"assembly_csys\": {\"csys\": \"CS0\", \"csys\": "
                                   "\"CS0\"}}]}")),
                    "broken.json: models[1].features[1].constraints[0].assembly_csys: the key "
                    "\"csys\" is given twice"},
        BrokenScene{
            "constraints_an_object",
            SCENE(PART("P", CS0) "," ASM("TOP", CS0 ", {\"type\": \"component\", \"model\": \"P\", "
                                                    "\"constraints\": {\"type\": \"csys\"}}")),
            "broken.json: models[1].features[1].constraints: an array is expected"},
        BrokenScene{"unknown_current", "{\"current\": \"NONE\", \"models\": [" PART("A", "") "]}",
                    "broken.json: current: unknown model \"NONE\""}),
    [](const testing::TestParamInfo<BrokenScene> &info) { return std::string(info.param.name); });

TEST(Scene, UnreadableFileIsRefused)
{
    Status loaded = load_scene("/nonexistent/scene.json");
    EXPECT_FALSE(loaded.is_ok());
    EXPECT_EQ(loaded.message(),
              "/nonexistent/scene.json: cannot be read: No such file or directory");
}

// Ids given or numbered in order around the given ones; names kept; model names upper-cased.
TEST(Scene, IdsNamesAndDefaults)
{
    load(SCENE(PART("layout",
                    "{\"type\": \"other\"}, {\"type\": \"csys\", \"name\": \"cs0\", \"id\": 1},"
                    "{\"type\": \"other\", \"name\": \"EXTRUDE1\", \"status\": \"suppressed\"}")));
    Model *m = find_model("LAYOUT");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "LAYOUT");
    ASSERT_EQ(m->features.size(), 3u);
    EXPECT_EQ(m->features[0].id, 2);
    EXPECT_EQ(m->features[1].id, 1);
    EXPECT_EQ(m->features[1].name(), "cs0");
    EXPECT_EQ(m->features[2].id, 3);
    EXPECT_TRUE(m->features[2].suppressed);
    EXPECT_EQ(session().models.current, -1);
}

// A component constrained through a two-level path: the csys CS1 of BOLT, placed at (0, 10, 0)
// in SUB, which sits at (100, 0, 0) turned 90 degrees about z in TOP.
TEST(Scene, ConstraintThroughATwoLevelPath)
{
    load(R"({"current": "TOP", "models": [
      {"name": "BOLT", "type": "part", "features": [
         {"type": "csys", "name": "CS0"},
         {"type": "csys", "name": "CS1", "position": {"origin": [1, 2, 3], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "SUB", "type": "assembly", "features": [
         {"type": "component", "model": "BOLT", "position": {"origin": [0, -10, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
         {"type": "component", "model": "BOLT", "position": {"origin": [0, 10, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "NUT", "type": "part", "features": [
         {"type": "csys", "name": "CS0", "position": {"origin": [0, 0, 5], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "TOP", "type": "assembly", "features": [
         {"type": "component", "model": "SUB", "position": {"origin": [100, 0, 0], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0]}},
         {"type": "component", "model": "NUT", "constraints": [{"type": "csys", "component_csys": "CS0",
            "assembly_csys": {"path": ["SUB", "#2"], "csys": "CS1"}}]},
         {"type": "component", "model": "NUT", "constraints": [{"type": "csys", "component_csys": "CS0",
            "assembly_csys": {"path": ["SUB", "BOLT"], "csys": "CS1"}}]}]}]})");
    // CS1 lies at (1, 12, 3) in SUB, so at (100 - 12, 1, 3) in TOP with SUB's axes; NUT's own
    // csys sits 5 above its origin, which therefore lies at (88, 1, -2).
    expect_near(position_of("TOP", 2), frame({88, 1, -2}, {0, 1, 0}, {-1, 0, 0}));
    // "BOLT" is the first active BOLT of SUB, the one at (0, -10, 0)
    expect_near(position_of("TOP", 3), frame({108, 1, -2}, {0, 1, 0}, {-1, 0, 0}));
}

// The contract's order of offset moves reaches a scene too, and an offset may build on another
// offset that comes later in the features.
TEST(Scene, OffsetFromALaterCsys)
{
    load(SCENE(PART(
        "A", "{\"type\": \"csys\", \"name\": \"CS2\", \"offset\": {\"from\": \"CS1\", \"moves\": "
             "[{\"move_z\": 1}]}},"
             "{\"type\": \"csys\", \"name\": \"CS1\", \"offset\": {\"from\": \"CS0\", \"moves\": "
             "[{\"rotate_x\": 90}, {\"move_y\": 2}]}}," CS0)));
    Transform cs2;
    ASSERT_TRUE(csys_position("A", "CS2", cs2));
    // CS1: y turned onto z, origin (0, 2, 0); CS2: one along CS1's z, which is -y
    expect_near(cs2, frame({0, 1, 0}, {1, 0, 0}, {0, 0, 1}));
}

// Offsets and constraints in the form scenes write (read straight from the parse) and in
// other forms the reader takes (keys in another order, "resolved" inside, whole numbers: read
// whole) give the same models.
TEST(Scene, OffsetsAndConstraintsInAnyFormReadTheSame)
{
    auto scene = [](const std::string &offset, const std::string &constraint) {
        return "{\"models\": [{\"name\": \"P\", \"type\": \"part\", \"features\": [" CS0
               ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": " +
               offset +
               "}]}, {\"name\": \"TOP\", \"type\": \"assembly\", \"features\": [" CS0
               ", {\"type\": \"component\", \"model\": \"P\"}, {\"type\": \"component\", "
               "\"model\": \"P\", \"constraints\": [" +
               constraint + "]}]}]}";
    };
    const char *offset =
        "{\"from\": \"CS0\", \"moves\": [{\"move_x\": 2.0}, {\"rotate_z\": 90.0}]}";
    const char *constraint = "{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                             "\"assembly_csys\": {\"path\": [\"P\"], \"csys\": \"CS1\"}}";
    load(scene(offset, constraint));
    std::string common = scene_text();
    // the second P sits on the first P's CS1: turned a quarter about z, then two along its x
    expect_near(position_of("TOP", 3), frame({0, 2, 0}, {0, 1, 0}, {-1, 0, 0}));
    struct Form {
        const char *offset, *constraint;
    };
    for (const Form &form : {
             Form{"{\"moves\": [{\"move_x\": 2}, {\"rotate_z\": 90}], \"from\": \"CS0\"}",
                  "{\"assembly_csys\": {\"csys\": \"CS1\", \"path\": [\"P\"]}, "
                  "\"component_csys\": \"CS0\", \"type\": \"csys\"}"},
             Form{"{\"from\": \"CS0\", \"moves\": [{\"move_x\": 2}, {\"rotate_z\": 90}], "
                  "\"resolved\": {\"origin\": [0, 0, 0]}}",
                  "{\"type\": \"csys\", \"component_csys\": \"CS0\", \"assembly_csys\": "
                  "{\"path\": [\"P\"], \"csys\": \"CS1\", \"resolved\": null}}"},
             Form{"{\"from\": \"CS0\", \"resolved\": [], \"moves\": [{\"move_x\": 2}, "
                  "{\"rotate_z\": 90}]}",
                  "{\"type\": \"csys\", \"resolved\": [1, {\"a\": []}], \"component_csys\": "
                  "\"CS0\", \"assembly_csys\": {\"path\": [\"P\"], \"csys\": \"CS1\"}}"},
         }) {
        SCOPED_TRACE(std::string(form.offset) + " " + form.constraint);
        load(scene(form.offset, form.constraint));
        EXPECT_EQ(scene_text(), common);
    }
}

// Paths of no, one and two steps, and two constraints in one list, read straight from the
// parse give the models they give read whole (the keys in another order); a path step holding
// a NUL, which the compact form keeps as its separator, is read whole and refused by name.
TEST(Scene, ConstraintPathsOfEveryLengthReadTheSame)
{
    auto scene = [](const std::string &first, const std::string &second) {
        return "{\"models\": [{\"name\": \"P\", \"type\": \"part\", \"features\": [" CS0
               ", {\"type\": \"csys\", \"name\": \"CS1\", \"offset\": {\"from\": \"CS0\", "
               "\"moves\": [{\"move_x\": 2}]}}]}, {\"name\": \"SUB\", \"type\": \"assembly\", "
               "\"features\": [" CS0 ", {\"type\": \"component\", \"model\": \"P\"}]}, "
               "{\"name\": \"TOP\", \"type\": \"assembly\", \"features\": [" CS0
               ", {\"type\": \"component\", \"model\": \"SUB\"}, {\"type\": \"component\", "
               "\"model\": \"P\", \"constraints\": [" +
               first + "]}, {\"type\": \"component\", \"model\": \"P\", \"constraints\": [" +
               second + "]}]}]}";
    };
    auto common = [](const char *path, const char *csys) {
        return std::string("{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                           "\"assembly_csys\": {") +
               (*path ? std::string("\"path\": [") + path + "], " : "") + "\"csys\": \"" + csys +
               "\"}}";
    };
    auto reordered = [](const char *path, const char *csys) {
        return std::string("{\"assembly_csys\": {\"csys\": \"") + csys + "\"" +
               (*path ? std::string(", \"path\": [") + path + "]" : "") +
               "}, \"component_csys\": \"CS0\", \"type\": \"csys\"}";
    };
    // the first on SUB's P's CS1 (two steps), the second on TOP's own CS0 and on SUB's CS0
    std::string first = common("\"SUB\", \"P\"", "CS1");
    std::string second = common("", "CS0") + ", " + common("\"#2\"", "CS0");
    load(scene(first, second));
    std::string straight = scene_text();
    expect_near(position_of("TOP", 3), frame({2, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    expect_near(position_of("TOP", 4), frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    load(scene(reordered("\"SUB\", \"P\"", "CS1"),
               reordered("", "CS0") + ", " + reordered("\"#2\"", "CS0")));
    EXPECT_EQ(scene_text(), straight);

    Status loaded =
        load_scene_text(scene(common("\"SUB\", \"P\\u0000\"", "CS1"), second), "nul.json");
    const std::string &error = loaded.message();
    EXPECT_FALSE(loaded.is_ok());
    EXPECT_EQ(error.rfind("nul.json: models[2].features[2].constraints[0].assembly_csys.path[1]: "
                          "no active component \"P",
                          0),
              0u)
        << error;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void expect_round_trip(const std::string &json, const std::string &where)
{
    SCOPED_TRACE(where);
    ASSERT_TRUE(succeeded(load_scene_text(json, where)));
    std::string saved = scene_text();
    std::vector<std::vector<std::pair<int, std::string>>> before;
    for (const Model &m : session().models.models) {
        before.emplace_back();
        for (const Feature &f : m.features)
            before.back().push_back({f.id, f.name() + (f.suppressed ? "/s" : "")});
    }
    ASSERT_TRUE(succeeded(load_scene_text(saved, "saved.json")));
    EXPECT_EQ(scene_text(), saved);
    std::size_t i = 0;
    for (const Model &m : session().models.models) {
        std::size_t k = 0;
        for (const Feature &f : m.features) {
            EXPECT_EQ(f.id, before[i][k].first);
            EXPECT_EQ(f.name() + (f.suppressed ? "/s" : ""), before[i][k].second);
            ++k;
        }
        ++i;
    }
}

// Load, save, load gives the same model: every scene the project ships, and one whose
// references only an id can tell apart (two csys of one name, two components of one model).
TEST(Scene, RoundTrip)
{
    int scenes = 0;
    for (const char *dir : {"examples", "tests/sessions"})
        for (const auto &entry :
             std::filesystem::recursive_directory_iterator(std::string(TEXT_DIR) + "/../" + dir))
            if (entry.path().filename() == "scene.json" ||
                entry.path().filename() == "expected.saved.json") {
                std::string json = read_file(entry.path().string());
                // some cases hold broken scenes
                if (load_scene_text(json, entry.path().string()).is_ok()) {
                    expect_round_trip(json, entry.path().string());
                    ++scenes;
                }
            }
    EXPECT_GT(scenes, 0);
    expect_round_trip(example_scene(), "example");
    expect_round_trip(R"({"current": "TOP", "models": [
      {"name": "P", "type": "part", "features": [
         {"type": "csys", "name": "CS0"},
         {"type": "csys", "name": "CS0", "position": {"origin": [1, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
         {"type": "csys", "name": "CS1", "offset": {"from": "#2", "moves": [{"rotate_z": 33.3}, {"move_x": 0.1}]}}]},
      {"name": "TOP", "type": "assembly", "features": [
         {"type": "component", "model": "P", "status": "suppressed"},
         {"type": "component", "model": "P", "id": 7},
         {"type": "component", "model": "P", "position": {"origin": [5, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}},
         {"type": "component", "model": "P", "name": "THIRD", "constraints": [{"type": "csys", "component_csys": "#2",
            "assembly_csys": {"path": ["#8"], "csys": "#2"}}]}]}]})",
                      "duplicates");
    Transform t;
    ASSERT_TRUE(component_position("TOP", 9, t));
    EXPECT_NEAR(t.origin()[0], 5,
                1e-12);   // its CS0 #2 onto #8's CS0 #2: same offset, so #8's place
}

// A model's bounding box is read, kept, written after the type and read back the same; a model
// without one gets none.
TEST(Scene, BoxesAreKeptBySave)
{
    const char *json = R"({"models": [
      {"name": "P", "type": "part", "box": {"min": [-1.5, 0, 1e-300], "max": [0.1, 0, 2.5e10]}},
      {"name": "Q", "type": "part", "features": [{"type": "csys", "name": "CS0"}]}]})";
    ASSERT_TRUE(succeeded(load_scene_text(json, "boxes.json")));
    const Model &p = *find_model("P");
    ASSERT_TRUE(p.has_box);
    EXPECT_EQ(p.box_min, (Vec3{-1.5, 0, 1e-300}));
    EXPECT_EQ(p.box_max, (Vec3{0.1, 0, 2.5e10}));
    EXPECT_FALSE(find_model("Q")->has_box);
    std::string saved = scene_text();
    EXPECT_NE(saved.find("\"type\": \"part\",\n      \"box\": {\"min\": [-1.5, 0.0, 1e-300], "
                         "\"max\": [0.1, 0.0, 25000000000.0]},\n      \"features\": []"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("box", saved.find("\"Q\"")), std::string::npos);
    expect_round_trip(json, "boxes");
}

// An integer of 2^63 or more is a number as any other, kept as the double it is: in a box, in a
// move read as nearly every scene writes it and in one read whole (the "resolved" a save writes
// takes it there), in a turn; a save writes those numbers.
TEST(Scene, IntegersOf2To63AndMoreAreKeptAsTheNumbersWritten)
{
    const char *json = R"({"models": [{"name": "P", "type": "part",
      "box": {"min": [0, 0, 0], "max": [10000000000000000000, 1, 1]}, "features": [
        {"type": "csys", "name": "CS0"},
        {"type": "csys", "name": "CS1", "offset": {"from": "CS0",
          "moves": [{"move_x": 10000000000000000000}]}},
        {"type": "csys", "name": "CS2", "offset": {"from": "CS0",
          "moves": [{"rotate_z": 18446744073709551615}], "resolved": null}}]}]})";
    ASSERT_TRUE(succeeded(load_scene_text(json, "huge.json")));
    const Model &p = *find_model("P");
    EXPECT_EQ(p.box_max[0], 1e19);
    ASSERT_EQ(p.features[1].moves().size(), 1u);
    EXPECT_EQ(p.features[1].moves()[0].value, 1e19);
    EXPECT_EQ(p.features[1].resolved().origin()[0], 1e19);
    ASSERT_EQ(p.features[2].moves().size(), 1u);
    EXPECT_EQ(p.features[2].moves()[0].value, 18446744073709551616.0);
    EXPECT_EQ(p.features[2].resolved(), from_moves({{MoveKind::RotateZ, 18446744073709551616.0}}));
    std::string saved = scene_text();
    EXPECT_NE(saved.find("\"max\": [1e+19, 1.0, 1.0]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("{\"move_x\": 1e+19}"), std::string::npos) << saved;
    expect_round_trip(json, "huge");
}

// A model's shape is read in any key order, kept as its base64 texts, written after the box in
// the agreed key order and read back the same.
TEST(Scene, ShapesAreKeptBySaveAsTheyWereRead)
{
    const char *json = R"({"models": [
      {"name": "P", "type": "part", "features": [],
       "shape": {"indices": "AAABAAIAAgABAAAA", "positions": "AAAAAAAA//8AAAAAAAD/////", "triangles": 2,
                 "vertices": 3},
       "box": {"min": [0, 0, 0], "max": [1, 2, 3]}},
      {"name": "Q", "type": "part", "box": {"min": [0, 0, 0], "max": [1, 1, 1]}}]})";
    ASSERT_TRUE(succeeded(load_scene_text(json, "shapes.json")));
    const Model &p = *find_model("P");
    ASSERT_TRUE(p.shape);
    EXPECT_EQ(p.shape->vertices, 3);
    EXPECT_EQ(p.shape->triangles, 2);
    EXPECT_EQ(p.shape->positions, "AAAAAAAA//8AAAAAAAD/////");
    EXPECT_EQ(p.shape->indices, "AAABAAIAAgABAAAA");
    EXPECT_FALSE(find_model("Q")->shape);
    std::string saved = scene_text();
    EXPECT_NE(saved.find("\"max\": [1.0, 2.0, 3.0]},\n      \"shape\": {\"vertices\": 3, "
                         "\"triangles\": 2, \"positions\": \"AAAAAAAA//8AAAAAAAD/////\", "
                         "\"indices\": \"AAABAAIAAgABAAAA\"},\n      \"features\": []"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("shape", saved.find("\"Q\"")), std::string::npos);
    expect_round_trip(json, "shapes");
}

// Indices are 16-bit up to 65536 vertices and 32-bit from 65537: the same index text is right
// for one count and the wrong size for the other, and a 32-bit index may pass 65535.
TEST(Scene, ShapeIndexWidthFollowsTheVertexCount)
{
    auto scene = [](int vertices, const std::vector<std::uint32_t> &indices, int width) {
        std::string positions(6 * static_cast<std::size_t>(vertices), '\0'), bytes;
        for (std::uint32_t i : indices)
            for (int b = 0; b < width; ++b)
                bytes += static_cast<char>(i >> (8 * b) & 255);
        auto text = [](const std::string &raw) {
            return base64_encode(reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
        };
        return "{\"models\": [{\"name\": \"A\", \"type\": \"part\", \"box\": {\"min\": [0, 0, 0], "
               "\"max\": [1, 1, 1]}, \"shape\": {\"vertices\": " +
               std::to_string(vertices) + ", \"triangles\": 1, \"positions\": \"" +
               text(positions) + "\", \"indices\": \"" + text(bytes) + "\"}}]}";
    };
    struct Case {
        int vertices;
        std::vector<std::uint32_t> indices;
        int width;
        const char *error;   // empty: loads
    } cases[] = {
        {65536, {0, 1, 65535}, 2, ""},
        {65536,
         {0, 1, 65535},
         4,
         "wide.json: models[0].shape.indices: 12 bytes where 6 are expected (the shape of A)"},
        {65537, {0, 65535, 65536}, 4, ""},
        {65537,
         {0, 1, 2},
         2,
         "wide.json: models[0].shape.indices: 6 bytes where 12 are expected (the shape of A)"},
        {65537,
         {0, 65537, 2},
         4,
         "wide.json: models[0].shape.indices: index 1 is 65537, not below the 65537 vertices "
         "(the shape of A)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.vertices) + " vertices, width " + std::to_string(c.width));
        std::string json = scene(c.vertices, c.indices, c.width);
        Status loaded = load_scene_text(json, "wide.json");
        EXPECT_EQ(loaded.is_ok(), !*c.error);
        EXPECT_EQ(loaded.message(), c.error);
        if (loaded.is_ok())
            expect_round_trip(json, "wide");
    }
}

TEST(Scene, SaveWritesTheFileAndRefusesAnUnwritablePlace)
{
    load(example_scene());
    std::string path = testing::TempDir() + "saved_scene_" + std::to_string(getpid()) + ".json";
    ASSERT_TRUE(succeeded(save_scene(path)));
    EXPECT_EQ(read_file(path), scene_text());
    Status refused = save_scene("/nonexistent/dir/out.json");
    EXPECT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.message(),
              "/nonexistent/dir/out.json: cannot be written: No such file or directory");
}

TEST(Scene, MakeCurrent)
{
    load(example_scene());
    std::string error;
    ASSERT_TRUE(make_current("bracket", error));
    ProMdl current = nullptr;
    ASSERT_EQ(ProMdlCurrentGet(&current), PRO_TK_NO_ERROR);
    EXPECT_EQ(current, mdl("BRACKET"));
    EXPECT_FALSE(make_current("NONE", error));
    EXPECT_EQ(error, "no model NONE in session");
}

ProError count_feature(ProFeature *, ProError, ProAppData data)
{
    ++*static_cast<int *>(data);
    return PRO_TK_NO_ERROR;
}

// Processor time to load a scene of n components, half of them constrained to the layout
// part that comes last (so a look-up that scans would make the work quadratic), visit its
// features and save it.
double load_visit_save(int n)
{
    std::string json = "{\"current\": \"TOP\", \"models\": [" PART("LAYOUT", CS0) "," PART(
        "P", CS0) ", {\"name\": \"TOP\", \"type\": \"assembly\", \"features\": [";
    for (int i = 0; i < n; ++i)
        json += i % 2 ? "{\"type\": \"component\", \"model\": \"P\", \"constraints\": [{\"type\": "
                        "\"csys\", "
                        "\"component_csys\": \"CS0\", \"assembly_csys\": {\"path\": [\"LAYOUT\"], "
                        "\"csys\": \"CS0\"}}]},"
                      : "{\"type\": \"component\", \"model\": \"P\", \"position\": {\"origin\": "
                        "[1, 2, 3], "
                        "\"x_axis\": [1, 0, 0], \"y_axis\": [0, 1, 0]}},";
    json +=
        "{\"type\": \"component\", \"model\": \"LAYOUT\", \"position\": {\"origin\": [7, 0, 0], "
        "\"x_axis\": [1, 0, 0], \"y_axis\": [0, 1, 0]}}]}]}";
    std::clock_t start = std::clock();
    load(json);
    int visited = 0;
    EXPECT_EQ(ProSolidFeatVisit(mdl("TOP"), count_feature, nullptr, &visited), PRO_TK_NO_ERROR);
    EXPECT_EQ(visited, n + 1);
    EXPECT_EQ(position_of("TOP", 2).origin()[0], 7);   // placed through the last component
    std::string saved = scene_text();
    double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_NE(saved.find("\"path\": [\"LAYOUT\"]"), std::string::npos);
    load("{\"models\": []}");
    return seconds;
}

// 100,000 components load, visit and save within a generous bound of processor time (the
// machine may be shared and the build instrumented), and four times the components cost about
// four times the time, far from the sixteen times of quadratic work. (Label scale: not in
// `make check`.)
TEST(SceneAtScale, HundredThousandComponentsStayLinear)
{
    double quarter = load_visit_save(25000), full = load_visit_save(100000);
    EXPECT_LT(full, 120.0);
    EXPECT_LT(full, 8 * std::max(quarter, 0.05))
        << "25,000: " << quarter << " s, 100,000: " << full << " s";
}

}   // namespace
