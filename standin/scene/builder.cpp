// The model builder (builder.h): models and features added, their indexes kept up, references
// linked and positions resolved.
#include "builder.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "resolve.h"

namespace {

// Fills a ModelState that the builder refers to but does not own, addressing models and features
// by index. The setters check their input in full before they store any of it, so a refusal leaves
// the model as it was. For a whole scene, number_features settles the ids, hand_out_handles builds
// the item, handle and placement tables from them, and check_containment walks the finished
// component tree before positions are resolved. In a session, add_offset_csys makes the same
// entries for a single feature through the shared give_item, and redefine swaps a component's
// constraints and position, undoing the swap on a refusal.
std::string model_where(std::size_t m)
{
    return "models[" + std::to_string(m) + "]";
}

std::string feature_where(std::size_t m, std::size_t i)
{
    return model_where(m) + ".features[" + std::to_string(i) + "]";
}

}   // namespace

void ModelBuilder::add_csys(std::size_t m, std::string name, const Transform &position)
{
    Feature &f = add_feature(m);
    f.kind = FeatureKind::Csys;
    FeatureDetail &d = f.edit();
    // Read before the move on the next line, which may leave name empty.
    d.has_name = !name.empty();
    d.name = std::move(name);
    d.resolved = position;
}

void ModelBuilder::add_component(std::size_t m, std::size_t placed, std::string name,
                                 const Transform &position)
{
    // The placed model has to be added before the component that places it. A model placing itself
    // gets past this and is caught by check_containment.
    assert(placed < state_.models.size() && state_.models[m].type == PRO_ASSEMBLY);
    Feature &f = add_feature(m);
    f.kind = FeatureKind::Component;
    FeatureDetail &d = f.edit();
    d.model = placed;
    d.has_name = !name.empty();
    d.name = std::move(name);
    d.resolved = position;
}

Status ModelBuilder::set_position(std::size_t m, std::size_t index, const Vec3 &origin,
                                  const Vec3 &x_axis, const Vec3 &y_axis)
{
    if (!axes_orthonormal(x_axis, y_axis))
        return Status::error(feature_where(m, index) +
                             ".position: the axes are not unit length and at right angles");
    state_.models[m].features[index].edit().resolved = frame(origin, x_axis, y_axis);
    return Status::ok();
}

Status ModelBuilder::set_box(std::size_t m, const Vec3 &min, const Vec3 &max)
{
    // The finite check comes first because every comparison with a NaN is false: min > max alone
    // would let one through. Equal corners pass, so a box may be flat.
    Model &model = state_.models[m];
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(min[i]) || !std::isfinite(max[i]))
            return Status::error(model_where(m) + ".box: the number is not finite (the box of " +
                                 model.name + ")");
    for (int i = 0; i < 3; ++i)
        if (min[i] > max[i])
            return Status::error(model_where(m) + ".box: min is above max (the box of " +
                                 model.name + ")");
    model.box_min = min;
    model.box_max = max;
    model.has_box = true;
    return Status::ok();
}

Status ModelBuilder::set_colours(std::size_t m, Colours colours)
{
    Model &model = state_.models[m];
    const std::string where = model_where(m) + ".colours";
    const std::string whose = " (the colours of " + model.name + ")";
    if (!colours.has_model && colours.runs.empty())
        return Status::error(where + ": a colour or runs are expected" + whose);
    if (colours.model > 0xFFFFFF)
        return Status::error(where + ".model: a colour of 24 bits is expected" + whose);
    if (!colours.runs.empty() && !model.shape)
        return Status::error(where + ".runs: runs of triangles need a \"shape\" before them" +
                             whose);
    // Runs have to come sorted and may touch or leave gaps. With a shape of 10 triangles, {first
    // 0, count 4} gives end 4; a next run {4, 6} ends at 10 and passes, while one starting at 3 is
    // refused.
    std::uint64_t end = 0;   // of the run before
    for (std::size_t i = 0; i < colours.runs.size(); ++i) {
        const ColourRun &run = colours.runs[i];
        const std::string at = where + ".runs[" + std::to_string(i) + "]";
        if (run.rgb > 0xFFFFFF)
            return Status::error(at + ": a colour of 24 bits is expected" + whose);
        if (run.count == 0)
            return Status::error(at + ": a run of no triangle" + whose);
        if (run.first < end)
            return Status::error(at + ": starts at triangle " + std::to_string(run.first) +
                                 ", before the end of the run before it (" + std::to_string(end) +
                                 ")" + whose);
        // Added in 64 bits, so that a first and count near the top of 32 bits cannot wrap round to
        // a small end and pass the check below.
        end = std::uint64_t(run.first) + run.count;
        if (end > std::uint64_t(model.shape->triangles))
            return Status::error(at + ": ends at triangle " + std::to_string(end) +
                                 ", past the shape's " + std::to_string(model.shape->triangles) +
                                 whose);
    }
    model.colours = std::move(colours);
    return Status::ok();
}

