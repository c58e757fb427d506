// Feature element trees: the tree of an existing feature, and creating or redefining a
// feature from a tree. A refused tree changes nothing and says why in the error list.
#include "session.h"
#include "builder.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns features into element trees, and trees into a new offset csys or a redefined component.
// ProFeatureElemtreeCreate builds a tree from the stored feature. ProFeatureCreate and
// ProFeatureRedefine go the other way: they read the whole tree first and gather the problems in
// one Refusal, and ModelBuilder changes the models only when that is empty. The helpers that read
// return null, or a value not fit for use, once they have noted a refusal, so their results count
// only after the refusal is tested. A change that succeeds marks the session unsaved and writes a
// host line.
ModelState &models()
{
    return session().models;
}

// The model must be a reference into the session's own list, not a copy, because its index comes
// from the distance to the first entry. ModelBuilder takes models by this index.
std::size_t index_of(const Model &model)
{
    return static_cast<std::size_t>(&model - models().models.data());
}

// The reasons a tree is refused, in the caller's error list; the first status is returned.
struct Refusal {
    // May be null when the caller wants no list; the first status and reason are kept all the
    // same.
    ProErrorlist *list;
    ProError first = PRO_TK_NO_ERROR;
    std::string why;

    explicit Refusal(ProErrorlist *errors) : list(errors)
    {
        // Emptied at the start, so a call that succeeds leaves a count of 0 and no entries of an
        // earlier call show.
        if (list)
            list->count = 0;
    }
    // The result is false in every case, so that a check can note its problem and fail in one
    // statement.
    bool add(ProElemId element, ProError status, const std::string &reason)
    {
        // The first problem gives the status returned and the reason in the host line, so the
        // order of the checks decides what the caller sees.
        if (first == PRO_TK_NO_ERROR) {
            first = status;
            why = reason;
        }
        // Problems beyond PRO_MAX_ERRORS are left out of the list, but the tree stays refused
        // because the first status is already set.
        if (list && list->count < PRO_MAX_ERRORS)
            list->errors[list->count++] = {element, status};
        return false;
    }
    bool refused() const { return first != PRO_TK_NO_ERROR; }
};

// Null for a stale element and also for one without a value: its serial is 0, which the counter,
// starting at 1, does not give out.
const ValueRec *value_in(ProElement element)
{
    const ElementRec *e = element_of(element);
    return e ? value_of(make_handle<ProValue>(HandleKind::Value, e->value)) : nullptr;
}

std::string element_name(ProElemId id)
{
    return "element " + std::to_string(id);
}

// The children of `parent` must be among `allowed`, each at most once (`repeated` may repeat).
bool check_children(ProElement parent, std::initializer_list<ProElemId> allowed, ProElemId repeated,
                    Refusal &refusal)
{
    // Goes on after a problem so that the list names them all. With A and B allowed, the children
    // A, C, A give two entries: C does not belong, and the second A is given twice. Callers that
    // let no id repeat pass 0 as `repeated`.
    std::vector<ProElemId> seen;
    bool ok = true;
    for (ProElement child : child_elements(parent)) {
        ProElemId id = element_of(child)->id;
        if (id != repeated && std::find(allowed.begin(), allowed.end(), id) == allowed.end())
            ok = refusal.add(id, PRO_TK_BAD_INPUTS,
                             element_name(id) + " does not belong under " +
                                 element_name(element_of(parent)->id));
        else if (id != repeated && std::find(seen.begin(), seen.end(), id) != seen.end())
            ok = refusal.add(id, PRO_TK_BAD_INPUTS, element_name(id) + " given twice");
        seen.push_back(id);
    }
    return ok;
}

// The value of child `id` of parent, of the given type; null with the refusal noted.
const ValueRec *child_value(ProElement parent, ProElemId id, ProValueDataType type,
                            Refusal &refusal, bool required = true)
{
    ProElement child = child_element(parent, id);
    // An optional child that is absent gives null with nothing noted, so null alone does not mean
    // refused. One that is present with an unset value or the wrong type is refused even when
    // optional.
    if (!child) {
        if (required)
            refusal.add(id, PRO_TK_E_NOT_FOUND, element_name(id) + " is missing");
        return nullptr;
    }
    const ValueRec *v = value_in(child);
    if (!v || !v->set || v->data.type != type) {
        refusal.add(id, PRO_TK_INVALID_TYPE, element_name(id) + " has no value of the right type");
        return nullptr;
    }
    return v;
}

