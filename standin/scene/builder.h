// The one way models are made and changed. A ModelBuilder works on a ModelState and keeps every
// index of it (names, feature ids, csys items and handles, who places whom, what positions
// follow from) in step with the models: the loader and the importer build a scene's models
// through it, the toolkit calls add a csys and redefine a component through it. Every refusal
// is a Status; one of a scene's models names its place as a load's refusals do
// ("models[2].features[3]: ...", docs/formats.md), for the caller to put the file before it.
//
// Building a scene: add_model, then its features (add_feature, or add_csys and add_component
// for a whole one), number_features and name_model once they are all there; once every model
// is: hand_out_handles, the references (offset_from, add_constraint), then check_containment
// and resolve. Until resolve succeeds the models are to be thrown away on a refusal.
#ifndef STANDIN_BUILDER_H
#define STANDIN_BUILDER_H

#include <cassert>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "api.h"
#include "model.h"
#include "status.h"

class ModelBuilder {
public:
    explicit ModelBuilder(ModelState &state) : state_(state) {}

    // ---- a scene's models, in the order a file lists them ------------------------------
    // Handles go on from those `before` handed out (the models a load replaces).
    void continue_handles(const ModelState &before) { state_.next_serial_ = before.next_serial_; }
    // A new model after the others, without name or features; its index.
    std::size_t add_model()
    {
        state_.models.emplace_back();
        state_.models.back().next_item_id_ = first_item_id;
        return state_.models.size() - 1;
    }
    // A new feature after the others of models[m]: an `other` without an id until its fields
    // are filled in (kind, name, the model a component places, its position) and give_id or
    // number_features gives it one.
    Feature &add_feature(std::size_t m)
    {
        assert(m < state_.models.size());
        return state_.models[m].features.emplace_back();
    }
    // A csys at a position, or a packaged component of models[placed], by name (empty: none).
    STANDIN_API void add_csys(std::size_t m, std::string name, const Transform &position);
    STANDIN_API void add_component(std::size_t m, std::size_t placed, std::string name,
                                   const Transform &position);
    // The id a file gives the feature at `index`; false when another feature has it.
    bool give_id(std::size_t m, std::size_t index, int id)
    {
        Model &model = state_.models[m];
        assert(index < model.features.size() && id > 0);
        model.features[index].id = id;
        return model.by_id_.emplace(id, index).second;
    }
    // The position of the feature at `index` of models[m] from its origin and axes, which are
    // to be finite (the reader checks each number as it comes): refused unless the axes are of
    // unit length and at right angles.
    STANDIN_API Status set_position(std::size_t m, std::size_t index, const Vec3 &origin,
                                    const Vec3 &x_axis, const Vec3 &y_axis);
    // A bounding box of models[m]: finite corners, min not above max.
    STANDIN_API Status set_box(std::size_t m, const Vec3 &min, const Vec3 &max);
    // The colours of models[m], after its shape: colours of 24 bits, runs only with a shape,
    // each of at least one triangle, in order and apart, within the shape's triangles.
    STANDIN_API Status set_colours(std::size_t m, Colours colours);
    // Ids for the features without one: one more than the id before, passing over the ids
    // given anywhere in the model; the largest is 2147483647. Notes the CS<n> names taken.
    STANDIN_API Status number_features(std::size_t m);
    // models[m] under its name, which no other model may have.
    STANDIN_API Status name_model(std::size_t m);

    // ---- links, once every model is there ----------------------------------------------
    // Handles: the models' first, in order, then each csys's, model by model; and who
    // places whom. Every component names its model by now.
    STANDIN_API void hand_out_handles();
    void offset_from(std::size_t m, std::size_t index, int from, std::vector<Move> moves)
    {
        Feature &f = state_.models[m].features[index];
        assert(f.kind == FeatureKind::Csys && f.offset());
        FeatureDetail &d = f.edit();
        d.from = from;
        d.moves = std::move(moves);
    }
    void add_constraint(std::size_t m, std::size_t index, Constraint c)
    {
        Feature &f = state_.models[m].features[index];
        assert(f.kind == FeatureKind::Component);
        f.edit().constraints.push_back(std::move(c));
    }
    // An assembly may not hold itself, however deep.
    STANDIN_API Status check_containment() const;
    // Every position, each after what it follows from: refused for a reference that cannot be
    // resolved, a cycle, or a position composed down the assembly tree that is not finite.
    STANDIN_API Status resolve();

    // For models added whole (the importer): number_features and name_model for each, then
    // hand_out_handles, check_containment and resolve; the first refusal.
    STANDIN_API Status complete();

    // ---- changes in session (the toolkit calls) ----------------------------------------
    // The smallest CS<n> no feature of models[m] is named (ASCII case ignored).
    STANDIN_API std::string free_cs_name(std::size_t m);
    // Whether models[m] can take another feature: an id and a csys item are left.
    STANDIN_API bool room_for_feature(std::size_t m) const;
    // A csys offset from the csys `from` by moves, resolved to `resolved`, after the other
    // features with the next id (room_for_feature holds).
    STANDIN_API const Feature &add_offset_csys(std::size_t m, std::string name, int from,
                                               std::vector<Move> moves, const Transform &resolved);
    // Gives the component at `index` new constraints and a new position, and resolves it and
    // what follows from it again; refused (a reference that cannot be resolved, a cycle, a
    // position that is not finite) with everything as it was.
    STANDIN_API Status redefine(std::size_t m, std::size_t index,
                                std::vector<Constraint> constraints, const Transform &position);

    static const int first_item_id = 1000001;   // csys item ids: apart from feature ids

private:
    ModelState &state_;

    void give_item(Model &model, Feature &f, std::size_t index);
};

#endif
