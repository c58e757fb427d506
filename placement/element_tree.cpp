/* Turns a template table into a host element tree, and finds one element of a tree. */
#include "addin.h"

#define MAX_LEVELS 10

/* Each row hangs under the nearest earlier row one level up. Any failing call ends the build
 * with its status; what was made so far is freed and tree is left as it was. */
ProError build_element_tree(ElementSpec *rows, int row_count, ProElement *tree)
{
    ProElement levels[MAX_LEVELS] = {};
    ProElement element = nullptr;
    ProValue value = nullptr;
    ProError status = PRO_TK_NO_ERROR;

    for (int i = 0; i < row_count && status == PRO_TK_NO_ERROR; i++) {
        int level = rows[i].level;
        element = nullptr;
        value = nullptr;
        status = ProElementAlloc(rows[i].element_id, &element);
        if (status == PRO_TK_NO_ERROR && rows[i].value.type != -1) {
            status = ProValueAlloc(&value);
            if (status == PRO_TK_NO_ERROR)
                status = ProValueDataSet(value, &rows[i].value);
            if (status == PRO_TK_NO_ERROR)
                status = ProElementValueSet(element, value);
            if (status == PRO_TK_NO_ERROR)
                value = nullptr;   /* the element owns it now */
        }
        if (status == PRO_TK_NO_ERROR && level != 0)
            status = ProElemtreeElementAdd(levels[level - 1], nullptr, element);
        if (status == PRO_TK_NO_ERROR)
            levels[level] = element;
    }

    if (status != PRO_TK_NO_ERROR) {
        if (value != nullptr)
            ProValueFree(value);
        if (element != nullptr && element != levels[0])
            ProElementFree(&element);
        if (levels[0] != nullptr)
            ProElementFree(&levels[0]);
        return status;
    }
    *tree = levels[0];
    return PRO_TK_NO_ERROR;
}

/* A path the host did not take is not looked up: an empty path would lead to the root. */
ProError get_element(ProElement tree, ProElempathItem *item, ProElement *element)
{
    ProElempath path = nullptr;
    ProError status;

    status = ProElempathAlloc(&path);
    if (status == PRO_TK_NO_ERROR)
        status = ProElempathDataSet(path, item, 1);
    if (status == PRO_TK_NO_ERROR)
        status = ProElemtreeElementGet(tree, path, element);
    if (path != nullptr)
        ProElempathFree(&path);
    return status;
}
