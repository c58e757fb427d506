/* Creating the new coordinate system in the layout part: found by name, offset from the
 * layout part's base coordinate system by the (rounded) angles and offsets. */
#include <math.h>
#include <stdio.h>

#include "addin.h"

/* What the feature visit of the layout part looks for; set just before each visit. */
typedef struct {
    ProName name;
    ProFeattype feature_type;
    ProType item_type;
} CsysFeatureSearch;

static CsysFeatureSearch csys_search;

ProError match_csys_feature(ProFeature *feature, ProError, ProAppData data);
ProError take_geomitem(ProGeomitem *item, ProError, ProAppData data);

/* Fails with a message when the layout part is not in session or lacks its base coordinate
 * system (a coordinate-system feature of that name without its coordinate system counts as
 * missing); fails without one when the feature cannot be made. */
ProError create_layout_csys(PlacementValues *values, ProFeature *new_feature)
{
    ProName layout_name;
    ProMdl layout = nullptr;
    ProGeomitem base = {0, -1, nullptr};
    ProSelection base_selection = nullptr;
    char text[256];
    ProError status;

    ProStringToWstring(layout_name, name_settings.layout_part_name);
    status = ProMdlInit(layout_name, PRO_PART, &layout);
    if (status != PRO_TK_NO_ERROR) {
        snprintf(text, sizeof text, "TOPアセンブリに%s.prtが見つかりません（抑制されているかも）.\n",
                 name_settings.layout_part_name);
        show_text(text);
        return status;
    }

    ProStringToWstring(csys_search.name, name_settings.layout_csys_name);
    csys_search.feature_type = PRO_FEAT_CSYS;
    csys_search.item_type = PRO_CSYS;
    status = ProSolidFeatVisit(layout, match_csys_feature, nullptr, &base);
    if (status != PRO_TK_E_FOUND || base.type != PRO_CSYS) {
        snprintf(text, sizeof text, "%s.prtに座標系%sが必要です.\n",
                 name_settings.layout_part_name, name_settings.layout_csys_name);
        show_text(text);
        return PRO_TK_GENERAL_ERROR;
    }

    status = ProSelectionAlloc(nullptr, &base, &base_selection);
    if (status != PRO_TK_NO_ERROR)
        return status;
    status = create_offset_csys(base_selection, values, new_feature);
    ProSelectionFree(&base_selection);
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

static double rounded(double v)
{
    if (rounding_step < 0.5)
        return v;
    return floor(rounding_step * v + 0.5) / rounding_step;
}

/* Creates, in the model that owns base, a coordinate system offset from base. */
ProError create_offset_csys(ProSelection base, PlacementValues *values, ProFeature *new_feature)
{
    ProElement tree = nullptr;
    ProAsmcomppath path = {};
    ProModelitem item = {};
    ProModelitem owner = {};
    ProSelection target = nullptr;
    ProErrorlist errors;
    ProError status;

    csys_offset_template[4].value.v.r = base;
    csys_offset_template[8].value.v.d = rounded(values->rx);
    csys_offset_template[11].value.v.d = rounded(values->ry);
    csys_offset_template[14].value.v.d = rounded(values->rz);
    csys_offset_template[17].value.v.d = rounded(values->x);
    csys_offset_template[20].value.v.d = rounded(values->y);
    csys_offset_template[23].value.v.d = rounded(values->z);

    status = build_element_tree(csys_offset_template, 24, &tree);
    if (status != PRO_TK_NO_ERROR)
        return status;

    ProSelectionAsmcomppathGet(base, &path);
    ProSelectionModelitemGet(base, &item);
    ProMdlToModelitem(item.owner, &owner);
    status = ProSelectionAlloc(&path, &owner, &target);
    if (status == PRO_TK_NO_ERROR)
        status = ProFeatureCreate(target, tree, nullptr, 0, new_feature, &errors);

    ProElementFree(&tree);
    if (target != nullptr)
        ProSelectionFree(&target);
    return status;
}
