/* Constraining a packaged component: the layout part is found among the top assembly's
 * components, the new coordinate system in it and the component's default coordinate system
 * by name, and the component is redefined so that the two coincide. */
#include <stdio.h>
#include <string.h>

#include "placement.h"
#include "shell.h"

/* Constrains the component to the coordinate system new_name of the layout part and says
 * whether that worked, naming new_name. */
ProError place_on_new_csys(ProAssembly top, ProAsmcomp *component, const wchar_t *new_name)
{
    ProMdl model = nullptr;
    ProName component_name;
    ProError status;

    status = component_csys_name(component, &model, component_name);
    if (status == PRO_TK_NO_ERROR)
        status = constrain_to_csys(top, new_name, component_name, component);
    show_placement_outcome(status, new_name);
    return status;
}

/* The component's model and the name of its default coordinate system, as set for the
 * model's type. */
ProError component_csys_name(ProAsmcomp *component, ProMdl *model, wchar_t name[PRO_NAME_SIZE])
{
    ProMdlType type = 0;
    ProError status;

    status = ProAsmcompMdlGet(component, model);
    if (status == PRO_TK_NO_ERROR)
        status = ProMdlTypeGet(*model, &type);
    if (status == PRO_TK_NO_ERROR)
        ProStringToWstring(name, type == PRO_ASSEMBLY ? name_settings.subasm_csys_name
                                                      : name_settings.part_csys_name);
    return status;
}

/* Whether the component was placed on the coordinate system new_name. */
void show_placement_outcome(ProError status, const wchar_t *new_name)
{
    char narrow_name[NARROW_NAME_SIZE];
    char text[256];

    (void)narrow_copy(narrow_name, sizeof narrow_name, new_name, PRO_NAME_SIZE);
    if (status != PRO_TK_NO_ERROR)
        snprintf(text, sizeof text, "パッケージ構成部品を座標%sへ配置失敗しました.", narrow_name);
    else
        snprintf(text, sizeof text, "パッケージ構成部品を座標%sへ配置成功しました.", narrow_name);
    show_text(text);
}

/* The new coordinate system is not in the layout part. */
void show_new_csys_missing(void)
{
    char text[256];

    snprintf(text, sizeof text, "%s.prtに新座標系が見つかりません.\n",
             name_settings.layout_part_name);
    show_text(text);
}

ProError constrain_to_csys(ProAssembly top, const wchar_t *assembly_name,
                           const wchar_t *component_name, ProAsmcomp *component)
{
    LayoutSearch layout;
    ProGeomitem assembly_csys;
    ProMdl component_model = nullptr;
    ProGeomitem component_csys;
    ProError status;

    status = find_layout_component(top, &layout);
    if (status != PRO_TK_NO_ERROR)
        return status;
    status = find_only_csys_by_name(layout.model, assembly_name, &assembly_csys);
    if (status == PRO_TK_E_FOUND) {
        show_csys_not_unique(assembly_name);
        return PRO_TK_GENERAL_ERROR;
    }
    if (status != PRO_TK_NO_ERROR) {
        show_new_csys_missing();
        return PRO_TK_E_NOT_FOUND;
    }
    status = ProAsmcompMdlGet(component, &component_model);
    if (status == PRO_TK_NO_ERROR)
        status = find_component_csys(component_model, component_name, &component_csys);
    if (status == PRO_TK_NO_ERROR)
        status = constrain_component(&layout.path, &assembly_csys, component_model,
                                     &component_csys, component);
    return status;
}

/* The component's default coordinate system, by name in its model: when there is none, says
 * so and fails. */
ProError find_component_csys(ProMdl model, const wchar_t *name, ProGeomitem *csys)
{
    char narrow_name[NARROW_NAME_SIZE];
    char text[256];

    if (find_csys_by_name(model, name, csys) == PRO_TK_NO_ERROR)
        return PRO_TK_NO_ERROR;
    (void)narrow_copy(narrow_name, sizeof narrow_name, name, PRO_NAME_SIZE);
    snprintf(text, sizeof text, "選択した構成部品に%sが見つかりません.\n", narrow_name);
    show_text(text);
    return PRO_TK_E_NOT_FOUND;
}

/* The first active component of the top assembly whose model has the layout part's name;
 * when there is none, says so and fails. */
ProError find_layout_component(ProAssembly top, LayoutSearch *layout)
{
    ProIdTable ids = {-1};
    ProError status;

    memset(layout, 0, sizeof *layout);
    ProStringToWstring(layout->name, name_settings.layout_part_name);
    /* The path is set right below whatever this answers: top itself, no component yet. */
    (void)ProAsmcomppathInit(top, ids, 0, &layout->path);
    layout->path.owner = top;
    layout->path.count = 0;
    status = ProSolidFeatVisit(top, match_layout_component, active_component_filter, layout);
    if (status != PRO_TK_E_FOUND) {
        show_layout_part_missing();
        return PRO_TK_GENERAL_ERROR;
    }
    return PRO_TK_NO_ERROR;
}