// True only for an integer equal to `wanted`. A missing or mistyped value was noted by child_value
// already, so the last line adds no second entry.
bool child_int(ProElement parent, ProElemId id, int wanted, Refusal &refusal)
{
    const ValueRec *v = child_value(parent, id, PRO_VALUE_TYPE_INT, refusal);
    if (v && v->data.v.i != wanted)
        return refusal.add(id, PRO_TK_BAD_INPUTS,
                           element_name(id) + " is " + std::to_string(v->data.v.i) + ", not " +
                               std::to_string(wanted));
    return v != nullptr;
}

// Follows component ids down from `owner`, through active components only.
Model *walk(Model *owner, const int *ids, int count)
{
    // The count comes from a caller's path, so it is bounded before the ids are read.
    if (count < 0 || count > PRO_MAX_ASSEMBLY_LEVEL)
        return nullptr;
    // Each id is looked up in the model the one before led to: {5, 9} takes component 5 of the
    // owner, then component 9 of the model that 5 places. A count of 0 gives the owner itself, and
    // a null owner stays null.
    for (int i = 0; owner && i < count; ++i) {
        const Feature *f = find_feature(*owner, ids[i]);
        if (!f || f->kind != FeatureKind::Component || f->suppressed)
            return nullptr;
        owner = &models().models[f->model()];
    }
    return owner;
}

// The active csys feature a selection's item names, when it is one of `model`.
const Feature *selected_csys(const SelectionRec &s, const Model &model)
{
    // Models are compared by address, so a csys with the same item id in another model does not
    // pass. The item id is not the feature id; csys_item finds the feature from it.
    if (s.item.type != PRO_CSYS || model_of(s.item.owner) != &model)
        return nullptr;
    const Feature *csys = model.csys_item(s.item.id);
    return csys && !csys->suppressed ? csys : nullptr;
}

const SelectionRec *child_selection(ProElement parent, ProElemId id, Refusal &refusal)
{
    const ValueRec *v = child_value(parent, id, PRO_VALUE_TYPE_SELECTION, refusal);
    if (!v)
        return nullptr;
    // The value holds just a handle, and the selection may have been freed since it was set, so it
    // is looked up again here.
    const SelectionRec *s = selection_of(v->data.v.r);
    if (!s)
        refusal.add(id, PRO_TK_BAD_INPUTS,
                    element_name(id) + " holds a stale or foreign selection");
    return s;
}

// A null array passes only with a count of 0. Any unknown option refuses the lot, and
// `keep_missing` may be set by then, so it counts only when the result is true.
bool options_ok(const ProFeatureCreateOptions *options, int count, bool &keep_missing)
{
    keep_missing = false;
    if (count < 0 || (count > 0 && !options))
        return false;
    for (int i = 0; i < count; ++i) {
        if (options[i] != PRO_FEAT_CR_NO_OPTS && options[i] != PRO_FEAT_CR_KEEP_MISSING)
            return false;
        keep_missing = keep_missing || options[i] == PRO_FEAT_CR_KEEP_MISSING;
    }
    return true;
}

std::string feature_label(const Model &model, const Feature &f)
{
    // Gives "ASM #12", or "ASM #12 (BOLT)" for a component that places the model BOLT.
    return model.name + " #" + std::to_string(f.id) +
           (f.kind == FeatureKind::Component ? " (" + models().models[f.model()].name + ")" : "");
}

ProSelection tree_selection(const ProAsmcomppath *path, const ProModelitem &item)
{
    return new_selection(path, item, SelectionOwner::Tree);
}

void add_selection(ProElement parent, ProElemId id, ProSelection selection)
{
    ProValueData data{};
    data.type = PRO_VALUE_TYPE_SELECTION;
    data.v.r = selection;
    // The last argument makes the value own the selection, so it is freed with the tree; callers
    // pass one made for this value and do not free it themselves.
    set_value(new_element(id, parent), data, true);
}

