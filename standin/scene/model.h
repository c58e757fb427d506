// Models: parts, assemblies, features, coordinate systems and components, and their resolved
// positions. A ModelState holds every model of a scene; the session keeps one (calls/models.h).
#ifndef STANDIN_MODEL_H
#define STANDIN_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit.h"
#include "api.h"
#include "blocks.h"
#include "geometry.h"
#include "handles.h"

enum class FeatureKind { Csys, Component, Other };

const int other_feature_type = 917;   // what ProFeatureTypeGet says for an `other` feature

// A coordinate system reached from an assembly: component feature ids down from it (empty:
// the assembly's own), then the coordinate-system feature in the model at the end.
struct CsysRef {
    std::vector<int> path;
    int csys = 0;   // feature id
};

// A coordinate-system constraint: the component's csys coincides with the assembly-side one.
struct Constraint {
    int component_csys = 0;   // feature id in the component's model
    CsysRef assembly_csys;
};

// What a visit of the features reads (id, kind, state, the model a component places) comes
// first, in the feature's first bytes.
struct Feature {
    int id = 0;
    FeatureKind kind = FeatureKind::Other;
    bool suppressed = false;
    bool has_name = false;
    std::size_t model = 0;   // component: index into ModelState::models
    std::string name;        // UTF-8; empty with has_name false when it has none

    // csys: an explicit position, or an offset from another csys of the model
    int item_id = 0;          // the id of its coordinate-system geometry item
    Serial csys_serial = 0;   // its ProCsys handle
    bool offset = false;
    int from = 0;   // feature id of the csys it is offset from
    std::vector<Move> moves;

    // component: the model it places (above), packaged or constrained
    std::vector<Constraint> constraints;

    // In the owning model's frame: where it resolves to; for a csys without an offset and a
    // packaged component, the position they are given, which is also where they resolve.
    Transform resolved;
};

// A mesh of a model's geometry in its own frame, as the scene gives it (docs/standin-model.md):
// base64 of 3 * vertices 16-bit positions within the model's box, and of 3 * triangles vertex
// indices (16-bit up to 65536 vertices, else 32-bit), kept as read so a save writes them back.
struct Shape {
    int vertices = 0, triangles = 0;
    std::string positions, indices;
};

struct Model {
    std::string name;   // upper-case UTF-8
    ProMdlType type = PRO_PART;
    Serial serial = 0;      // its ProMdl handle and model id: a load's first serials go to its
                            // models in order, so serial - models[0].serial is the index
    bool has_box = false;   // its bounding box in its own frame, when the scene gives one
    Vec3 box_min{}, box_max{};
    std::optional<Shape> shape;   // only with a box
    Blocks<Feature> features;     // they never move as more are added
    // feature id -> index, for the ids not in their place: feature_index() finds a feature
    // whose id is its place in feature order (id 1 first) there, without hashing
    std::unordered_map<int, std::size_t> by_id;
    std::unordered_map<int, std::size_t> by_item_id;   // csys item id -> index
    // model index -> the indexes of the components placing that model, in feature order
    std::unordered_map<std::size_t, std::vector<std::size_t>> components_of;
    int next_item_id = 0;
    int max_id = 0;                        // the largest feature id
    std::unordered_set<long> cs_numbers;   // n of each feature name CS<n> (see cs_number)
    long cs_free = 0;                      // every CS<n> below it is taken
};

struct CsysHandle {
    Serial model;
    int feature;
};

// A feature in session: its model's index (high 32 bits) and its index in that model.
using NodeKey = std::uint64_t;

struct ModelState {
    std::vector<Model> models;
    std::unordered_map<std::string, std::size_t> by_name;   // upper-case name -> index
    std::unordered_map<Serial, CsysHandle> csys_handles;    // ProCsys handle -> owner, feature
    long current = -1;                                      // index of the current model
    Serial next_serial = 1;
    // component -> the components whose constraints reach a csys through it
    std::unordered_map<NodeKey, std::unordered_set<NodeKey>> dependents;
    // model index -> the components that place it, in any model
    std::vector<std::vector<NodeKey>> placed_by;
};

// ---- what the scene read and the calls keep up (model.cpp, resolve.cpp) ---------------------
// The index in model.features of the feature with that id, or no_feature.
const std::size_t no_feature = static_cast<std::size_t>(-1);
STANDIN_API std::size_t feature_index(const Model &model, int id);
// Notes where the feature with that id is, as feature_index() finds it: a feature at index
// id - 1 needs no note.
STANDIN_API void index_feature(Model &model, int id, std::size_t index);
STANDIN_API Feature *find_feature(Model &model, int id);
STANDIN_API const Feature *find_feature(const Model &model, int id);
// Resolves every position of models being loaded, in dependency order; on failure (a
// reference that cannot be resolved, a cycle, a position composed down the assembly tree that
// is not finite) error says why and the models, left partly resolved, are to be thrown away
// as the load does.
STANDIN_API bool resolve_all(ModelState &state, std::string &error);
// Resolves again a component whose constraints or position changed (they were `before`), and
// every component whose position follows from it; on failure (a reference that cannot be
// resolved, a cycle, a position that is not finite, there or composed through the assemblies
// above) nothing changes and error says why.
STANDIN_API bool resolve_component(ModelState &state, std::size_t model, std::size_t feature,
                                   std::vector<Constraint> before, std::string &error);
// Whether a position in the frame of models[model] stays finite composed through every
// assembly that holds the model, as a load and a redefinition require of every position.
STANDIN_API bool finite_from_top(const ModelState &state, std::size_t model,
                                 const Transform &position);
// Gives a new csys feature (not yet in model.features, about to be appended) its item id and
// ProCsys handle.
STANDIN_API void give_csys_item(ModelState &state, Model &model, Feature &f);
// n when name is CS<n> (ASCII case ignored, n decimal without leading zeros, below 10^9), else
// -1; new coordinate systems take the smallest n no feature name of their model has.
long cs_number(const std::string &name);
// Notes a new feature's id and name in its model's tables (the largest id, the CS<n> taken).
void note_feature(Model &model, const Feature &f);
// "CS0 to LAYOUT/CS1": a component's constraint as a person reads it: the csys of the
// component's model, then the models on the path from the owner and the csys at its end; a
// csys without a name by its id (#7).
STANDIN_API std::string constraint_text(const ModelState &state, const Model &owner,
                                        const Feature &component, const Constraint &c);
// Upper-case ASCII letters, everything else unchanged.
STANDIN_API std::string upper_ascii(std::string text);

#endif
