/* Batch placement: every packaged component directly under the top assembly fixed where it
 * sits, in one act after one confirmation, each as the placement button would fix it. The
 * layout part's base coordinate system and the layout component are looked up once, and each
 * new coordinate system is known from its creation, so a batch of K components in an assembly
 * of N features costs host calls in proportion to N + K (and the base's search to the layout
 * part's features), never K times the layout part. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "placement.h"
#include "shell.h"

#define ANSWER_SIZE 32   /* a longer answer than "y" must stay longer than "y" */

/* A packaged component the visit found, with where it sits. */
typedef struct {
    ProAsmcomp component;
    PlacementValues values;
} PackagedComponent;

/* What the visit of the top assembly gathers: the packaged components in visit order, how many
 * features it could not read, and how many packaged components its sub-assemblies hold (the
 * sub-assembly models counted on the way). */
typedef struct {
    ProName layout_name;
    PackagedComponent *items;
    int count;
    int capacity;
    int unreadable;
    int nested;
    NestedCounts assemblies;
} PackagedList;

static ProError add_packaged(PackagedList *list, ProAsmcomp *component, PlacementValues *values)
{
    PackagedComponent *items;
    int capacity;

    if (list->count == list->capacity) {
        capacity = list->capacity > 0 ? 2 * list->capacity : 64;
        items = (PackagedComponent *)realloc(list->items, capacity * sizeof *items);
        if (items == nullptr)
            return PRO_TK_OUT_OF_MEMORY;
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->count].component = *component;
    list->items[list->count].values = *values;
    list->count++;
    return PRO_TK_NO_ERROR;
}

/* The longest name a batch line gives a component: its model's name, then "(#ID)". */
#define LABEL_SIZE (NARROW_NAME_SIZE + 16)

/* How each line of the batch names a component: its model's name as the host gives it and its
 * feature id, "MODEL(#ID)", or "#ID" alone when the name cannot be read. */
static void component_label(ProFeature *feature, char label[LABEL_SIZE])
{
    ProMdl model = nullptr;
    ProName name = L"";
    char narrow_name[NARROW_NAME_SIZE];

    if (component_model_name(feature, &model, name) == PRO_TK_NO_ERROR &&
        narrow_copy(narrow_name, sizeof narrow_name, name, PRO_NAME_SIZE))
        snprintf(label, LABEL_SIZE, "%s(#%d)", narrow_name, feature->id);
    else
        snprintf(label, LABEL_SIZE, "#%d", feature->id);
}

/* The batch's lines that name a component: each takes the component's label, then a status or
 * a coordinate system's name. */
enum { UNREADABLE_LINE, CSYS_MISSING_LINE, CSYS_NOT_MADE_LINE, NOT_PLACED_LINE };
static const char *const component_lines[] = {
    /* UNREADABLE_LINE    */ "構成部品%sを読み取れません(状態%s).\n",
    /* CSYS_MISSING_LINE  */ "構成部品%sに%sが見つかりません.\n",
    /* CSYS_NOT_MADE_LINE */ "構成部品%sの新座標系を作成できません(状態%s).\n",
    /* NOT_PLACED_LINE    */ "パッケージ構成部品%sを座標%sへ配置失敗しました.\n",
};

static void show_component_line(ProFeature *feature, int line, const char *value)
{
    char label[LABEL_SIZE];
    char text[256];

    component_label(feature, label);
    snprintf(text, sizeof text, component_lines[line], label, value);
    show_text(text);
}

static void show_with_status(ProFeature *feature, int line, ProError failure)
{
    char value[16];

    snprintf(value, sizeof value, "%d", failure);
    show_component_line(feature, line, value);
}

static void show_with_name(ProFeature *feature, int line, const wchar_t *name)
{
    char narrow_name[NARROW_NAME_SIZE];

    (void)narrow_copy(narrow_name, sizeof narrow_name, name, PRO_NAME_SIZE);
    show_component_line(feature, line, narrow_name);
}

/* Reads each feature as the placement button reads a component, without showing its position,
 * and keeps the active, packaged components but the layout component. The visit hands over
 * every feature and this action tells them apart itself, so that what the batch passes over
 * never rests on the status a visit hands its action. A feature whose type, status, model,
 * element tree, position or constraint state cannot be read is told and counted. The packaged
 * components inside a component whose model is an assembly are counted too. */
static ProError collect_packaged(ProFeature *feature, ProError, ProAppData data)
{
    PackagedList *list = (PackagedList *)data;
    ProMdl model = nullptr;
    PlacementValues values;
    int active = 0;
    int layout = 0;
    int packaged = 0;
    ProError status;

    status = is_active_component(feature, &active);
    if (status == PRO_TK_NO_ERROR && !active)
        return PRO_TK_NO_ERROR;
    if (status == PRO_TK_NO_ERROR)
        status = is_layout_component(feature, list->layout_name, &model, &layout);
    if (status == PRO_TK_NO_ERROR && layout)
        return PRO_TK_NO_ERROR;
    if (status == PRO_TK_NO_ERROR)
        list->nested = add_capped(list->nested, packaged_inside(&list->assemblies, model));
    if (status == PRO_TK_NO_ERROR)
        status = read_component_placement(feature, &values, &packaged, SHOW_FAILURES);
    if (status != PRO_TK_NO_ERROR) {
        show_with_status(feature, UNREADABLE_LINE, status);
        list->unreadable++;
        return PRO_TK_NO_ERROR;
    }
    if (packaged)
        return add_packaged(list, feature, &values);
    return PRO_TK_NO_ERROR;
}