void add_int(ProElement parent, ProElemId id, int value)
{
    ProValueData data{};
    data.type = PRO_VALUE_TYPE_INT;
    data.v.i = value;
    set_value(new_element(id, parent), data);
}

// The path from `owner` down a constraint's assembly side; `end` is the model it reaches.
ProAsmcomppath assembly_path(const Model &owner, const CsysRef &ref, const Model *&end)
{
    // For a stored path {5, 9} this gives count 2 and ids 5, 9, -1 and so on, with `end` at the
    // model that component 9 places. The ids are not checked here: they must name components that
    // are still there, and no more of them than the array holds.
    ProAsmcomppath path{};
    path.owner = model_handle(owner);
    for (int &id : path.ids)
        id = -1;
    end = &owner;
    for (int id : ref.path) {
        path.ids[path.count++] = id;
        end = &models().models[end->features[feature_index(*end, id)].model()];
    }
    return path;
}

// One constraint element: its type and the selections of its two coordinate systems.
void add_constraint(ProElement list, const Model &owner, const Model &placed, const Constraint &c)
{
    // The component's csys is selected without a path, as its item names the placed model itself.
    // The assembly's csys carries the path from the owner, with a count of 0 when it lies in the
    // owner. read_component_side and read_assembly_side accept both forms.
    ProElement one = new_element(PRO_E_COMP_CONSTRAINT, list);
    add_int(one, PRO_E_COMP_CONSTR_TYPE, PRO_CONSTRAINT_CSYS);
    const Feature &own = placed.features[feature_index(placed, c.component_csys)];
    add_selection(one, PRO_E_COMP_CONSTR_COMP_REF,
                  tree_selection(nullptr, {PRO_CSYS, own.item_id(), model_handle(placed)}));
    const Model *end = nullptr;
    ProAsmcomppath path = assembly_path(owner, c.assembly_csys, end);
    const Feature &target = end->features[feature_index(*end, c.assembly_csys.csys)];
    add_selection(one, PRO_E_COMP_CONSTR_ASM_REF,
                  tree_selection(&path, {PRO_CSYS, target.item_id(), model_handle(*end)}));
}

// A position as a transform value: the 4x3 rows and the fourth column (0, 0, 0, 1).
void add_transform(ProElement parent, ProElemId id, const Transform &t)
{
    // The array is a local; set_value copies it into the value's record, so nothing points here
    // after the return.
    double matrix[4][4] = {};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            matrix[i][k] = t.rows[i][k];
        matrix[i][3] = i == 3 ? 1 : 0;
    }
    ProValueData data{};
    data.type = PRO_VALUE_TYPE_TRANSFORM;
    data.v.t = matrix;
    set_value(new_element(id, parent), data);
}

ProElement component_tree(const Model &owner, const Feature &f)
{
    const Model &placed = models().models[f.model()];
    ProElement root = new_element(PRO_E_FEATURE_TREE);
    add_int(root, PRO_E_FEATURE_TYPE, PRO_FEAT_COMPONENT);
    ProValueData data{};
    data.type = PRO_VALUE_TYPE_POINTER;
    data.v.p = model_handle(placed);
    set_value(new_element(PRO_E_COMP_MODEL, root), data);
    // The list is left out when it would be empty. Read back by constraints_of_tree, a tree
    // without one means no constraints, unless missing elements are kept.
    if (!f.constraints().empty()) {
        ProElement list = new_element(PRO_E_COMP_CONSTRAINTS, root);
        for (const Constraint &c : f.constraints())
            add_constraint(list, owner, placed, c);
    }
    // The position given is the resolved one, where the component stands now.
    add_transform(root, PRO_E_COMP_INIT_POS, f.resolved());
    return root;
}

