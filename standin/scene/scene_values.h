// The checks of a scene's values that are read whole (boxes, shapes, offsets and constraints
// not in their common form) and of its names and references, for the reader (scene_read.cpp)
// and the links it makes (scene_link.cpp). A refusal is a SceneError thrown through the JSON
// library's parse, which load_from turns into the load's one refusal: the file, where in it,
// why.
#ifndef STANDIN_SCENE_VALUES_H
#define STANDIN_SCENE_VALUES_H

#include <cstddef>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "builder.h"
#include "feature_names.h"
#include "model.h"

namespace scene_file {

using nlohmann::json;

struct SceneError {
    std::string where, why;
};

[[noreturn]] void refuse(const std::string &where, const std::string &why);
// A status of the builder, refused as the scene's (it names its place itself).
void check(const Status &status);

// An object of those keys (and "resolved", which a save writes and a load passes over).
void allow_keys(const json &j, const std::string &where, std::initializer_list<const char *> keys);
std::string text(const json &j, const std::string &where);
double json_number(const json &j, const std::string &where);   // finite
Vec3 vec3(const json &j, const std::string &where);            // three finite numbers

// A model's bounding box in its own frame: finite corners, min not above max. Every refusal
// also names the model.
void read_box(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
              const Model &model);
// A model's mesh: its counts, positions and indices of the sizes the counts give, every index
// below the vertex count. The base64 texts are kept as read. Every refusal names the model.
void read_shape(json &j, const std::string &where, Model &model);
// A model's colours, after its shape: "model" and "runs" ([first, count, colour] each),
// colours as "#rrggbb". Every refusal names the model.
void read_colours(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
                  const Model &model);

// What is wrong with a model or feature name, or null: 1 to 31 characters, no control
// character, and not "#" first, which is how references by id begin.
const char *name_problem(const std::string &s);
// A model's name is also a step of a pick path: none of the path's marks ("/" between
// components, "[k]" after a name) and no blank at either end, which an act drops.
const char *model_name_problem(const std::string &s);

// A reference to a feature of a model by name or "#ID" (a component only by "#ID"): its id.
int feature_ref(Names &names, const Model &model, const std::string &ref, FeatureKind kind,
                const std::string &where);

}   // namespace scene_file

#endif
