/* Picking a component directly under the top assembly and reading where it sits: its
 * initial-position transform as three angles and three offsets, and whether it is packaged
 * (placed without any constraint). */
#include <math.h>
#include <stdio.h>

#include "placement.h"
#include "shell.h"

ProError select_packaged_component(ProAsmcomp *component)
{
    ProSelFunctions functions = {nullptr, first_level_only, nullptr, nullptr};
    ProSelection *selections = nullptr;
    int count = 0;
    ProAsmcomppath path = {};
    int path_read = 0;
    ProError status;

    status = ProSelect("prt_or_asm", 1, nullptr, &functions, nullptr, nullptr, &selections,
                       &count);
    if (status == PRO_TK_NO_ERROR)
        path_read = ProSelectionAsmcomppathGet(selections[0], &path) == PRO_TK_NO_ERROR;
    /* The filter took only first-level components, but a host that hands over another pick
     * would have the sub-assembly above it placed: checked again here. A path that could not
     * be read says nothing of the depth; the placement goes on with its empty record, and the
     * element-tree read then fails without a message. */
    if (status == PRO_TK_NO_ERROR && path_read && path.count != 1) {
        show_text("選択した構成部品はトップアセンブリの直下にありません.\n");
        status = PRO_TK_GENERAL_ERROR;
    }
    if (status == PRO_TK_NO_ERROR) {
        component->type = PRO_FEATURE;
        component->id = path.ids[0];
        component->owner = path.owner;
    }
    return status;
}

/* Only components placed directly in the top assembly may be picked. */
ProError first_level_only(ProSelection selection, ProAppData)
{
    ProAsmcomppath path = {};   /* a path that cannot be read has count 0: refused */

    (void)ProSelectionAsmcomppathGet(selection, &path);
    return path.count == 1 ? PRO_TK_NO_ERROR : PRO_TK_CONTINUE;
}

double clamp_unit(double v)
{
    if (v > 1.0)
        return 1.0;
    if (v < -1.0)
        return -1.0;
    return v;
}

/* Angles and offsets that rebuild t by turns about the fixed x, y and z axes, then moves.
 * c, the cosine of the y turn, is the length of the x axis seen along z: for a unit axis that
 * is sqrt(1 - t[0][2]^2), but taken from the other two components it keeps its precision when
 * the axis is nearly along z. When it lies within c < 0.0001 of z, the y turn is taken as
 * exactly 90 or 270 degrees, the x turn as 0, and the answer is 0: the angles are then not
 * worth showing. */
int decompose_transform(double (*t)[4], PlacementValues *values)
{
    double c = sqrt(t[0][0] * t[0][0] + t[0][1] * t[0][1]);
    int regular = c >= 0.0001;

    if (regular) {
        values->ry = DEG(acos(clamp_unit(c)));
        if (-asin(t[0][2]) < 0)
            values->ry = -values->ry;
        values->rz = DEG(acos(clamp_unit(t[0][0] / c)));
        if (asin(clamp_unit(t[0][1] / c)) < 0)
            values->rz = -values->rz;
        values->rx = DEG(acos(clamp_unit(t[2][2] / c)));
        if (asin(clamp_unit(t[1][2] / c)) < 0)
            values->rx = -values->rx;
    } else {
        values->ry = t[0][2] > 0 ? 270.0 : 90.0;
        values->rz = DEG(acos(clamp_unit(t[1][1])));
        if (-asin(clamp_unit(t[1][0])) < 0)
            values->rz = -values->rz;
        values->rx = 0.0;
    }
    values->x = t[3][0];
    values->y = t[3][1];
    values->z = t[3][2];
    return regular;
}

static void show_values(const char *format, double a, double b, double c)
{
    char text[512];

    snprintf(text, sizeof text, format, a, b, c);
    show_text(text);
}

/* Reads a component feature's element tree: fails, with nothing written, when its initial
 * position cannot be read as a transform; fails too when its constraint list can be neither
 * found nor told missing. With SHOW_POSITION the position and the packaged notice are shown;
 * failures are shown either way. */