ProElement csys_tree(const Model &owner, const Feature &f)
{
    ProElement root = new_element(PRO_E_FEATURE_TREE);
    add_int(root, PRO_E_FEATURE_TYPE, PRO_FEAT_CSYS);
    // A csys that is not an offset one gets its type and nothing more; ProFeatureCreate would
    // refuse such a tree, since it asks for method, references and moves.
    if (!f.offset())
        return root;
    add_int(root, PRO_E_CSYS_METHOD, PRO_CSYS_METHOD_OFFSET);
    const Feature &from = owner.features[feature_index(owner, f.from())];
    add_selection(new_element(PRO_E_CSYS_REFS, root), PRO_E_CSYS_REF,
                  tree_selection(nullptr, {PRO_CSYS, from.item_id(), model_handle(owner)}));
    // Added even when there are no moves, because read_moves refuses a tree without this element.
    ProElement moves = new_element(PRO_E_CSYS_MOVES, root);
    for (const Move &m : f.moves()) {
        ProElement move = new_element(PRO_E_CSYS_MOVE, moves);
        add_int(move, PRO_E_CSYS_MOVE_KIND, static_cast<int>(m.kind));
        ProValueData data{};
        data.type = PRO_VALUE_TYPE_DOUBLE;
        data.v.d = m.value;
        set_value(new_element(PRO_E_CSYS_MOVE_VALUE, move), data);
    }
    return root;
}

// The model a creation target selects: a model item, reached by its path if it has one.
Model *target_model(const SelectionRec &s)
{
    Model *model = model_of(s.item.owner);
    // The item must be the model as a whole, with its own type and its serial as id; a feature or
    // csys inside the model is not a target.
    if (!model || s.item.type != model->type || s.item.id != static_cast<int>(model->serial))
        return nullptr;
    // A path that is given must end at that same model. If it breaks off or its owner is unknown,
    // walk gives null, which differs from `model`.
    if (s.has_path && s.path.count > 0 &&
        walk(model_of(s.path.owner), s.path.ids, s.path.count) != model)
        return nullptr;
    return model;
}

// The smallest CS<n> not yet a feature name of the model (ASCII case ignored, as look-ups do;
// name-case: only a name written so in capitals counts).
std::string new_csys_name(Model &model)
{
    // With features CS0 and cs1 this branch gives CS1, as the lower-case name does not count; the
    // look-up below passes over CS1 as well.
    if (session().variants.name_case) {
        long n = 0;
        auto taken = [&model](const std::string &name) {
            for (const Feature &f : model.features)
                if (f.has_name() && f.name() == name)
                    return true;
            return false;
        };
        while (taken("CS" + std::to_string(n)))
            ++n;
        return "CS" + std::to_string(n);
    }
    return ModelBuilder(models()).free_cs_name(index_of(model));
}

// Whether a selection's path, when it has one, leads from its owner down to `model`.
bool path_reaches(const SelectionRec &s, const Model *model)
{
    // A selection without a path, or with an empty one, passes as it is; the caller has checked
    // separately that the item belongs to the model.
    return !s.has_path || s.path.count == 0 ||
           walk(model_of(s.path.owner), s.path.ids, s.path.count) == model;
}

// ---- creating a coordinate system -----------------------------------------------------------

// The root, its children, the feature type and the method of an offset csys tree.
void check_csys_tree(ProElement tree, Refusal &refusal)
{
    // The caller has made sure that the tree is a live element. A wrong root does not stop the
    // checks below, so their problems are listed too.
    if (element_of(tree)->id != PRO_E_FEATURE_TREE)
        refusal.add(element_of(tree)->id, PRO_TK_BAD_INPUTS, "the tree's root is not element 386");
    check_children(tree, {PRO_E_FEATURE_TYPE, PRO_E_CSYS_METHOD, PRO_E_CSYS_REFS, PRO_E_CSYS_MOVES},
                   0, refusal);
    child_int(tree, PRO_E_FEATURE_TYPE, PRO_FEAT_CSYS, refusal);
    child_int(tree, PRO_E_CSYS_METHOD, PRO_CSYS_METHOD_OFFSET, refusal);
}

