// Models: parts, assemblies, features, coordinate systems and components, and their resolved
// positions. A ModelState holds every model of a scene; the session keeps one (calls/models.h).
#ifndef STANDIN_MODEL_H
#define STANDIN_MODEL_H

#include <climits>
#include <cstdint>
#include <memory>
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

// Upper-case ASCII letters, everything else unchanged.
STANDIN_API std::string upper_ascii(std::string text);

enum class FeatureKind : std::uint8_t { Csys, Component, Other };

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

// What a feature holds beyond its id, kind and state: its name, and what a csys or a component
// is (for an `other` feature, only a name when it has one).
struct FeatureDetail {
    bool has_name = false;
    std::string name;        // UTF-8; empty with has_name false when it has none
    std::size_t model = 0;   // component: index into ModelState::models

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

    // Their memory: side by side in the order they were made (feature_detail.cpp).
    STANDIN_API static void *operator new(std::size_t size);
    STANDIN_API static void operator delete(void *detail);
};

// A feature: its id, kind and state in its own 16 bytes, and the rest (FeatureDetail) apart,
// made on the first change: the `other` features without a name, most of a part's features,
// take no more, against 17 bytes in a scene file. Every feature answers each question; one
// without detail answers as a FeatureDetail made new does.
class Feature {
public:
    int id = 0;
    FeatureKind kind = FeatureKind::Other;
    bool suppressed = false;

    Feature() = default;
    Feature(const Feature &other)
        : id(other.id), kind(other.kind), suppressed(other.suppressed),
          detail_(other.detail_ ? std::make_unique<FeatureDetail>(*other.detail_) : nullptr)
    {
    }
    Feature(Feature &&) noexcept = default;
    Feature &operator=(const Feature &other)
    {
        if (this != &other)
            *this = Feature(other);
        return *this;
    }
    Feature &operator=(Feature &&) noexcept = default;

    bool has_name() const { return detail().has_name; }
    const std::string &name() const { return detail().name; }
    std::size_t model() const { return detail().model; }
    int item_id() const { return detail().item_id; }
    Serial csys_serial() const { return detail().csys_serial; }
    bool offset() const { return detail().offset; }
    int from() const { return detail().from; }
    const std::vector<Move> &moves() const { return detail().moves; }
    const std::vector<Constraint> &constraints() const { return detail().constraints; }
    const Transform &resolved() const { return detail().resolved; }

    const FeatureDetail &detail() const { return detail_ ? *detail_ : no_detail(); }
    // The detail to change, made when the feature has none yet.
    FeatureDetail &edit()
    {
        if (!detail_)
            detail_ = std::make_unique<FeatureDetail>();
        return *detail_;
    }
    // Whether it holds a detail (what its memory is).
    bool has_detail() const { return detail_ != nullptr; }

private:
    static const FeatureDetail &no_detail()
    {
        static const FeatureDetail none;
        return none;
    }
    std::unique_ptr<FeatureDetail> detail_;
};

// A mesh of a model's geometry in its own frame, as the scene gives it (docs/standin-model.md):
// base64 of 3 * vertices 16-bit positions within the model's box, and of 3 * triangles vertex
// indices (16-bit up to 65536 vertices, else 32-bit), kept as read so a save writes them back.
struct Shape {
    int vertices = 0, triangles = 0;
    std::string positions, indices;
};

// A model's colours as the scene gives them (docs/standin-model.md): its own colour, and for
// triangles of its shape that differ (a face of another colour), runs of them with theirs.
// Colours are 0xRRGGBB.
struct ColourRun {
    std::uint32_t first = 0, count = 0;   // triangles first .. first + count - 1 of the shape
    std::uint32_t rgb = 0;
};

struct Colours {
    bool has_model = false;   // the model's own colour; without it a reader picks one
    std::uint32_t model = 0;
    std::vector<ColourRun> runs;   // in order, apart, each within the shape's triangles
};

// A colour as scenes write it, "#rrggbb" (lower-case hex digits); from such a text, false for
// any other.
inline std::string colour_text(std::uint32_t rgb)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "#000000";
    for (int i = 0; i < 6; ++i)
        text[6 - i] = digits[rgb >> (4 * i) & 0xF];
    return text;
}
inline bool colour_from_text(const std::string &text, std::uint32_t &rgb)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

class ModelBuilder;

class Model {
public:
    std::string name;   // upper-case UTF-8
    ProMdlType type = PRO_PART;
    Serial serial = 0;      // its ProMdl handle and model id: a load's first serials go to its
                            // models in order, so serial - models[0].serial is the index
    bool has_box = false;   // its bounding box in its own frame, when the scene gives one
    Vec3 box_min{}, box_max{};
    std::optional<Shape> shape;       // only with a box
    std::optional<Colours> colours;   // runs only with a shape
    Blocks<Feature> features;         // they never move as more are added