ProError read_component_placement(ProAsmcomp *component, PlacementValues *values, int *packaged,
                                  int shown)
{
    ProElement tree = nullptr;
    ProError status;

    status = ProFeatureElemtreeCreate(component, &tree);
    if (status == PRO_TK_NO_ERROR) {
        status = read_placement_tree(tree, values, packaged, shown);
        ProElementFree(&tree);
    }
    return status;
}

/* The initial position as angles and offsets; regular is 0 when the angles are not worth
 * showing. */
static ProError read_position(ProElement tree, PlacementValues *values, int *regular)
{
    ProElement element = nullptr;
    ProValue value = nullptr;
    ProValueData data = {};
    ProError status;

    status = get_element(tree, init_pos_path, &element);
    if (status == PRO_TK_NO_ERROR) {
        (void)ProElementValueGet(element, &value);   /* a value not had is told by the next call */
        status = ProValueDataGet(value, &data);
    }
    if (status == PRO_TK_NO_ERROR && data.type != PRO_VALUE_TYPE_TRANSFORM)
        status = PRO_TK_INVALID_TYPE;
    if (status == PRO_TK_NO_ERROR && data.v.t == nullptr) {
        show_text("座標の取得に失敗しました.");
        status = PRO_TK_GENERAL_ERROR;
    }
    if (status == PRO_TK_NO_ERROR)
        *regular = decompose_transform(data.v.t, values);
    return status;
}

/* Only a constraint list the tree does not hold marks the component as packaged; a lookup
 * that failed otherwise says nothing about it and fails the reading, with its status shown. */
static ProError read_packaged(ProElement tree, int *packaged)
{
    ProElement element = nullptr;
    char text[256];
    ProError status;

    status = get_element(tree, constraints_path, &element);
    if (status == PRO_TK_NO_ERROR || status == PRO_TK_E_NOT_FOUND) {
        *packaged = status == PRO_TK_E_NOT_FOUND;
        return PRO_TK_NO_ERROR;
    }
    snprintf(text, sizeof text, "構成部品の拘束状態を読み取れません(状態%d).\n", status);
    show_text(text);
    return status;
}

/* Whether a feature is an active component: fails when its type, or a component's status,
 * cannot be read. */
ProError is_active_component(ProFeature *feature, int *active)
{
    ProFeattype type = 0;
    ProFeatStatus feature_status = PRO_FEAT_ACTIVE;
    ProError status;

    *active = 0;
    status = ProFeatureTypeGet(feature, &type);
    if (status == PRO_TK_NO_ERROR && type == PRO_FEAT_COMPONENT) {
        status = ProFeatureStatusGet(feature, &feature_status);
        *active = status == PRO_TK_NO_ERROR && feature_status == PRO_FEAT_ACTIVE;
    }
    return status;
}

/* Whether a component is packaged, its position left unread: fails, with nothing shown, when
 * its element tree cannot be made or its constraint list can be neither found nor told
 * missing. */
ProError read_packaged_state(ProAsmcomp *component, int *packaged)
{
    ProElement tree = nullptr;
    ProElement element = nullptr;
    ProError status;

    status = ProFeatureElemtreeCreate(component, &tree);
    if (status != PRO_TK_NO_ERROR)
        return status;
    status = get_element(tree, constraints_path, &element);
    ProElementFree(&tree);
    if (status == PRO_TK_NO_ERROR || status == PRO_TK_E_NOT_FOUND) {
        *packaged = status == PRO_TK_E_NOT_FOUND;
        return PRO_TK_NO_ERROR;
    }
    return status;
}

ProError read_placement_tree(ProElement tree, PlacementValues *values, int *packaged, int shown)
{
    int regular = 0;
    ProError status;

    status = read_position(tree, values, &regular);
    if (status == PRO_TK_NO_ERROR && shown == SHOW_POSITION) {
        if (regular)
            show_values("(Rx,Ry,Rz)=(%8.5f %8.5f %8.5f)\n", values->rx, values->ry, values->rz);
        show_values("( X, Y, Z)=(%8.5f %8.5f %8.5f)\n", values->x, values->y, values->z);
    }
    if (status == PRO_TK_NO_ERROR)
        status = read_packaged(tree, packaged);
    if (status == PRO_TK_NO_ERROR && *packaged && shown == SHOW_POSITION)
        show_text("選択した構成部品は無拘束のパッケージ状態です.\n");
    return status;
}