// The active csys of `model` the new one is offset from; null with the refusal noted.
const Feature *read_base_csys(ProElement tree, const Model &model, Refusal &refusal)
{
    ProElement refs = child_element(tree, PRO_E_CSYS_REFS);
    if (!refs) {
        // The element number in the text is typed by hand, apart from the constant beside it; a
        // change to one needs a change to the other.
        refusal.add(PRO_E_CSYS_REFS, PRO_TK_E_NOT_FOUND, "element 790 is missing");
        return nullptr;
    }
    check_children(refs, {PRO_E_CSYS_REF}, 0, refusal);
    const SelectionRec *s = child_selection(refs, PRO_E_CSYS_REF, refusal);
    if (!s)
        return nullptr;
    const Feature *base = selected_csys(*s, model);
    // Both tests are needed: the first ties the csys to the model, the second ties the route of
    // the selection to it.
    if (!base || !path_reaches(*s, &model)) {
        refusal.add(PRO_E_CSYS_REF, PRO_TK_BAD_INPUTS,
                    "element 801 does not select an active csys of " + model.name);
        return nullptr;
    }
    return base;
}

// One move element: a known kind and a finite value; false with the refusal noted.
bool read_move(ProElement move, Move &out, Refusal &refusal)
{
    check_children(move, {PRO_E_CSYS_MOVE_KIND, PRO_E_CSYS_MOVE_VALUE}, 0, refusal);
    // Both children are read before either is judged, so a move that lacks both gets two entries.
    const ValueRec *kind = child_value(move, PRO_E_CSYS_MOVE_KIND, PRO_VALUE_TYPE_INT, refusal);
    const ValueRec *value =
        child_value(move, PRO_E_CSYS_MOVE_VALUE, PRO_VALUE_TYPE_DOUBLE, refusal);
    // The range test needs the kinds to be numbered without a gap from PRO_CSYS_MOVE_X to
    // PRO_CSYS_ROTATE_Z. MoveKind must use the same numbers, as the cast below and the one back in
    // csys_tree carry them over unchanged.
    if (kind && (kind->data.v.i < PRO_CSYS_MOVE_X || kind->data.v.i > PRO_CSYS_ROTATE_Z))
        return refusal.add(PRO_E_CSYS_MOVE_KIND, PRO_TK_BAD_INPUTS, "unknown move kind");
    if (value && !std::isfinite(value->data.v.d))
        return refusal.add(PRO_E_CSYS_MOVE_VALUE, PRO_TK_BAD_INPUTS, "a move value is not finite");
    if (!kind || !value)
        return false;
    out = {static_cast<MoveKind>(kind->data.v.i), value->data.v.d};
    return true;
}

// The moves of the tree, in order.
std::vector<Move> read_moves(ProElement tree, Refusal &refusal)
{
    std::vector<Move> moves;
    ProElement list = child_element(tree, PRO_E_CSYS_MOVES);
    // The element itself is required but may have no children, which gives an empty list of moves
    // without a refusal.
    if (!list) {
        refusal.add(PRO_E_CSYS_MOVES, PRO_TK_E_NOT_FOUND, "element 803 is missing");
        return moves;
    }
    check_children(list, {}, PRO_E_CSYS_MOVE, refusal);
    for (ProElement move : child_elements(list)) {
        Move m;
        // Children of another id were noted by check_children and are skipped. A move that fails
        // is left out, so the list may be short once something is refused.
        if (element_of(move)->id == PRO_E_CSYS_MOVE && read_move(move, m, refusal))
            moves.push_back(m);
    }
    return moves;
}

// Appends the new csys to the model: the next feature id, the smallest free CS<n> name.
const Feature &add_csys(Model &model, const Feature &base, const std::vector<Move> &moves,
                        const Transform &resolved)
{
    return ModelBuilder(models()).add_offset_csys(index_of(model), new_csys_name(model), base.id,
                                                  moves, resolved);
}

// ---- redefining a component -----------------------------------------------------------------

// The root, its children, the feature type and (unless kept missing) the component's model.
void check_component_tree(ProElement tree, const Model &placed, bool keep_missing, Refusal &refusal)
{
    if (element_of(tree)->id != PRO_E_FEATURE_TREE)
        refusal.add(element_of(tree)->id, PRO_TK_BAD_INPUTS, "the tree's root is not element 386");
    check_children(
        tree, {PRO_E_FEATURE_TYPE, PRO_E_COMP_MODEL, PRO_E_COMP_CONSTRAINTS, PRO_E_COMP_INIT_POS},
        0, refusal);
    child_int(tree, PRO_E_FEATURE_TYPE, PRO_FEAT_COMPONENT, refusal);
    // With missing elements kept, the model may be absent. If given, it must still be the one the
    // component places, so a redefinition cannot swap the model.
    const ValueRec *model_value =
        child_value(tree, PRO_E_COMP_MODEL, PRO_VALUE_TYPE_POINTER, refusal, !keep_missing);
    if (model_value && model_of(static_cast<ProMdl>(model_value->data.v.p)) != &placed)
        refusal.add(PRO_E_COMP_MODEL, PRO_TK_BAD_INPUTS,
                    "element 612 is not the component's model " + placed.name);
}