// The id of a feature is its place in the model's features (1 first) unless noted in by_id_.
Status ModelBuilder::number_features(std::size_t m)
{
    Model &model = state_.models[m];
    // Wider than an id, so that stepping past INT_MAX is a plain comparison and not an overflow.
    long long counter = 0;
    for (std::size_t i = 0; i < model.features.size(); ++i) {
        Feature &f = model.features[i];
        if (!f.id) {
            // by_id_ already holds the ids a file gave, later features' included. With two
            // features, the second given id 1, the first tries 1, finds it taken and gets 2; as
            // its place is 1, that id is noted.
            do
                ++counter;
            while (counter <= INT_MAX && !model.by_id_.empty() &&
                   model.by_id_.count(static_cast<int>(counter)));
            if (counter > INT_MAX)
                return Status::error(feature_where(m, i) +
                                     ": no feature id is left after 2147483647");
            f.id = static_cast<int>(counter);
            if (i + 1 != static_cast<std::size_t>(f.id))
                model.by_id_[f.id] = i;
        }
        // A given id pulls the counter up, so a feature after id 10 tries 11 next. The counter
        // never goes back, which is why an id that equals its place needs no note to stay unique.
        counter = std::max<long long>(counter, f.id);
        model.max_id_ = std::max(model.max_id_, f.id);
        if (f.has_name()) {
            long n = cs_number(f.name());
            if (n >= 0)
                model.cs_numbers_.insert(n);
        }
    }
    return Status::ok();
}

Status ModelBuilder::name_model(std::size_t m)
{
    const Model &model = state_.models[m];
    // emplace leaves an existing entry alone, so on a refusal the name still leads to the first
    // model.
    if (!state_.by_name_.emplace(model.name, m).second)
        return Status::error(model_where(m) + ".name: a second model named " + model.name);
    return Status::ok();
}

// Needs model.serial and f.id already set, since the handle's entry stores both. It keeps no
// pointer to f, so f may still be a local that is moved into the model afterwards.
void ModelBuilder::give_item(Model &model, Feature &f, std::size_t index)
{
    FeatureDetail &d = f.edit();
    d.item_id = model.next_item_id_++;
    d.csys_serial = state_.next_serial_++;
    model.by_item_id_[f.item_id()] = index;
    state_.csys_handles_[f.csys_serial()] = {model.serial, f.id};
}

void ModelBuilder::hand_out_handles()
{
    // A loop of its own, so that the models' serials are consecutive: with the next serial at 1
    // and two models, they get 1 and 2 and the first csys gets 3.
    for (Model &model : state_.models)
        model.serial = state_.next_serial_++;
    for (Model &model : state_.models)
        for (std::size_t i = 0; i < model.features.size(); ++i) {
            Feature &f = model.features[i];
            assert(f.id > 0);   // numbered
            if (f.kind == FeatureKind::Csys) {
                give_item(model, f, i);
            } else if (f.kind == FeatureKind::Component) {
                assert(f.model() < state_.models.size());
                model.components_of_[f.model()].push_back(i);
            }
        }
}

