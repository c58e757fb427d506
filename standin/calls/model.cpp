// Models in session and the calls that read them: models, features, coordinate systems,
// components, component paths and the visits.
#include "session.h"
#include "platform.h"

#include <algorithm>
#include <cstring>

namespace {

// Resolves the add-in's handles and items against the models in session and answers from what it
// finds there. Model handles carry a serial that model_of turns back into a place in the shared
// model list on each call, so no raw pointer is kept between calls. Feature items go through the
// same look-up and then by id within their owner. The visits hand features or csyses one at a time
// to the add-in's filter and action, and look the model up again in between because those
// callbacks may change it.
ModelState &state()
{
    return session().models;
}

const Model *model_by_serial(Serial serial)
{
    const std::vector<Model> &models = state().models;
    // Serials run consecutively in list order, so the distance from the first serial is the index.
    // With 3 models starting at serial 40, serial 42 gives index 2, while 43 gives 3 and is out of
    // range. 39 must be turned away before the subtraction. Adding or dropping models must keep
    // the run unbroken.
    if (models.empty() || serial < models[0].serial || serial - models[0].serial >= models.size())
        return nullptr;
    return &models[serial - models[0].serial];
}

// The feature an item names: type PRO_FEATURE, a live owner, a known id.
Feature *feature_of(const ProModelitem *item, Model **owner = nullptr)
{
    if (!item || item->type != PRO_FEATURE)
        return nullptr;
    Model *model = model_of(item->owner);
    if (!model)
        return nullptr;
    // Set as soon as the model is live, even when the id then finds no feature and the result is
    // null.
    if (owner)
        *owner = model;
    return find_feature(*model, item->id);
}

// A name as the host hands it out, cut to fit: as long as it is ASCII (most names are) it is
// copied unit by unit, in the same pass that looks; anything else goes through the converter.
void copy_name(const std::string &utf8, ProName name)
{
    // One unit is held back for the terminator.
    const std::size_t most = std::min<std::size_t>(utf8.size(), PRO_NAME_SIZE - 1);
    std::size_t n = 0;
    for (; n < most; ++n) {
        auto unit = static_cast<unsigned char>(utf8[n]);
        if (unit == 0 || unit >= 0x80)
            break;
        name[n] = unit;
    }
    // Every byte that fits was ASCII, so whatever lies beyond the cut does not matter, even if it
    // is not ASCII.
    if (n == most) {
        name[n] = 0;
        return;
    }
    // The conversion starts again from the first byte and overwrites the units already copied: for
    // "Bügel" the loop stops at n = 1, and the whole name is then written anew.
    std::wstring wide = utf8_to_wide(utf8);
    // Cutting after the conversion keeps the cut from falling inside a UTF-8 sequence.
    wide.resize(std::min<std::size_t>(wide.size(), PRO_NAME_SIZE - 1));
    // The extra unit copies the terminator.
    std::wmemcpy(name, wide.c_str(), wide.size() + 1);
}

ProCsys csys_handle(const Feature &f)
{
    return make_handle<ProCsys>(HandleKind::Csys, f.csys_serial());
}

// Shared by the csys visit and the geometry visit, so a suppressed csys shows up in neither.
bool has_geometry(const Feature &f)
{
    return f.kind == FeatureKind::Csys && !f.suppressed;
}

// One item of a visit: the filter (if any) is asked first and PRO_TK_CONTINUE skips the item;
// any other answer goes to the action as its status. True when the action's answer, left in
// status, ends the visit.
template <typename Item, typename Filter, typename Action>
bool visit_ends(Item item, Filter filter, Action action, ProAppData data, ProError &status)
{
    ProError answer = filter ? filter(item, data) : PRO_TK_NO_ERROR;
    // status is left unwritten for a skipped item, so a caller may read it only after true or must
    // set it beforehand.
    if (answer == PRO_TK_CONTINUE)
        return false;
    // visit-status: the action is not told what the filter answered.
    status = action(item, session().variants.visit_status ? PRO_TK_NO_ERROR : answer, data);
    return status != PRO_TK_NO_ERROR;
}

// The features of solid in order, by index, the model looked up again for every one, so an
// action that changes the model (or the scene) cannot leave the visit on a dangling feature.
// visit(feature, status) answers true when the visit ends there, status then its answer; the
// feature is only read before the add-in's action runs.
template <typename Visit>
ProError visit_features(ProSolid solid, Visit visit)
{
    for (std::size_t i = 0;; ++i) {
        // Both the model and its feature count are read afresh each round: features an action
        // appends are visited too, and a model that has gone ends the visit without an error.
        const Model *model = model_of(solid);
        if (!model || i >= model->features.size())
            return PRO_TK_NO_ERROR;
        // Left unset on purpose: it is read only when visit answers true, and by then the action
        // has written it.
        ProError status;
        if (visit(model->features[i], status))
            return status;
    }
}

}   // namespace

Model *find_model(const std::string &name)
{
    // A negative index means no model has the name. The pointer returned goes into the model list,
    // so it lasts only as long as that list is not rebuilt or grown.
    long m = state().model_index(name);
    return m < 0 ? nullptr : &state().models[static_cast<std::size_t>(m)];
}