// The component's side of a constraint: an active csys of its model, selected without a path
// or through the component itself. Leaves `csys` as it is when refused.
void read_component_side(ProElement one, const Model &owner, const Feature &component, int &csys,
                         Refusal &refusal)
{
    const SelectionRec *s = child_selection(one, PRO_E_COMP_CONSTR_COMP_REF, refusal);
    if (!s)
        return;
    const Model &placed = models().models[component.model()];
    const Feature *own = selected_csys(*s, placed);
    // Besides no path, the one accepted is a single step from the owner to this component: for
    // component 7, the path {7}. A longer path would lead to a csys below the component's model.
    bool path_ok =
        !s->has_path || s->path.count == 0 ||
        (model_of(s->path.owner) == &owner && s->path.count == 1 && s->path.ids[0] == component.id);
    if (own && path_ok)
        csys = own->id;
    else
        refusal.add(PRO_E_COMP_CONSTR_COMP_REF, PRO_TK_BAD_INPUTS,
                    "element 608 does not select an active csys of " + placed.name);
}

// The assembly's side of a constraint: an active csys reached from the owning assembly, not
// through the component itself. Leaves `ref` as it is when refused.
void read_assembly_side(ProElement one, Model &owner, const Feature &component, CsysRef &ref,
                        Refusal &refusal)
{
    const SelectionRec *s = child_selection(one, PRO_E_COMP_CONSTR_ASM_REF, refusal);
    if (!s)
        return;
    ProAsmcomppath p = s->path;
    // Without a path the item's owner is taken as the start with no steps, so the csys has to lie
    // in the owning assembly itself.
    if (!s->has_path) {
        p.owner = s->item.owner;
        p.count = 0;
    }
    bool from_owner = model_of(p.owner) == &owner;
    Model *end = from_owner ? walk(&owner, p.ids, p.count) : nullptr;
    const Feature *target = end ? selected_csys(*s, *end) : nullptr;
    // Tested before the target so that this case gets its own status: a component placed by a csys
    // inside itself would depend on its own position. Only the first id matters. For component 7,
    // {7, 3} is refused, while in {4, 7} the 7 is a feature of another model.
    if (from_owner && p.count > 0 && p.ids[0] == component.id)
        refusal.add(PRO_E_COMP_CONSTR_ASM_REF, PRO_TK_BAD_CONTEXT,
                    "element 609 refers to the component itself");
    else if (!target)
        refusal.add(PRO_E_COMP_CONSTR_ASM_REF, PRO_TK_BAD_INPUTS,
                    "element 609 does not select an active csys reached from " + owner.name);
    else
        ref = {std::vector<int>(p.ids, p.ids + p.count), target->id};
}

// The constraints the component gets: the tree's list; without one, none, or with
// PRO_FEAT_CR_KEEP_MISSING the ones it has.
std::vector<Constraint> constraints_of_tree(ProElement tree, Model &owner, const Feature &component,
                                            bool keep_missing, Refusal &refusal)
{
    ProElement list = child_element(tree, PRO_E_COMP_CONSTRAINTS);
    // An absent list and an empty one differ: with missing elements kept, the first keeps the
    // component's constraints, while the second still removes them.
    if (!list)
        return keep_missing ? component.constraints() : std::vector<Constraint>{};
    std::vector<Constraint> constraints;
    check_children(list, {}, PRO_E_COMP_CONSTRAINT, refusal);
    for (ProElement one : child_elements(list)) {
        if (element_of(one)->id != PRO_E_COMP_CONSTRAINT)
            continue;
        check_children(
            one, {PRO_E_COMP_CONSTR_TYPE, PRO_E_COMP_CONSTR_COMP_REF, PRO_E_COMP_CONSTR_ASM_REF}, 0,
            refusal);
        child_int(one, PRO_E_COMP_CONSTR_TYPE, PRO_CONSTRAINT_CSYS, refusal);
        // Added to the result even when a side was refused and left at its default; the caller
        // drops the whole list in that case.
        Constraint c;
        read_component_side(one, owner, component, c.component_csys, refusal);
        read_assembly_side(one, owner, component, c.assembly_csys, refusal);
        constraints.push_back(c);
    }
    return constraints;
}

