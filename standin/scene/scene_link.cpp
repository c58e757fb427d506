// The references of a scene read, linked once every model and feature is known (scene_link.h).
#include "scene_link.h"

#include <utility>

#include "toolkit.h"

namespace scene_file {

namespace {

std::string feature_where(std::size_t m, std::size_t i)
{
    return "models[" + std::to_string(m) + "].features[" + std::to_string(i) + "]";
}

// The refusal of p's offset or constraints at `where` within them. Made only when one is: a
// large scene has a million of them.
Status refused(const Pending &p, const std::string &where, const std::string &why)
{
    bool offset = std::holds_alternative<ReadOffset>(p.value);
    return refusal(
        feature_where(p.model, p.feature) + (offset ? ".offset" : ".constraints") + where, why);
}

// Whether the first problem found in p comes before the check at `place`.
bool before(const Pending &p, Place place)
{
    return p.problem && p.problem->place < place;
}

Status problem_of(const Pending &p)
{
    return refused(p, p.problem->where, p.problem->why);
}

std::string constraint_at(std::size_t k, const char *what)
{
    return "[" + std::to_string(k) + "]" + what;
}

}   // namespace

// The references of one constraint, in the order a scene writes them (the component's csys,
// each step of the path, the assembly's csys). Each answers whether it resolves, and why not.
class ConstraintRefs {
public:
    ConstraintRefs(const SceneLinks &links, Names &names, std::size_t owner, std::size_t placed)
        : links_(links), names_(names), at_(owner), placed_(placed)
    {
    }

    bool component_csys(const std::string &ref, std::string &why)
    {
        c_.component_csys =
            feature_ref(names_, links_.next.models[placed_], ref, FeatureKind::Csys, why);
        return c_.component_csys != 0;
    }
    // The next component down the path; the assembly's csys is then one of its model.
    bool path_step(const std::string &ref, std::string &why)
    {
        int id = links_.path_component(names_, at_, ref, why);
        if (!id)
            return false;
        c_.assembly_csys.path.push_back(id);
        const Model &model = links_.next.models[at_];
        at_ = model.features[feature_index(model, id)].model();
        return true;
    }
    bool assembly_csys(const std::string &ref, std::string &why)
    {
        c_.assembly_csys.csys =
            feature_ref(names_, links_.next.models[at_], ref, FeatureKind::Csys, why);
        return c_.assembly_csys.csys != 0;
    }
    Constraint take() { return std::move(c_); }

private:
    const SceneLinks &links_;
    Names &names_;
    std::size_t at_;       // the model the path has reached
    std::size_t placed_;   // the component's model
    Constraint c_;
};

Status SceneLinks::model_index(const std::string &name, const std::string &where,
                               std::size_t &m) const
{
    long found = next.model_index(name);
    if (found < 0)
        return refusal(where, "unknown model \"" + name + "\"");
    m = static_cast<std::size_t>(found);
    return Status();
}

// A path step: a component of `m` by model name (the first active one) or "#ID".
int SceneLinks::path_component(Names &names, std::size_t m, const std::string &ref,
                               std::string &why) const
{
    const Model &model = next.models[m];
    if (ref.size() > 1 && ref[0] == '#')
        return feature_ref(names, model, ref, FeatureKind::Component, why);
    long placed = next.model_index(ref);
    int id = placed < 0 ? 0 : names.component(model, static_cast<std::size_t>(placed));
    if (!id)
        why = "no active component \"" + ref + "\" in " + model.name;
    return id;
}

Status SceneLinks::finish(const std::string *current)
{
    for (const ModelRef &r : model_refs) {
        Feature &f = next.models[r.model].features[r.feature];
        Status known = model_index(r.name, feature_where(r.model, r.feature) + ".model", f.edit().model);
        if (!known.is_ok())
            return known;
    }
    build.hand_out_handles();
    Names names(next);
    for (Pending &p : pending) {
        if (Status linked = link(names, p); !linked.is_ok())
            return linked;
        p.value = ReadOffset();   // what is read is no longer kept
    }
    Status built = build.check_containment();
    if (built.is_ok())
        built = build.resolve();
    std::size_t m = 0;
    if (built.is_ok() && current && (built = model_index(*current, "current", m)).is_ok())
        next.current = static_cast<long>(m);
    return built;
}

Status SceneLinks::link(Names &names, Pending &p)
{
    if (auto *offset = std::get_if<ReadOffset>(&p.value))
        return link_offset(names, p, *offset);
    if (auto *one = std::get_if<ReadConstraint>(&p.value))
        return link_constraints(names, p, one, 1);
    auto &all = std::get<std::vector<ReadConstraint>>(p.value);
    return link_constraints(names, p, all.data(), all.size());
}

// An offset's reference, and what is wrong with it in the order of the checks.
Status SceneLinks::link_offset(Names &names, Pending &p, ReadOffset &offset)
{
    if (before(p, {0, stage::from_link}))
        return problem_of(p);
    std::string why;
    int from = feature_ref(names, next.models[p.model], offset.from, FeatureKind::Csys, why);
    if (!from)
        return refused(p, ".from", why);
    if (p.problem)
        return problem_of(p);
    build.offset_from(p.model, p.feature, from, std::move(offset.moves));
    return Status();
}

// Constraints' references, and what is wrong with them in the order of the checks.
Status SceneLinks::link_constraints(Names &names, Pending &p, const ReadConstraint *constraints,
                                    std::size_t count)
{
    std::string why;
    for (std::size_t k = 0; k < count; ++k) {
        const ReadConstraint &c = constraints[k];
        if (before(p, {k, stage::component_link}))
            return problem_of(p);
        ConstraintRefs refs(*this, names, p.model, next.models[p.model].features[p.feature].model());
        if (!refs.component_csys(c.component_csys, why))
            return refused(p, constraint_at(k, ".component_csys"), why);
        std::size_t step = 0;
        for (std::size_t at = 0; at < c.path.size(); ++step) {
            if (before(p, {k, stage::each_step, step, 1}))
                return problem_of(p);
            if (!refs.path_step(path_step(c.path, at), why))
                return refused(
                    p, constraint_at(k, ".assembly_csys.path") + "[" + std::to_string(step) + "]",
                    why);
        }
        if (before(p, {k, stage::csys_link}))
            return problem_of(p);
        if (!refs.assembly_csys(c.csys, why))
            return refused(p, constraint_at(k, ".assembly_csys.csys"), why);
        build.add_constraint(p.model, p.feature, refs.take());
    }
    return p.problem ? problem_of(p) : Status();
}

}   // namespace scene_file