Model *model_of(ProMdl handle)
{
    // The cast only takes off the const that model_by_serial put on; the model itself sits in the
    // session's modifiable list.
    return const_cast<Model *>(model_by_serial(handle_serial(handle, HandleKind::Model)));
}

ProMdl model_handle(const Model &model)
{
    return make_handle<ProMdl>(HandleKind::Model, model.serial);
}

bool component_position(const std::string &assembly, int feature_id, Transform &position)
{
    Model *model = find_model(assembly);
    Feature *f = model ? find_feature(*model, feature_id) : nullptr;
    // A suppressed component still has its position reported; on false, position is left as it
    // was.
    if (!f || f->kind != FeatureKind::Component)
        return false;
    position = f->resolved();
    return true;
}

bool csys_position(const std::string &model_name, const std::string &csys, Transform &position)
{
    Model *model = find_model(model_name);
    if (!model)
        return false;
    // Suppressed csyses match here too, unlike in the visits, and unnamed ones are passed over.
    for (const Feature &f : model->features)
        if (f.kind == FeatureKind::Csys && f.has_name() && upper_ascii(f.name()) == upper_ascii(csys)) {
            position = f.resolved();
            return true;
        }
    return false;
}

extern "C" {

PRO_API ProError ProMdlCurrentGet(ProMdl *model)
{
    TOOLKIT_CALL("ProMdlCurrentGet");
    if (!model)
        return PRO_TK_BAD_INPUTS;
    // A negative index stands for no current model.
    if (state().current < 0)
        return PRO_TK_E_NOT_FOUND;
    *model = model_handle(state().models[state().current]);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProMdlTypeGet(ProMdl model, ProMdlType *type)
{
    TOOLKIT_CALL("ProMdlTypeGet");
    const Model *m = model_of(model);
    if (!m || !type)
        return PRO_TK_BAD_INPUTS;
    *type = m->type;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProMdlNameGet(ProMdl model, ProName name)
{
    TOOLKIT_CALL("ProMdlNameGet");
    const Model *m = model_of(model);
    if (!m || !name)
        return PRO_TK_BAD_INPUTS;
    copy_name(m->name, name);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProMdlInit(const wchar_t *name, ProMdlType type, ProMdl *model)
{
    TOOLKIT_CALL("ProMdlInit");
    if (!name || !model || (type != PRO_ASSEMBLY && type != PRO_PART))
        return PRO_TK_BAD_INPUTS;
    const Model *m = find_model(wide_to_utf8(name));
    // A model of the right name but the other type counts as not found, so asking for an
    // assembly's name as PRO_PART gives PRO_TK_E_NOT_FOUND.
    if (!m || m->type != type)
        return PRO_TK_E_NOT_FOUND;
    *model = model_handle(*m);
    return PRO_TK_NO_ERROR;
}

// The item's id is the model's serial, which ProModelitemNameGet compares to recognise an item
// that means the model itself.
PRO_API ProError ProMdlToModelitem(ProMdl model, ProModelitem *item)
{
    TOOLKIT_CALL("ProMdlToModelitem");
    const Model *m = model_of(model);
    if (!m || !item)
        return PRO_TK_BAD_INPUTS;
    *item = {m->type, static_cast<int>(m->serial), model};
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProModelitemNameGet(ProModelitem *item, ProName name)
{
    TOOLKIT_CALL("ProModelitemNameGet");
    if (!item || !name)
        return PRO_TK_BAD_INPUTS;
    Model *model = model_of(item->owner);
    if (!model)
        return PRO_TK_BAD_INPUTS;
    const Feature *f = nullptr;
    if (item->type == PRO_FEATURE) {
        f = find_feature(*model, item->id);
    } else if (item->type == PRO_CSYS) {
        f = model->csys_item(item->id);
    } else if (item->type == model->type && item->id == static_cast<int>(model->serial)) {
        copy_name(model->name, name);
        return PRO_TK_NO_ERROR;
    }
    // An item that matches nothing is bad input, whereas a real feature without a name is
    // PRO_TK_E_NOT_FOUND.
    if (!f)
        return PRO_TK_BAD_INPUTS;
    if (!f->has_name())
        return PRO_TK_E_NOT_FOUND;
    copy_name(f->name(), name);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProAsmcomppathInit(ProSolid owner, ProIdTable ids, int count, ProAsmcomppath *path)
{
    TOOLKIT_CALL("ProAsmcomppathInit");
    Model *model = model_of(owner);
    // A count of 0 is valid, even with null ids, and makes a path that names the owner itself.
    if (!model || !path || count < 0 || count > PRO_MAX_ASSEMBLY_LEVEL || (count > 0 && !ids))
        return PRO_TK_BAD_INPUTS;
    // Each id is looked up in the model the previous component places: for ids {5, 9}, 5 is sought
    // in the owner and 9 in the model that component 5 places.
    for (int i = 0; i < count; ++i) {
        const Feature *f = find_feature(*model, ids[i]);
        if (!f || f->kind != FeatureKind::Component || f->suppressed)
            return PRO_TK_BAD_INPUTS;
        model = &state().models[f->model()];
    }
    // The path is written only after every id has passed, so a refused call leaves the caller's
    // path untouched.
    path->owner = owner;
    for (int i = 0; i < PRO_MAX_ASSEMBLY_LEVEL; ++i)
        path->ids[i] = i < count ? ids[i] : -1;
    path->count = count;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProAsmcompMdlGet(ProAsmcomp *component, ProMdl *model)
{
    TOOLKIT_CALL("ProAsmcompMdlGet");
    const Feature *f = feature_of(component);
    // A suppressed component is accepted here, though ProAsmcomppathInit refuses one in a path.
    if (!f || f->kind != FeatureKind::Component || !model)
        return PRO_TK_BAD_INPUTS;
    *model = model_handle(state().models[f->model()]);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProSolidFeatVisit(ProSolid solid, ProFeatureVisitAction action,
                                   ProFeatureFilterAction filter, ProAppData data)
{
    TOOLKIT_CALL("ProSolidFeatVisit");
    if (!model_of(solid) || !action)
        return PRO_TK_BAD_INPUTS;
    return visit_features(solid, [&](const Feature &f, ProError &status) {
        // Built on the stack from copied values, so it stays valid if the action changes the
        // model, but its address is good only during the callbacks.
        ProFeature feature{PRO_FEATURE, f.id, solid};
        return visit_ends(&feature, filter, action, data, status);
    });
}

PRO_API ProError ProSolidCsysVisit(ProSolid solid, ProCsysVisitAction action,
                                   ProCsysFilterAction filter, ProAppData data)
{
    TOOLKIT_CALL("ProSolidCsysVisit");
    if (!model_of(solid) || !action)
        return PRO_TK_BAD_INPUTS;
    return visit_features(solid, [&](const Feature &f, ProError &status) {
        // The handle is made before the filter or action runs, and f is not touched after that.
        return has_geometry(f) && visit_ends(csys_handle(f), filter, action, data, status);
    });
}

PRO_API ProError ProFeatureGeomitemVisit(ProFeature *feature, ProType item_type,
                                         ProGeomitemAction action, ProGeomitemFilter filter,
                                         ProAppData data)
{
    TOOLKIT_CALL("ProFeatureGeomitemVisit");
    const Feature *f = feature_of(feature);
    if (!f || !action)
        return PRO_TK_BAD_INPUTS;
    if (item_type != PRO_CSYS || !has_geometry(*f))
        return PRO_TK_NO_ERROR;   // a csys feature's one item is the only geometry here
    ProGeomitem item{PRO_CSYS, f->item_id(), feature->owner};
    // Needed as the answer when the filter skips the item, since visit_ends then leaves status
    // alone.
    ProError status = PRO_TK_NO_ERROR;
    visit_ends(&item, filter, action, data, status);
    return status;
}

// Kinds other than csys and component all report the one type other_feature_type.
PRO_API ProError ProFeatureTypeGet(ProFeature *feature, ProFeattype *type)
{
    TOOLKIT_CALL("ProFeatureTypeGet");
    const Feature *f = feature_of(feature);
    if (!f || !type)
        return PRO_TK_BAD_INPUTS;
    *type = f->kind == FeatureKind::Csys        ? PRO_FEAT_CSYS
            : f->kind == FeatureKind::Component ? PRO_FEAT_COMPONENT
                                                : other_feature_type;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProFeatureStatusGet(ProFeature *feature, ProFeatStatus *status)
{
    TOOLKIT_CALL("ProFeatureStatusGet");
    const Feature *f = feature_of(feature);
    if (!f || !status)
        return PRO_TK_BAD_INPUTS;
    *status = f->suppressed ? PRO_FEAT_SUPPRESSED : PRO_FEAT_ACTIVE;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProCsysToGeomitem(ProSolid owner, ProCsys csys, ProGeomitem *item)
{
    TOOLKIT_CALL("ProCsysToGeomitem");
    const Model *model = model_of(owner);
    const CsysHandle *handle = state().csys_handle(handle_serial(csys, HandleKind::Csys));
    if (!model || !item || !handle)
        return PRO_TK_BAD_INPUTS;
    // The handle's record holds its model's serial, so it can be found after that model has gone:
    // that is bad input, while a live csys of another model is PRO_TK_E_NOT_FOUND.
    const Model *csys_owner = model_by_serial(handle->model);
    if (!csys_owner)
        return PRO_TK_BAD_INPUTS;
    if (csys_owner != model)
        return PRO_TK_E_NOT_FOUND;
    *item = {PRO_CSYS, find_feature(*model, handle->feature)->item_id(), owner};
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProTreetoolRefresh(ProMdl model)
{
    TOOLKIT_CALL("ProTreetoolRefresh");
    const Model *m = model_of(model);
    if (!m)
        return PRO_TK_BAD_INPUTS;
    // The refresh amounts to this line alone; the model is only read for its name.
    host_line("model tree of " + m->name + " refreshed");
    return PRO_TK_NO_ERROR;
}

}   // extern "C"