/* Redefines the component, whose model is component_model, so that its coordinate system
 * component_csys coincides with assembly_csys, a coordinate system of the layout component
 * that layout_path leads to. */
ProError constrain_component(ProAsmcomppath *layout_path, ProGeomitem *assembly_csys,
                             ProMdl component_model, ProGeomitem *component_csys,
                             ProAsmcomp *component)
{
    ElementSpec rows[COMPONENT_CSYS_ROWS];
    ProElement tree = nullptr;
    ProFeatureCreateOptions options[1] = {PRO_FEAT_CR_KEEP_MISSING};
    ProErrorlist errors;
    ProError status;

    memcpy(rows, component_csys_template, sizeof rows);
    rows[COMPONENT_MODEL_CELL].value.v.p = component_model;
    status = ProSelectionAlloc(nullptr, component_csys, &rows[COMPONENT_REF_CELL].value.v.r);
    if (status == PRO_TK_NO_ERROR)
        status = ProSelectionAlloc(layout_path, assembly_csys,
                                   &rows[ASSEMBLY_REF_CELL].value.v.r);
    if (status == PRO_TK_NO_ERROR)
        status = build_element_tree(rows, sizeof rows / sizeof rows[0], &tree);
    if (status == PRO_TK_NO_ERROR)
        status = ProFeatureRedefine(nullptr, component, tree, options, 1, &errors);

    if (tree != nullptr)
        ProElementFree(&tree);
    if (rows[COMPONENT_REF_CELL].value.v.r != nullptr)
        ProSelectionFree(&rows[COMPONENT_REF_CELL].value.v.r);
    if (rows[ASSEMBLY_REF_CELL].value.v.r != nullptr)
        ProSelectionFree(&rows[ASSEMBLY_REF_CELL].value.v.r);
    return status;
}

/* Only active components take part in the search for the layout component. */
ProError active_component_filter(ProFeature *feature, ProAppData)
{
    ProFeattype type = 0;
    ProFeatStatus feature_status = PRO_FEAT_ACTIVE;
    ProError status;

    status = ProFeatureTypeGet(feature, &type);
    if (status != PRO_TK_NO_ERROR)
        return status;
    if (type != PRO_FEAT_COMPONENT)
        return PRO_TK_CONTINUE;
    status = ProFeatureStatusGet(feature, &feature_status);
    if (status != PRO_TK_NO_ERROR || feature_status != PRO_FEAT_ACTIVE)
        return PRO_TK_CONTINUE;
    return PRO_TK_NO_ERROR;
}

/* The model a component places and that model's name. */
ProError component_model_name(ProAsmcomp *component, ProMdl *model, wchar_t name[PRO_NAME_SIZE])
{
    ProError status;

    status = ProAsmcompMdlGet(component, model);
    if (status == PRO_TK_NO_ERROR)
        status = ProMdlNameGet(*model, name);
    return status;
}

/* Whether the component places a model of the wanted name (ASCII case ignored); the model
 * goes to model. */
ProError is_layout_component(ProFeature *component, const wchar_t *wanted, ProMdl *model,
                             int *matched)
{
    ProName name;
    ProError status;

    *matched = 0;
    status = component_model_name(component, model, name);
    if (status == PRO_TK_NO_ERROR)
        *matched = names_equal_nocase(name, wanted) == 0;
    return status;
}

/* The first component whose model has the wanted name ends the visit, found. One the filter
 * could not tell active (its answer a failure), or whose model or name cannot be read, is
 * passed over: a suppressed layout component must not be taken. */
ProError match_layout_component(ProFeature *component, ProError filter_status, ProAppData data)
{
    LayoutSearch *search = (LayoutSearch *)data;
    ProMdl model = nullptr;
    int matched = 0;

    if (filter_status != PRO_TK_NO_ERROR)
        return PRO_TK_NO_ERROR;
    if (is_layout_component(component, search->name, &model, &matched) != PRO_TK_NO_ERROR ||
        !matched)
        return PRO_TK_NO_ERROR;
    search->model = model;
    search->path.ids[search->path.count] = component->id;
    search->path.count++;
    return PRO_TK_E_FOUND;
}

ProError find_csys_by_name(ProSolid solid, const wchar_t *name, ProGeomitem *csys)
{
    ProGeomitem item = {PRO_CSYS, 0, solid};
    CsysSearch search = {&item, name, 0};
    ProError status;

    status = ProSolidCsysVisit(solid, csys_take_action, csys_name_filter, &search);
    if (status == PRO_TK_USER_ABORT) {
        *csys = item;
        return PRO_TK_NO_ERROR;
    }
    if (status == PRO_TK_NO_ERROR)
        return PRO_TK_E_NOT_FOUND;
    return status;
}

/* The one coordinate system of the wanted name (ASCII case ignored) in solid: PRO_TK_E_FOUND
 * when it has two, PRO_TK_E_NOT_FOUND when none. The visit goes on past the first. */
