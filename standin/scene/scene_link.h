// What a scene's reader leaves for when every model and feature is known: each component's
// model by name, the references of offsets and constraints, then the builder's links,
// containment check and positions (SceneLinks::finish). Offsets and constraints wait in the
// compact form nearly every scene writes (common_form.h), or as written, to be read whole.
#ifndef STANDIN_SCENE_LINK_H
#define STANDIN_SCENE_LINK_H

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "blocks.h"
#include "common_form.h"
#include "scene_values.h"

namespace scene_file {

// An offset or constraints as written, to be read with every check (where: where it stands).
struct Written {
    json j;
    std::string where;
};

// An offset or constraints of models[model].features[feature], waiting for every feature.
struct Pending {
    std::size_t model, feature;
    std::variant<Written, CommonOffset, CommonConstraint, std::vector<CommonConstraint>> value;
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

    // The index of the model of that name; refused at `where` when there is none.
    std::size_t model_index(const std::string &name, const std::string &where) const;
    // Once the whole scene is read: every reference, then the models built whole; `current`
    // the current model's name when the scene gives one.
    void finish(const std::string *current);

private:
    friend class ConstraintRefs;

    void link(Names &names, Pending &p);
    int path_component(Names &names, std::size_t m, const std::string &ref,
                       const std::string &where) const;
    void read_written_offset(Names &names, std::size_t m, std::size_t i, const json &j,
                             const std::string &where);
    void read_written_constraints(Names &names, std::size_t m, std::size_t i, const json &j,
                                  const std::string &where);
    void link_constraints(Names &names, std::size_t m, std::size_t i,
                          const CommonConstraint *constraints, std::size_t count);
};

}   // namespace scene_file

#endif
