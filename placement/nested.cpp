/* The packaged components inside sub-assemblies, which the batch placement leaves where they
 * are: counted at every depth, once for each occurrence, with each assembly model visited once
 * however often it is placed, so that the count costs calls in proportion to the features of
 * the distinct models. What cannot be read is not counted and is told by nothing, nor is what
 * lies more than MAX_NESTED_DEPTH levels down: the count recurses, and a host's stack must not
 * run out on a chain of sub-assemblies however long. */
#include <limits.h>
#include <stdlib.h>

#include "placement.h"

#define MAX_NESTED_DEPTH 100

/* What the visit of one assembly model adds up, and how deep below the top assembly its
 * components are. */
typedef struct {
    NestedCounts *counts;
    int packaged;
    int depth;
} NestedVisit;

static int packaged_at_depth(NestedCounts *counts, ProMdl model, int depth);

/* A sum that stops at the largest int: an assembly placed twice in each of forty levels would
 * hold more occurrences than an int counts. */
int add_capped(int a, int b)
{
    return a > INT_MAX - b ? INT_MAX : a + b;
}

/* Adds model to counts, with nothing counted yet: its place, or -1 when there is no room. */
static int add_model(NestedCounts *counts, ProMdl model)
{
    NestedCount *models;
    int capacity;

    if (counts->count == counts->capacity) {
        capacity = counts->capacity > 0 ? 2 * counts->capacity : 16;
        models = (NestedCount *)realloc(counts->models, capacity * sizeof *models);
        if (models == nullptr)
            return -1;
        counts->models = models;
        counts->capacity = capacity;
    }
    counts->models[counts->count].model = model;
    counts->models[counts->count].packaged = 0;
    return counts->count++;
}

/* Each active component of the visited model: one when it is packaged, and what its own model
 * holds. A component that cannot be read adds what could be read of it; the visit goes on. */
static ProError count_packaged(ProFeature *feature, ProError, ProAppData data)
{
    NestedVisit *visit = (NestedVisit *)data;
    ProMdl model = nullptr;
    int active = 0;
    int packaged = 0;
    ProError status;

    status = is_active_component(feature, &active);
    if (status != PRO_TK_NO_ERROR || !active)
        return PRO_TK_NO_ERROR;
    if (read_packaged_state(feature, &packaged) == PRO_TK_NO_ERROR)
        visit->packaged = add_capped(visit->packaged, packaged);
    if (ProAsmcompMdlGet(feature, &model) == PRO_TK_NO_ERROR)
        visit->packaged = add_capped(visit->packaged,
                                     packaged_at_depth(visit->counts, model, visit->depth + 1));
    return PRO_TK_NO_ERROR;
}

/* The packaged components inside model, a component's model depth levels below the top
 * assembly: none for a part or a model whose type cannot be read. An assembly model is visited
 * the first time only (the models counted are few, one per distinct sub-assembly, and looked
 * through in turn); one met again inside itself adds nothing. */
static int packaged_at_depth(NestedCounts *counts, ProMdl model, int depth)
{
    ProMdlType type = 0;
    NestedVisit visit = {counts, 0, depth};
    int at;
    ProError status;

    for (at = 0; at < counts->count; at++)
        if (counts->models[at].model == model)
            return counts->models[at].packaged;
    if (depth > MAX_NESTED_DEPTH)
        return 0;
    status = ProMdlTypeGet(model, &type);
    if (status != PRO_TK_NO_ERROR || type != PRO_ASSEMBLY)
        return 0;
    at = add_model(counts, model);
    if (at < 0)
        return 0;
    /* A visit that stops part way keeps what it counted. */
    (void)ProSolidFeatVisit(model, count_packaged, nullptr, &visit);
    counts->models[at].packaged = visit.packaged;
    return visit.packaged;
}

/* The packaged components inside a first-level component's model, at every depth to
 * MAX_NESTED_DEPTH. */
int packaged_inside(NestedCounts *counts, ProMdl model)
{
    return packaged_at_depth(counts, model, 1);
}
