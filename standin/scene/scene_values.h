// The checks of a scene's values that are read whole (boxes, shapes) and of its names and
// references, for the reader (scene_read.cpp) and the links it makes (scene_link.cpp). A
// refusal is a Status "WHERE: WHY", to which the load puts the file's name before.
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

// The refusal of the value at `where` ("models[2].features[3]"; empty: the scene as a whole).
Status refusal(const std::string &where, const std::string &why);

// An object of those keys (and "resolved", which a save writes and a load passes over).
Status allow_keys(const json &j, const std::string &where,
                  std::initializer_list<const char *> keys);
Status vec3(const json &j, const std::string &where, Vec3 &v);   // three finite numbers

// A model's bounding box in its own frame: finite corners, min not above max. Every refusal
// also names the model.
Status read_box(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
                const Model &model);
// A model's mesh: its counts, positions and indices of the sizes the counts give, every index
// below the vertex count. The base64 texts are kept as read. Every refusal names the model.
Status read_shape(json &j, const std::string &where, Model &model);
// A model's colours, after its shape: "model" and "runs" ([first, count, colour] each),
// colours as "#rrggbb". Every refusal names the model.
Status read_colours(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
                    const Model &model);

// What is wrong with a model or feature name, or null: 1 to 31 characters, no control
// character, and not "#" first, which is how references by id begin.
const char *name_problem(const std::string &s);
// A model's name is also a step of a pick path: none of the path's marks ("/" between
// components, "[k]" after a name) and no blank at either end, which an act drops.
const char *model_name_problem(const std::string &s);

// A reference to a feature of a model by name or "#ID" (a component only by "#ID"): its id, or 0
// with why it is refused in why (the caller says where).
int feature_ref(Names &names, const Model &model, const std::string &ref, FeatureKind kind,
                std::string &why);

}   // namespace scene_file

#endif