    // ---- what the builder keeps up (builder.h), to read
    // The index in features of the feature with that id, or no_feature (feature_index()).
    std::size_t index_of(int id) const
    {
        // Ids are most often numbered 1, 2, 3... in feature order, so feature id - 1 is looked
        // at first: no hashing, and the feature's own memory is all a visit touches. Only the
        // others are in by_id_, which a scene of a million such features then does not allocate.
        if (id > 0 && static_cast<std::size_t>(id) <= features.size() &&
            features[static_cast<std::size_t>(id) - 1].id == id)
            return static_cast<std::size_t>(id) - 1;
        auto it = by_id_.find(id);
        return it == by_id_.end() ? static_cast<std::size_t>(-1) : it->second;
    }
    // The csys feature whose coordinate-system item has that id, or null.
    const Feature *csys_item(int item_id) const
    {
        auto it = by_item_id_.find(item_id);
        return it == by_item_id_.end() ? nullptr : &features[it->second];
    }
    // The indexes of the components placing models[placed], in feature order; null for none.
    const std::vector<std::size_t> *components_placing(std::size_t placed) const
    {
        auto it = components_of_.find(placed);
        return it == components_of_.end() ? nullptr : &it->second;
    }
    int max_id() const { return max_id_; }   // the largest feature id
    // Whether another csys can be given an item id.
    bool item_ids_left() const { return next_item_id_ != INT_MAX; }

private:
    friend class ModelBuilder;
    // feature id -> index, for the ids not in their place (index_of)
    std::unordered_map<int, std::size_t> by_id_;
    std::unordered_map<int, std::size_t> by_item_id_;   // csys item id -> index
    // model index -> the indexes of the components placing that model, in feature order
    std::unordered_map<std::size_t, std::vector<std::size_t>> components_of_;
    int next_item_id_ = 0;
    int max_id_ = 0;
    std::unordered_set<long> cs_numbers_;   // n of each feature name CS<n> (see cs_number)
    long cs_free_ = 0;                      // every CS<n> below it is taken
};

struct CsysHandle {
    Serial model;
    int feature;
};

// A feature in session: its model's index (high 32 bits) and its index in that model.
using NodeKey = std::uint64_t;

// What positions follow from: kept by resolving (resolve.cpp).
struct PositionLinks {
    // component -> the components whose constraints reach a csys through it
    std::unordered_map<NodeKey, std::unordered_set<NodeKey>> dependents;
    // model index -> the components that place it, in any model
    std::vector<std::vector<NodeKey>> placed_by;
};

class ModelState {
public:
    std::vector<Model> models;
    long current = -1;   // index of the current model

    // ---- what the builder keeps up (builder.h), to read
    // The index of the model of that name (ASCII case ignored), or -1.
    long model_index(const std::string &name) const
    {
        auto it = by_name_.find(upper_ascii(name));
        return it == by_name_.end() ? -1 : static_cast<long>(it->second);
    }
    // The model and feature of a ProCsys handle, or null.
    const CsysHandle *csys_handle(Serial serial) const
    {
        auto it = csys_handles_.find(serial);
        return it == csys_handles_.end() ? nullptr : &it->second;
    }
    const PositionLinks &links() const { return links_; }
    Serial next_serial() const { return next_serial_; }

private:
    friend class ModelBuilder;
    std::unordered_map<std::string, std::size_t> by_name_;   // upper-case name -> index
    std::unordered_map<Serial, CsysHandle> csys_handles_;    // ProCsys handle -> owner, feature
    Serial next_serial_ = 1;
    PositionLinks links_;
};

// ---- look-ups (model.cpp) ------------------------------------------------------------------
// The index in model.features of the feature with that id, or no_feature.
const std::size_t no_feature = static_cast<std::size_t>(-1);
inline std::size_t feature_index(const Model &model, int id)
{
    return model.index_of(id);
}
STANDIN_API Feature *find_feature(Model &model, int id);
STANDIN_API const Feature *find_feature(const Model &model, int id);
// Whether a position in the frame of models[model] stays finite composed through every
// assembly that holds the model, as a load and a redefinition require of every position.
STANDIN_API bool finite_from_top(const ModelState &state, std::size_t model,
                                 const Transform &position);
// n when name is CS<n> (ASCII case ignored, n decimal without leading zeros, below 10^9), else
// -1; new coordinate systems take the smallest n no feature name of their model has.
long cs_number(const std::string &name);
// "CS0 to LAYOUT/CS1": a component's constraint as a person reads it: the csys of the
// component's model, then the models on the path from the owner and the csys at its end; a
// csys without a name by its id (#7).
STANDIN_API std::string constraint_text(const ModelState &state, const Model &owner,
                                        const Feature &component, const Constraint &c);
#endif
