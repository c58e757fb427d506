/* Creating the new coordinate system in the layout part: found by name, offset from the
 * layout part's base coordinate system by the (rounded) angles and offsets. */
#include <stdio.h>
#include <string.h>

#include "placement.h"
#include "shell.h"

/* What the feature visit of the layout part looks for; set just before each visit. */
typedef struct {
    ProName name;
    ProFeattype feature_type;
    ProType item_type;
} CsysFeatureSearch;

static CsysFeatureSearch csys_search;


/* The layout part's base coordinate system: fails with a message when the layout part is not
 * in session or lacks it (a coordinate-system feature of that name without its coordinate
 * system counts as missing). */
ProError find_base_csys(ProGeomitem *base)
{
    ProName layout_name;
    ProMdl layout = nullptr;
    char text[256];
    ProError status;

    ProStringToWstring(layout_name, name_settings.layout_part_name);
    status = ProMdlInit(layout_name, PRO_PART, &layout);
    if (status != PRO_TK_NO_ERROR) {
        show_layout_part_missing();
        return status;
    }

    ProStringToWstring(csys_search.name, name_settings.layout_csys_name);
    csys_search.feature_type = PRO_FEAT_CSYS;
    csys_search.item_type = PRO_CSYS;
    base->type = 0;
    status = ProSolidFeatVisit(layout, match_csys_feature, nullptr, base);
    if (status != PRO_TK_E_FOUND || base->type != PRO_CSYS) {
        snprintf(text, sizeof text, "%s.prtに座標系%sが必要です.\n",
                 name_settings.layout_part_name, name_settings.layout_csys_name);
        show_text(text);
        return PRO_TK_GENERAL_ERROR;
    }
    return PRO_TK_NO_ERROR;
}

/* Fails with a message when the base coordinate system cannot be found; fails without one
 * when the feature cannot be made. */
ProError create_layout_csys(PlacementValues *values, ProFeature *new_feature)
{
    ProGeomitem base = {0, -1, nullptr};
    ProSelection base_selection = nullptr;
    ProError status;

    status = find_base_csys(&base);
    if (status == PRO_TK_NO_ERROR)
        status = ProSelectionAlloc(nullptr, &base, &base_selection);
    if (status == PRO_TK_NO_ERROR) {
        status = create_offset_csys(base_selection, values, new_feature);
        ProSelectionFree(&base_selection);
    }
    return status;
}

/* The first coordinate-system feature of exactly the wanted name ends the visit, found. A
 * feature whose type or name cannot be read ends it too, with that failure: passing over it
 * could take a later feature of the same name for the base. */
ProError match_csys_feature(ProFeature *feature, ProError, ProAppData data)
{
    ProFeattype type = 0;
    ProName name = L"";
    ProError status;

    status = ProFeatureTypeGet(feature, &type);
    if (status != PRO_TK_NO_ERROR)
        return status;
    if (type != csys_search.feature_type)
        return PRO_TK_NO_ERROR;
    status = ProModelitemNameGet(feature, name);
    if (status == PRO_TK_E_NOT_FOUND)
        return PRO_TK_NO_ERROR;   /* a feature without a name */
    if (status != PRO_TK_NO_ERROR)
        return status;
    if (wcscmp(name, csys_search.name) != 0)
        return PRO_TK_NO_ERROR;
    ProFeatureGeomitemVisit(feature, csys_search.item_type, take_geomitem, nullptr, data);
    return PRO_TK_E_FOUND;
}

ProError take_geomitem(ProGeomitem *item, ProError, ProAppData data)
{
    *(ProGeomitem *)data = *item;
    return PRO_TK_E_FOUND;
}

/* Creates, in the model that owns base, a coordinate system offset from base by the values
 * rounded as chosen. */
ProError create_offset_csys(ProSelection base, PlacementValues *values, ProFeature *new_feature)
{
    ElementSpec rows[CSYS_OFFSET_ROWS];
    PlacementValues cells;
    ProElement tree = nullptr;
    ProAsmcomppath path = {};
    ProModelitem item = {};
    ProModelitem owner = {};
    ProSelection target = nullptr;
    ProErrorlist errors;
    ProError status;

    memcpy(rows, csys_offset_template, sizeof rows);
    round_values(values, &cells);
    rows[CSYS_BASE_CELL].value.v.r = base;
    rows[CSYS_RX_CELL].value.v.d = cells.rx;
    rows[CSYS_RY_CELL].value.v.d = cells.ry;
    rows[CSYS_RZ_CELL].value.v.d = cells.rz;
    rows[CSYS_X_CELL].value.v.d = cells.x;
    rows[CSYS_Y_CELL].value.v.d = cells.y;
    rows[CSYS_Z_CELL].value.v.d = cells.z;

    status = build_element_tree(rows, sizeof rows / sizeof rows[0], &tree);
    if (status != PRO_TK_NO_ERROR)
        return status;

    /* The target is the model that owns base, reached as the host reached base. These reads
     * are not looked at: one that fails leaves its record empty, and the allocation or the
     * creation then refuses the target. */
    (void)ProSelectionAsmcomppathGet(base, &path);
    (void)ProSelectionModelitemGet(base, &item);
    (void)ProMdlToModelitem(item.owner, &owner);
    status = ProSelectionAlloc(&path, &owner, &target);
    if (status == PRO_TK_NO_ERROR)
        status = ProFeatureCreate(target, tree, nullptr, 0, new_feature, &errors);

    ProElementFree(&tree);
    if (target != nullptr)
        ProSelectionFree(&target);
    return status;
}

/* The coordinate system of a coordinate-system feature just created: when it has none, says
 * so as when the new coordinate system cannot be found by name, and fails. */
ProError csys_of_feature(ProFeature *feature, ProGeomitem *csys)
{
    ProGeomitem item = {0, -1, nullptr};
    ProError status;

    status = ProFeatureGeomitemVisit(feature, PRO_CSYS, take_geomitem, nullptr, &item);
    if (status != PRO_TK_E_FOUND || item.type != PRO_CSYS) {
        show_new_csys_missing();
        return PRO_TK_E_NOT_FOUND;
    }
    *csys = item;
    return PRO_TK_NO_ERROR;
}
