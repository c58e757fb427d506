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

}   // namespace

// The references of one constraint, read in the order a scene writes them (the component's
// csys, each step of the path, the assembly's csys), whichever form it is read in: the one
// reader of a constraint's references. Each refusal stands at the `where` given (the common
// form gives none: its caller says where once one is made).
class ConstraintRefs {
public:
    ConstraintRefs(const SceneLinks &links, Names &names, std::size_t owner, std::size_t placed)
        : links_(links), names_(names), at_(owner), placed_(placed)
    {
    }

    void component_csys(const std::string &ref, const std::string &where)
    {
        c_.component_csys =
            feature_ref(names_, links_.next.models[placed_], ref, FeatureKind::Csys, where);
    }
    // The next component down the path; the assembly's csys is then one of its model.
    void path_step(const std::string &ref, const std::string &where)
    {
        int id = links_.path_component(names_, at_, ref, where);
        c_.assembly_csys.path.push_back(id);
        const Model &model = links_.next.models[at_];
        at_ = model.features[feature_index(model, id)].model();
    }
    void assembly_csys(const std::string &ref, const std::string &where)
    {
        c_.assembly_csys.csys =
            feature_ref(names_, links_.next.models[at_], ref, FeatureKind::Csys, where);
    }
    Constraint take() { return std::move(c_); }

private:
    const SceneLinks &links_;
    Names &names_;
    std::size_t at_;       // the model the path has reached
    std::size_t placed_;   // the component's model
    Constraint c_;
};

std::size_t SceneLinks::model_index(const std::string &name, const std::string &where) const
{
    long m = next.model_index(name);
    if (m < 0)
        refuse(where, "unknown model \"" + name + "\"");
    return static_cast<std::size_t>(m);
}

// A path step: a component of `m` by model name (the first active one) or "#ID".
int SceneLinks::path_component(Names &names, std::size_t m, const std::string &ref,
                               const std::string &where) const
{
    const Model &model = next.models[m];
    if (ref.size() > 1 && ref[0] == '#')
        return feature_ref(names, model, ref, FeatureKind::Component, where);
    long placed = next.model_index(ref);
    int id = placed < 0 ? 0 : names.component(model, static_cast<std::size_t>(placed));
    if (!id)
        refuse(where, "no active component \"" + ref + "\" in " + model.name);
    return id;
}

void SceneLinks::finish(const std::string *current)
{
    for (const ModelRef &r : model_refs) {
        Feature &f = next.models[r.model].features[r.feature];
        f.edit().model = model_index(r.name, feature_where(r.model, r.feature) + ".model");
    }
    build.hand_out_handles();
    Names names(next);
    for (Pending &p : pending) {
        link(names, p);
        p.value = Written{};   // what is read is no longer kept
    }
    check(build.check_containment());
    check(build.resolve());
    if (current)
        next.current = static_cast<long>(model_index(*current, "current"));
}

void SceneLinks::link(Names &names, Pending &p)
{
    const Feature &f = next.models[p.model].features[p.feature];
    if (auto *written = std::get_if<Written>(&p.value)) {
        if (f.kind == FeatureKind::Csys)
            read_written_offset(names, p.model, p.feature, written->j, written->where);
        else
            read_written_constraints(names, p.model, p.feature, written->j, written->where);
        return;
    }
    // the common form's refusals say where within the value; the feature is named here, only
    // when one is made: a large scene has a million of them
    bool offset = std::holds_alternative<CommonOffset>(p.value);
    try {
        if (auto *o = std::get_if<CommonOffset>(&p.value))
            build.offset_from(
                p.model, p.feature,
                feature_ref(names, next.models[p.model], o->from, FeatureKind::Csys, ".from"),
                std::move(o->moves));
        else if (auto *one = std::get_if<CommonConstraint>(&p.value))
            link_constraints(names, p.model, p.feature, one, 1);
        else if (auto *all = std::get_if<std::vector<CommonConstraint>>(&p.value))
            link_constraints(names, p.model, p.feature, all->data(), all->size());
    } catch (SceneError &e) {
        e.where =
            feature_where(p.model, p.feature) + (offset ? ".offset" : ".constraints") + e.where;
        throw;
    }
}