/* Asks on the message line whether to place count components: only "y" or "Y" goes on. */
static int confirmed(int count)
{
    char prompt[256];
    wchar_t answer[ANSWER_SIZE];

    snprintf(prompt, sizeof prompt,
             "パッケージ状態の構成部品%d個を配置します. よろしいですか (y/n):", count);
    show_text(prompt);
    if (!read_name(answer, nullptr, ANSWER_SIZE))
        return 0;   /* an empty, cancelled or over-long answer */
    return wcscmp(answer, L"y") == 0 || wcscmp(answer, L"Y") == 0;
}

/* Places one component as the placement button would: a new coordinate system at its
 * position offset from base, and the component constrained to it, with the same success
 * message. The component's own default coordinate system is found first, so that nothing is
 * made for a component that cannot be constrained. Each failure gets one line naming the
 * component, a coordinate system that cannot be made too. */
static ProError place_one(ProSelection base, LayoutSearch *layout, PackagedComponent *item)
{
    ProMdl model = nullptr;
    ProName component_name;
    ProGeomitem component_csys;
    ProFeature new_feature;
    ProName new_name = L"";
    ProGeomitem new_csys;
    ProError status;

    status = component_csys_name(&item->component, &model, component_name);
    if (status != PRO_TK_NO_ERROR) {
        show_with_status(&item->component, UNREADABLE_LINE, status);
        return status;
    }
    status = find_csys_by_name(model, component_name, &component_csys);
    if (status != PRO_TK_NO_ERROR) {
        show_with_name(&item->component, CSYS_MISSING_LINE, component_name);
        return status;
    }

    status = create_offset_csys(base, &item->values, &new_feature);
    if (status != PRO_TK_NO_ERROR) {
        show_with_status(&item->component, CSYS_NOT_MADE_LINE, status);
        return status;
    }
    /* A name that cannot be read stays empty: the message then names no coordinate system. */
    (void)ProModelitemNameGet(&new_feature, new_name);
    status = csys_of_feature(&new_feature, &new_csys);
    if (status == PRO_TK_NO_ERROR)
        status = constrain_component(&layout->path, &new_csys, model, &component_csys,
                                     &item->component);
    if (status != PRO_TK_NO_ERROR) {
        show_with_name(&item->component, NOT_PLACED_LINE, new_name);
        return status;
    }
    show_placement_outcome(status, new_name);
    show_rounding_shift(&item->values);
    return status;
}

/* The packaged components inside sub-assemblies, which the batch leaves, when there are any. */
static void show_nested(const PackagedList *list)
{
    char text[256];

    if (list->nested == 0)
        return;
    snprintf(text, sizeof text, "サブアセンブリ内のパッケージ構成部品%d個は配置の対象外です.\n",
             list->nested);
    show_text(text);
}

/* Nothing to ask about: no packaged component, or none besides those that could not be read. */
static void show_none_packaged(const PackagedList *list)
{
    char text[256];

    if (list->unreadable == 0)
        snprintf(text, sizeof text, "パッケージ状態の構成部品はありません.\n");
    else
        snprintf(text, sizeof text,
                 "読み取れなかった構成部品%d個のほかにパッケージ状態の構成部品はありません.\n",
                 list->unreadable);
    show_text(text);
    show_nested(list);
}

/* Places every component of the list, once the base coordinate system and the layout
 * component are found (each missing one told once, and then nothing is placed), and tells
 * how many were placed and how many failed, the features that could not be read among them,
 * and how many the sub-assemblies hold. */
static ProError place_list(ProAssembly top, PackagedList *list)
{
    ProGeomitem base = {0, -1, nullptr};
    ProSelection base_selection = nullptr;
    LayoutSearch layout;
    int placed = 0;
    int i;
    char text[256];
    ProError status;

    status = find_base_csys(&base);
    if (status == PRO_TK_NO_ERROR)
        status = find_layout_component(top, &layout);
    if (status == PRO_TK_NO_ERROR)
        status = ProSelectionAlloc(nullptr, &base, &base_selection);
    if (status != PRO_TK_NO_ERROR)
        return status;

    for (i = 0; i < list->count; i++)
        if (place_one(base_selection, &layout, &list->items[i]) == PRO_TK_NO_ERROR)
            placed++;
    ProSelectionFree(&base_selection);
    snprintf(text, sizeof text, "%d個の構成部品を配置しました(失敗%d個).\n", placed,
             list->count - placed + list->unreadable);
    show_text(text);
    show_nested(list);
    /* A model tree that cannot be redrawn changes nothing of the models. */
    (void)ProTreetoolRefresh(top);
    return PRO_TK_NO_ERROR;
}

int place_all_packaged(ProAppData top_model, int)
{
    ProAssembly top = *(ProMdl *)top_model;
    PackagedList list = {};
    ProError status;

    ProStringToWstring(list.layout_name, name_settings.layout_part_name);
    status = ProSolidFeatVisit(top, collect_packaged, nullptr, &list);
    if (status == PRO_TK_NO_ERROR && list.count == 0) {
        show_none_packaged(&list);
    } else if (status == PRO_TK_NO_ERROR && !confirmed(list.count)) {
        show_text("配置を取り消しました.\n");
        status = PRO_TK_USER_ABORT;
    } else if (status == PRO_TK_NO_ERROR) {
        status = place_list(top, &list);
    }
    free(list.items);
    free(list.assemblies.models);
    return status;
}