// The initial position the tree gives, a rigid transform; the component's own without one.
Transform read_initial_position(ProElement tree, const Feature &component, Refusal &refusal)
{
    Transform position = component.resolved();
    const ValueRec *v =
        child_value(tree, PRO_E_COMP_INIT_POS, PRO_VALUE_TYPE_TRANSFORM, refusal, false);
    // The component's own position serves for an absent element and for a null transform. A value
    // of another type also ends here, but with a refusal noted.
    if (!v || !v->has_matrix)
        return position;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            position.rows[i][k] = v->matrix[i][k];
    // The stored position has three columns, so the fourth is checked here and then dropped. It
    // must be exactly 0, 0, 0, 1; a NaN is unequal to these and is refused too.
    if (!is_rigid(position) || v->matrix[0][3] != 0 || v->matrix[1][3] != 0 ||
        v->matrix[2][3] != 0 || v->matrix[3][3] != 1)
        refusal.add(PRO_E_COMP_INIT_POS, PRO_TK_INVALID_MATRIX,
                    "element 611 is not a rigid placement");
    return position;
}

// Gives the component its constraints and position and resolves the models again; a
// failure puts the component back as it was.
bool apply_redefinition(Model &owner, Feature &component,
                        const std::vector<Constraint> &constraints, const Transform &position,
                        Refusal &refusal)
{
    // Taken as a copy before the call, since redefining changes the component's resolved position
    // and the host line needs both to tell how far it moved and turned.
    Transform before = component.resolved();
    Status redefined = ModelBuilder(models()).redefine(
        index_of(owner), feature_index(owner, component.id), constraints, position);
    if (!redefined.is_ok()) {
        // The reason is picked by looking for the word "cycle" in ModelBuilder's message, so a new
        // wording there changes the text here. The status is the same for both.
        return refusal.add(PRO_E_COMP_CONSTRAINTS, PRO_TK_BAD_CONTEXT,
                           redefined.message().find("cycle") != std::string::npos
                               ? "the constraints form a cycle"
                               : "the constraints cannot be met");
    }
    session().unsaved = true;
    host_line("redefined component " + feature_label(owner, component) + ": moved " +
              format_number(origin_distance(before, component.resolved())) + ", turned " +
              format_number(turn_angle(before, component.resolved())) + " degrees");
    return true;
}

}   // namespace