// A depth-first walk with its own stack, so deep nesting does not use up the call stack. If
// models[0] places models[1] and that places models[0], the walk meets models[0] still marked 1
// and refuses, naming models[1]. A sub-assembly placed many times is walked once, its mark being 2
// by then.
Status ModelBuilder::check_containment() const
{
    const std::vector<Model> &models = state_.models;
    std::vector<char> mark(models.size(), 0);   // 1: on the path being walked, 2: done
    for (std::size_t start = 0; start < models.size(); ++start) {
        if (mark[start])
            continue;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
        mark[start] = 1;
        while (!stack.empty()) {
            auto &[m, i] = stack.back();
            const Model &model = models[m];
            if (i == model.features.size()) {
                mark[m] = 2;
                stack.pop_back();
                continue;
            }
            // i is advanced in the stack entry itself, so the walk resumes at the next feature
            // once the placed model is done.
            const Feature &f = model.features[i++];
            if (f.kind != FeatureKind::Component)
                continue;
            if (mark[f.model()] == 1)
                return Status::error(model_where(m) + ": " + model.name +
                                     " contains itself through " + models[f.model()].name);
            if (mark[f.model()] == 0) {
                mark[f.model()] = 1;
                // push_back may move the stack's entries, so m and i must not be used after it.
                stack.push_back({f.model(), 0});
            }
        }
    }
    return Status::ok();
}

Status ModelBuilder::resolve()
{
    return resolve_all(state_, state_.links_);
}

Status ModelBuilder::complete()
{
    for (std::size_t m = 0; m < state_.models.size(); ++m) {
        Status done = number_features(m);
        if (done.is_ok())
            done = name_model(m);
        if (!done.is_ok())
            return done;
    }
    hand_out_handles();
    Status contained = check_containment();
    return contained.is_ok() ? resolve() : contained;
}

std::string ModelBuilder::free_cs_name(std::size_t m)
{
    // cs_free_ only moves up, so numbers found taken are not tried again. The name is not
    // reserved: a second call returns the same one until a feature with it is added.
    Model &model = state_.models[m];
    while (model.cs_numbers_.count(model.cs_free_))
        ++model.cs_free_;
    return "CS" + std::to_string(model.cs_free_);
}

bool ModelBuilder::room_for_feature(std::size_t m) const
{
    // add_offset_csys takes max_id_ + 1, which would overflow at INT_MAX.
    const Model &model = state_.models[m];
    return model.max_id_ != INT_MAX && model.item_ids_left();
}

const Feature &ModelBuilder::add_offset_csys(std::size_t m, std::string name, int from,
                                             std::vector<Move> moves, const Transform &resolved)
{
    assert(room_for_feature(m));
    Model &model = state_.models[m];
    Feature f;
    f.kind = FeatureKind::Csys;
    f.id = model.max_id_ + 1;
    FeatureDetail &d = f.edit();
    d.name = std::move(name);
    d.has_name = true;
    d.offset = true;
    d.from = from;
    d.moves = std::move(moves);
    d.resolved = resolved;
    std::size_t index = model.features.size();
    give_item(model, f, index);
    // Noted only where id and place differ: after three features with ids 1 to 3 the new id 4 is
    // in place 4 and needs no note; had the largest been 7, id 8 in place 4 would.
    if (index + 1 != static_cast<std::size_t>(f.id))
        model.by_id_[f.id] = index;
    model.max_id_ = f.id;
    long n = cs_number(f.name());
    if (n >= 0)
        model.cs_numbers_.insert(n);
    // Blocks does not move its elements on growth, so the reference returned stays good when more
    // features are added.
    model.features.push_back(std::move(f));
    return model.features.back();
}

Status ModelBuilder::redefine(std::size_t m, std::size_t index, std::vector<Constraint> constraints,
                              const Transform &position)
{
    Feature &component = state_.models[m].features[index];
    assert(component.kind == FeatureKind::Component);
    FeatureDetail &d = component.edit();
    // Kept for two uses: the resolve is told which constraints are being replaced, and a refusal
    // puts them back. Only this component's own fields are restored here.
    std::vector<Constraint> before = std::move(d.constraints);
    Transform was = d.resolved;
    d.constraints = std::move(constraints);
    d.resolved = position;
    Status resolved = resolve_component(state_, state_.links_, m, index, before);
    if (!resolved.is_ok()) {
        d.constraints = std::move(before);
        d.resolved = was;
    }
    return resolved;
}