void SceneLinks::read_written_offset(Names &names, std::size_t m, std::size_t i, const json &j,
                                     const std::string &where)
{
    allow_keys(j, where, {"from", "moves"});
    if (!j.contains("from"))
        refuse(where, "\"from\" is missing");
    int from = feature_ref(names, next.models[m], text(j["from"], where + ".from"),
                           FeatureKind::Csys, where + ".from");
    std::vector<Move> moves;
    if (j.contains("moves")) {
        if (!j["moves"].is_array())
            refuse(where + ".moves", "an array is expected");
        for (std::size_t k = 0; k < j["moves"].size(); ++k) {
            const json &move = j["moves"][k];
            std::string at = where + ".moves[" + std::to_string(k) + "]";
            if (!move.is_object() || move.size() != 1)
                refuse(at, "one move (e.g. {\"rotate_x\": 30}) is expected");
            int kind = 0;
            while (kind < move_kind_count && move.begin().key() != move_names[kind])
                ++kind;
            if (kind == move_kind_count)
                refuse(at, "unknown move \"" + move.begin().key() + "\"");
            moves.push_back({static_cast<MoveKind>(kind),
                             json_number(move.begin().value(), at + "." + move_names[kind])});
        }
    }
    build.offset_from(m, i, from, std::move(moves));
}

void SceneLinks::read_written_constraints(Names &names, std::size_t m, std::size_t i, const json &j,
                                          const std::string &where)
{
    if (!j.is_array())
        refuse(where, "an array is expected");
    for (std::size_t k = 0; k < j.size(); ++k) {
        const json &c = j[k];
        std::string at = where + "[" + std::to_string(k) + "]";
        allow_keys(c, at, {"type", "component_csys", "assembly_csys"});
        if (!c.contains("type") || text(c["type"], at + ".type") != "csys")
            refuse(at, "\"type\": \"csys\" is expected");
        if (!c.contains("component_csys") || !c.contains("assembly_csys"))
            refuse(at, "\"component_csys\" and \"assembly_csys\" are needed");
        ConstraintRefs refs(*this, names, m, next.models[m].features[i].model());
        refs.component_csys(text(c["component_csys"], at + ".component_csys"),
                            at + ".component_csys");
        const json &side = c["assembly_csys"];
        std::string side_at = at + ".assembly_csys";
        allow_keys(side, side_at, {"path", "csys"});
        if (!side.contains("csys"))
            refuse(side_at, "\"csys\" is missing");
        if (side.contains("path")) {
            if (!side["path"].is_array() || side["path"].size() > PRO_MAX_ASSEMBLY_LEVEL)
                refuse(side_at + ".path", "an array of at most 25 components is expected");
            for (std::size_t p = 0; p < side["path"].size(); ++p) {
                std::string step_at = side_at + ".path[" + std::to_string(p) + "]";
                refs.path_step(text(side["path"][p], step_at), step_at);
            }
        }
        refs.assembly_csys(text(side["csys"], side_at + ".csys"), side_at + ".csys");
        build.add_constraint(m, i, refs.take());
    }
}

// Constraints in their common form, whose refusals can only be their references, in the same
// order. A refusal says where within the constraints ("[0].component_csys"), the caller which
// feature they are.
void SceneLinks::link_constraints(Names &names, std::size_t m, std::size_t i,
                                  const CommonConstraint *constraints, std::size_t count)
{
    const char *const component_side = ".component_csys";
    const char *const on_path = ".assembly_csys.path";
    const char *const assembly_side = ".assembly_csys.csys";
    std::size_t k = 0, p = 0;
    const char *step = component_side;
    const std::string nowhere;
    try {
        for (; k < count; ++k) {
            const CommonConstraint &c = constraints[k];
            ConstraintRefs refs(*this, names, m, next.models[m].features[i].model());
            step = component_side;
            refs.component_csys(c.component_csys, nowhere);
            step = on_path;
            p = 0;
            for (std::size_t at = 0; at < c.path.size(); ++p) {
                std::size_t end = c.path.find('\0', at);
                refs.path_step(c.path.substr(at, end - at), nowhere);
                at = end + 1;
            }
            step = assembly_side;
            refs.assembly_csys(c.csys, nowhere);
            build.add_constraint(m, i, refs.take());
        }
    } catch (SceneError &e) {
        e.where = "[" + std::to_string(k) + "]" + step +
                  (step == on_path ? "[" + std::to_string(p) + "]" : std::string());
        throw;
    }
}

}   // namespace scene_file