extern "C" {

PRO_API ProError ProFeatureElemtreeCreate(ProFeature *feature, ProElement *tree)
{
    TOOLKIT_CALL("ProFeatureElemtreeCreate");
    // The type is tested before the owner is looked up, so an item of another type is refused
    // whatever its id.
    Model *owner = feature && feature->type == PRO_FEATURE ? model_of(feature->owner) : nullptr;
    const Feature *f = owner ? find_feature(*owner, feature->id) : nullptr;
    if (!f || !tree)
        return PRO_TK_BAD_INPUTS;
    // The tree is a fresh one that belongs to the caller. ProElementFree on its root frees the
    // selections made for it as well, and the feature does not change with it.
    if (f->kind == FeatureKind::Component) {
        *tree = component_tree(*owner, *f);
    } else if (f->kind == FeatureKind::Csys) {
        *tree = csys_tree(*owner, *f);
    } else {
        *tree = new_element(PRO_E_FEATURE_TREE);
        add_int(*tree, PRO_E_FEATURE_TYPE, other_feature_type);
    }
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProFeatureCreate(ProSelection target, ProElement tree,
                                  ProFeatureCreateOptions *options, int option_count,
                                  ProFeature *feature, ProErrorlist *errors)
{
    TOOLKIT_CALL("ProFeatureCreate");
    // Made before the inputs are looked at, so the caller's list is emptied for bad inputs too.
    Refusal refusal(errors);
    const SelectionRec *target_sel = selection_of(target);
    Model *model = target_sel ? target_model(*target_sel) : nullptr;
    bool keep_missing = false;
    // Returns at once, because the checks below need a live model and tree; no host line is
    // written, as there may be no model to name. The options are checked, but keeping missing
    // elements has no effect on a creation.
    if (!model || !element_of(tree) || !options_ok(options, option_count, keep_missing)) {
        refusal.add(0, PRO_TK_BAD_INPUTS, "bad target, tree or options");
        return refusal.first;
    }
    // These checks all run whatever the earlier ones found, so one call reports the problems of
    // the whole tree.
    check_csys_tree(tree, refusal);
    const Feature *base = read_base_csys(tree, *model, refusal);
    std::vector<Move> moves = read_moves(tree, refusal);
    if (!ModelBuilder(models()).room_for_feature(index_of(*model)))
        refusal.add(0, PRO_TK_GENERAL_ERROR, "no feature id is left in " + model->name);
    Transform resolved;
    // With nothing refused `base` is not null, since read_base_csys notes a refusal whenever it
    // returns null.
    if (!refusal.refused()) {
        resolved = compose(from_moves(moves), base->resolved());
        // Finite moves can still overflow together: two X moves of 1e308 pass read_move, but their
        // sum is beyond the largest double, about 1.8e308.
        if (!is_finite(resolved))
            refusal.add(PRO_E_CSYS_MOVES, PRO_TK_INVALID_MATRIX, "the position is not finite");
        else if (!finite_from_top(models(), index_of(*model), resolved))
            refusal.add(PRO_E_CSYS_MOVES, PRO_TK_INVALID_MATRIX,
                        "the position composed through the assemblies holding " + model->name +
                            " is not finite");
    }
    if (refusal.refused()) {
        host_line("creation of a csys in " + model->name + " refused: " + refusal.why);
        return refusal.first;
    }
    // First change to the model; from here on the call cannot refuse.
    const Feature &f = add_csys(*model, *base, moves, resolved);
    session().unsaved = true;
    // The caller may pass null when it does not need the new feature's id.
    if (feature)
        *feature = {PRO_FEATURE, f.id, model_handle(*model)};
    host_line("created csys " + f.name() + " (#" + std::to_string(f.id) + ") in " + model->name);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProFeatureRedefine(ProAsmcomppath *path, ProFeature *feature, ProElement tree,
                                    ProFeatureCreateOptions *options, int option_count,
                                    ProErrorlist *errors)
{
    TOOLKIT_CALL("ProFeatureRedefine");
    Refusal refusal(errors);
    Model *owner = feature && feature->type == PRO_FEATURE ? model_of(feature->owner) : nullptr;
    Feature *f = owner ? find_feature(*owner, feature->id) : nullptr;
    bool keep_missing = false;
    // The order matters: `f` is tested before it is used. A null path is accepted, but one that is
    // given has to lead to the assembly that owns the component.
    if (!f || f->kind != FeatureKind::Component || !element_of(tree) ||
        (path && walk(model_of(path->owner), path->ids, path->count) != owner) ||
        !options_ok(options, option_count, keep_missing)) {
        refusal.add(0, PRO_TK_BAD_INPUTS, "bad feature, path, tree or options");
        return refusal.first;
    }
    check_component_tree(tree, models().models[f->model()], keep_missing, refusal);
    std::vector<Constraint> constraints =
        constraints_of_tree(tree, *owner, *f, keep_missing, refusal);
    Transform position = read_initial_position(tree, *f, refusal);
    // Nothing is applied while a refusal stands. If applying fails, apply_redefinition notes why,
    // so both cases reach the host line and the return below with a status set.
    if (!refusal.refused() && apply_redefinition(*owner, *f, constraints, position, refusal))
        return PRO_TK_NO_ERROR;
    host_line("redefinition of component " + feature_label(*owner, *f) +
              " refused: " + refusal.why);
    return refusal.first;
}

}   // extern "C"
