// What a scene's reader leaves for when every model and feature is known: each component's
// model by name, the offsets and constraints read (placing_read.h), then the builder's links,
// containment check and positions (SceneLinks::finish).
#ifndef STANDIN_SCENE_LINK_H
#define STANDIN_SCENE_LINK_H

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "blocks.h"
#include "placing_read.h"
#include "scene_values.h"

namespace scene_file {

// An offset or constraints of models[model].features[feature], waiting for every feature, with
// the first problem found in it (null: none).
struct Pending {
    std::size_t model, feature;
    std::unique_ptr<Problem> problem;
    std::variant<ReadOffset, ReadConstraint, std::vector<ReadConstraint>> value;
};

// A component's model, looked up by name once every model is known.
struct ModelRef {
    std::size_t model, feature;
    std::string name;
};

class SceneLinks {
public:
    ModelState next;   // the models being loaded
    ModelBuilder build{next};
    Blocks<Pending> pending;   // in blocks: a million of them are not copied as they grow
    std::vector<ModelRef> model_refs;

    // The index of the model of that name in m; refused at `where` when there is none.
    Status model_index(const std::string &name, const std::string &where, std::size_t &m) const;
    // Once the whole scene is read: every reference, then the models built whole; `current`
    // the current model's name when the scene gives one.
    Status finish(const std::string *current);

private:
    friend class ConstraintRefs;

    Status link(Names &names, Pending &p);
    int path_component(Names &names, std::size_t m, const std::string &ref, std::string &why) const;
    Status link_offset(Names &names, Pending &p, ReadOffset &offset);
    Status link_constraints(Names &names, Pending &p, const ReadConstraint *constraints,
                            std::size_t count);
};

}   // namespace scene_file

#endif