ProError find_only_csys_by_name(ProSolid solid, const wchar_t *name, ProGeomitem *csys)
{
    ProGeomitem item = {PRO_CSYS, 0, solid};
    CsysSearch search = {&item, name, 0};
    ProError status;

    status = ProSolidCsysVisit(solid, take_only_csys, csys_name_filter, &search);
    if (status == PRO_TK_NO_ERROR && search.found == 1) {
        *csys = item;
        return PRO_TK_NO_ERROR;
    }
    if (status == PRO_TK_NO_ERROR)
        return PRO_TK_E_NOT_FOUND;
    return status;
}

/* Takes the first coordinate system the filter took and goes on; a second one ends the visit
 * with PRO_TK_E_FOUND. */
ProError take_only_csys(ProCsys csys, ProError filter_status, ProAppData data)
{
    CsysSearch *search = (CsysSearch *)data;
    ProError status;

    if (filter_status != PRO_TK_NO_ERROR)
        return PRO_TK_NO_ERROR;
    if (search->found > 0)
        return PRO_TK_E_FOUND;
    status = csys_take_action(csys, filter_status, data);
    if (status != PRO_TK_USER_ABORT)
        return status;
    search->found++;
    return PRO_TK_NO_ERROR;
}

/* Two coordinate systems of the layout part answer to the new one's name. */
void show_csys_not_unique(const wchar_t *name)
{
    char narrow_name[NARROW_NAME_SIZE];
    char text[256];

    (void)narrow_copy(narrow_name, sizeof narrow_name, name, PRO_NAME_SIZE);
    snprintf(text, sizeof text, "座標%sが複数あります.\n", narrow_name);
    show_text(text);
}

/* Takes coordinate systems of the wanted name (ASCII case ignored); a failure to read one
 * other than "not found" is passed on. */
ProError csys_name_filter(ProCsys csys, ProAppData data)
{
    CsysSearch *search = (CsysSearch *)data;
    ProGeomitem item;
    ProName name;
    ProError status;

    status = ProCsysToGeomitem(search->item->owner, csys, &item);
    if (status == PRO_TK_NO_ERROR)
        status = ProModelitemNameGet(&item, name);
    if (status == PRO_TK_NO_ERROR)
        return names_equal_nocase(search->name, name) == 0 ? PRO_TK_NO_ERROR : PRO_TK_CONTINUE;
    if (status == PRO_TK_E_NOT_FOUND)
        return PRO_TK_CONTINUE;
    return status;
}

/* The first coordinate system the filter took ends the visit; any other is passed over. */
ProError csys_take_action(ProCsys csys, ProError filter_status, ProAppData data)
{
    CsysSearch *search = (CsysSearch *)data;
    ProGeomitem item;
    ProError status;

    if (filter_status != PRO_TK_NO_ERROR)
        return PRO_TK_NO_ERROR;
    status = ProCsysToGeomitem(search->item->owner, csys, &item);
    if (status != PRO_TK_NO_ERROR)
        return status;
    *search->item = item;
    return PRO_TK_USER_ABORT;
}

/* Names are compared on their narrow form, ASCII letters without case: 0 when equal. Names
 * whose narrow form does not fit the buffers are taken as different. */
static int narrow_names_compare(const wchar_t *a, const wchar_t *b)
{
    char narrow_a[256];
    char narrow_b[256];

    if (!narrow_copy(narrow_a, sizeof narrow_a, a, PRO_NAME_SIZE) ||
        !narrow_copy(narrow_b, sizeof narrow_b, b, PRO_NAME_SIZE))
        return 1;
    for (int i = 0;; i++) {
        unsigned char ca = (unsigned char)narrow_a[i];
        unsigned char cb = (unsigned char)narrow_b[i];
        unsigned char ua = (ca >= 'a' && ca <= 'z') ? ca - 'a' + 'A' : ca;
        unsigned char ub = (cb >= 'a' && cb <= 'z') ? cb - 'a' + 'A' : cb;
        if (ua != ub)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

/* An ASCII character's narrow form is its own code, so while both names are ASCII, as nearly
 * every name is, they are compared as they stand; the first other character hands the whole
 * comparison to their narrow forms. A visit compares every feature's name, so this saves a
 * conversion per character of each. That narrow form is an assumption about the host
 * (docs/host-assumptions.md, entry 16). */
int names_equal_nocase(const wchar_t *a, const wchar_t *b)
{
    for (int i = 0; i < PRO_NAME_SIZE; i++) {
        unsigned long ca = (unsigned long)a[i];
        unsigned long cb = (unsigned long)b[i];
        if (ca >= 0x80 || cb >= 0x80)
            return narrow_names_compare(a, b);
        unsigned long ua = (ca >= 'a' && ca <= 'z') ? ca - 'a' + 'A' : ca;
        unsigned long ub = (cb >= 'a' && cb <= 'z') ? cb - 'a' + 'A' : cb;
        if (ua != ub)
            return (int)ca - (int)cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}
