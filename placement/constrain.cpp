/* Constraining the picked component: the layout part is found among the top assembly's
 * components, the new coordinate system in it and the component's default coordinate system
 * by name, and the component is redefined so that the two coincide. */
#include <stdio.h>

#include "addin.h"

/* The top-assembly visit for the layout component: what it looks for and what it found. */
typedef struct {
    ProAsmcomppath path;
    ProMdl model;
    ProName name;
} LayoutSearch;

ProError active_component_filter(ProFeature *feature, ProAppData data);
ProError match_layout_component(ProFeature *component, ProError status, ProAppData data);

/* Constrains the component to the coordinate system new_name of the layout part and says
 * whether that worked, naming new_name. */
ProError place_on_new_csys(ProAssembly top, ProAsmcomp *component, const wchar_t *new_name)
{
    ProMdl model = nullptr;
    ProMdlType type = 0;
    ProName component_name;
    char narrow_name[3 * PRO_NAME_SIZE + 1];
    char text[256];
    ProError status;

    status = ProAsmcompMdlGet(component, &model);
    if (status == PRO_TK_NO_ERROR)
        status = ProMdlTypeGet(model, &type);
    if (status == PRO_TK_NO_ERROR) {
        ProStringToWstring(component_name, type == PRO_ASSEMBLY ? name_settings.subasm_csys_name
                                                                : name_settings.part_csys_name);
        status = constrain_to_csys(top, new_name, component_name, component);
    }

    ProWstringToString(narrow_name, new_name);
    if (status != PRO_TK_NO_ERROR)
        snprintf(text, sizeof text, "パッケージ構成部品を座標%sへ配置失敗しました.", narrow_name);
    else
        snprintf(text, sizeof text, "パッケージ構成部品を座標%sへ配置成功しました.", narrow_name);
    show_text(text);
    return status;
}

ProError constrain_to_csys(ProAssembly top, const wchar_t *assembly_name,
                           const wchar_t *component_name, ProAsmcomp *component)
{
    LayoutSearch search = {};
    ProIdTable ids = {-1};
    ProGeomitem assembly_csys;
    ProGeomitem component_csys;
    ProMdl component_model = nullptr;
    ProElement tree = nullptr;
    ProFeatureCreateOptions options[1] = {PRO_FEAT_CR_KEEP_MISSING};
    ProErrorlist errors;
    char narrow_name[3 * PRO_NAME_SIZE + 1];
    char text[256];
    ProError status;

    ProStringToWstring(search.name, name_settings.layout_part_name);
    ProAsmcomppathInit(top, ids, 0, &search.path);
    search.path.owner = top;
    search.path.count = 0;
    status = ProSolidFeatVisit(top, match_layout_component, active_component_filter, &search);
    if (status != PRO_TK_E_FOUND) {
        snprintf(text, sizeof text, "TOPアセンブリに%s.prtが見つかりません（抑制されているかも）.\n",
                 name_settings.layout_part_name);
        show_text(text);
        return PRO_TK_GENERAL_ERROR;
    }

    if (find_csys_by_name(search.model, assembly_name, &assembly_csys) != PRO_TK_NO_ERROR) {
        snprintf(text, sizeof text, "%s.prtに新座標系が見つかりません.\n",
                 name_settings.layout_part_name);
        show_text(text);
        return PRO_TK_E_NOT_FOUND;
    }

    status = ProAsmcompMdlGet(component, &component_model);
    if (status != PRO_TK_NO_ERROR)
        return status;
    if (find_csys_by_name(component_model, component_name, &component_csys) != PRO_TK_NO_ERROR) {
        ProWstringToString(narrow_name, component_name);
        snprintf(text, sizeof text, "選択した構成部品に%sが見つかりません.\n", narrow_name);
        show_text(text);
        return PRO_TK_E_NOT_FOUND;
    }

    component_csys_template[2].value.v.p = component_model;
    component_csys_template[6].value.v.r = nullptr;
    component_csys_template[7].value.v.r = nullptr;
    status = ProSelectionAlloc(nullptr, &component_csys, &component_csys_template[6].value.v.r);
    if (status == PRO_TK_NO_ERROR)
        status = ProSelectionAlloc(&search.path, &assembly_csys,
                                   &component_csys_template[7].value.v.r);
    if (status == PRO_TK_NO_ERROR)
        status = build_element_tree(component_csys_template, 9, &tree);
    if (status == PRO_TK_NO_ERROR)
        status = ProFeatureRedefine(nullptr, component, tree, options, 1, &errors);

    if (tree != nullptr)
        ProElementFree(&tree);
    for (int row = 6; row <= 7; row++)
        if (component_csys_template[row].value.v.r != nullptr)
            ProSelectionFree(&component_csys_template[row].value.v.r);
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

/* The first component whose model has the wanted name ends the visit, found. */
ProError match_layout_component(ProFeature *component, ProError, ProAppData data)
{
    LayoutSearch *search = (LayoutSearch *)data;
    ProMdl model = nullptr;
    ProName name;

    if (ProAsmcompMdlGet(component, &model) != PRO_TK_NO_ERROR)
        return PRO_TK_NO_ERROR;
    if (ProMdlNameGet(model, name) != PRO_TK_NO_ERROR)
        return PRO_TK_NO_ERROR;
    if (names_equal_nocase(name, search->name) != 0)
        return PRO_TK_NO_ERROR;
    search->model = model;
    search->path.ids[search->path.count] = component->id;
    search->path.count++;
    return PRO_TK_E_FOUND;
}

ProError find_csys_by_name(ProSolid solid, const wchar_t *name, ProGeomitem *csys)
{
    ProGeomitem item = {PRO_CSYS, 0, solid};
    CsysSearch search = {&item, name};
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

/* Names are compared on their narrow form, ASCII letters without case. Both are host names
 * (at most 31 characters), so their narrow forms fit the buffers. */
int names_equal_nocase(const wchar_t *a, const wchar_t *b)
{
    char narrow_a[256];
    char narrow_b[256];

    ProWstringToString(narrow_a, a);
    ProWstringToString(narrow_b, b);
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
