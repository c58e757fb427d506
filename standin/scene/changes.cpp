// What a session changed in an assembly's occurrences, against the models as loaded.
#include "changes.h"

#include <algorithm>
#include <cmath>

namespace {

const Feature *feature_in(const std::vector<Model> &models, std::size_t model, int id)
{
    if (model >= models.size())
        return nullptr;
    return find_feature(models[model], id);
}

// The occurrence's position in the loaded models, composed the same way; false when a
// component on its path did not exist then.
bool loaded_position(const std::vector<Model> &loaded, std::size_t top, const Occurrence &o,
                     Transform &position)
{
    std::size_t model = top;
    position = Transform{};
    bool first = true;
    for (int id : o.ids) {
        const Feature *f = feature_in(loaded, model, id);
        if (!f || f->kind != FeatureKind::Component)
            return false;
        position = first ? f->resolved() : compose(f->resolved(), position);
        first = false;
        model = f->model();
    }
    return true;
}

bool same_constraints(const std::vector<Constraint> &a, const std::vector<Constraint> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].component_csys != b[i].component_csys ||
            a[i].assembly_csys.path != b[i].assembly_csys.path ||
            a[i].assembly_csys.csys != b[i].assembly_csys.csys)
            return false;
    return true;
}

bool redefined(const Feature &was, const Feature &f)
{
    return !same_constraints(was.constraints(), f.constraints()) ||
           (f.constraints().empty() && was.resolved() != f.resolved());
}

const double pi = 3.14159265358979323846;

// The angle (degrees) of the turn from a's axes to b's, precise for small turns where the
// trace's arc cosine is not: the axes differ by 2 sqrt(2) sin(angle / 2) in all.
double small_turn(const Transform &a, const Transform &b)
{
    double squares = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k)
            squares += (a.axis(axis)[k] - b.axis(axis)[k]) * (a.axis(axis)[k] - b.axis(axis)[k]);
    return 2 * std::asin(std::min(1.0, std::sqrt(squares) / (2 * std::sqrt(2.0)))) * 180 / pi;
}

bool moved_beyond(const Transform &a, const Transform &b)
{
    return origin_distance(a, b) > change_length || small_turn(a, b) > change_angle;
}

}   // namespace

OccurrenceChange occurrence_change(const ModelState &now, const std::vector<Model> &loaded,
                                   const Model &top, const Occurrence &o)
{
    OccurrenceChange change;
    if (loaded.empty())
        return change;
    std::size_t top_index = static_cast<std::size_t>(&top - now.models.data());
    change.known = loaded_position(loaded, top_index, o, change.before);
    if (!change.known)
        return change;
    change.elsewhere = change.before != o.position;
    if (change.elsewhere) {
        change.distance = origin_distance(change.before, o.position);
        change.angle = turn_angle(change.before, o.position);
    }
    const Model &owner = owner_of(now, top, o);
    const Feature *was =
        feature_in(loaded, static_cast<std::size_t>(&owner - now.models.data()), o.feature->id);
    if (!was)
        return change;
    change.redefined = redefined(*was, *o.feature);
    // Not moved inside its owner and not redefined: whatever it did, its sub-assembly carried it.
    if (!change.redefined && !moved_beyond(was->resolved(), o.feature->resolved()))
        return change;
    if (moved_beyond(change.before, o.position))
        change.kind = ChangeKind::Moved;
    else if (change.redefined)
        change.kind = ChangeKind::InPlace;
    return change;
}

bool created_since(const std::vector<Model> &loaded, std::size_t model, int id)
{
    return !loaded.empty() && !feature_in(loaded, model, id);
}
