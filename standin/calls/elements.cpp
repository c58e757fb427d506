// Element trees, values and element paths: what feature creation and redefinition read, and
// what the add-in builds and reads back. Every handle is checked on every call.
#include "session.h"

#include <algorithm>

namespace {

// Keeps the session's element trees, values and element paths as records in three maps, keyed by
// serials from one shared counter, with the toolkit calls that build, read and free them. A handle
// is turned back into its serial and looked up on use, so one whose record is erased finds
// nothing. Links are serials held on both sides, parent and children, element and value, with 0
// for none. A value belongs to at most one element and is erased with it.
ElementState &state()
{
    return session().elements;
}

ElempathRec *path_of(ProElempath handle)
{
    auto it = state().paths.find(handle_serial(handle, HandleKind::Elempath));
    return it == state().paths.end() ? nullptr : &it->second;
}

Serial serial_of(ProElement handle)
{
    return handle_serial(handle, HandleKind::Element);
}

// Serial 0 or an erased one does nothing, so callers pass an element's value without asking
// whether it has one. A selection goes with the record only if the host made it for this value.
void free_value(Serial serial)
{
    auto it = state().values.find(serial);
    if (it == state().values.end())
        return;
    if (it->second.owns_selection)
        free_selection(it->second.data.v.r);
    state().values.erase(it);
}

// Copies data into a value record (a transform into the record's own matrix).
void store(ValueRec &rec, const ProValueData &data)
{
    // The old owned selection goes unless the new data holds that same one: writing back what
    // ProValueDataGet gave would otherwise leave the record with a freed selection.
    if (rec.owns_selection && !(data.type == PRO_VALUE_TYPE_SELECTION && data.v.r == rec.data.v.r))
        free_selection(rec.data.v.r);
    rec.owns_selection = false;
    rec.data = data;
    // The matrix is copied because the caller's array may be a local, as in add_transform. The
    // pointer in rec.data still aims at that array, so readers must go by has_matrix and
    // rec.matrix.
    rec.has_matrix = data.type == PRO_VALUE_TYPE_TRANSFORM && data.v.t != nullptr;
    if (rec.has_matrix)
        std::copy(&data.v.t[0][0], &data.v.t[0][0] + 16, &rec.matrix[0][0]);
    rec.set = true;
}

bool known_type(ProValueDataType type)
{
    return type == PRO_VALUE_TYPE_INT || type == PRO_VALUE_TYPE_DOUBLE ||
           type == PRO_VALUE_TYPE_POINTER || type == PRO_VALUE_TYPE_SELECTION ||
           type == PRO_VALUE_TYPE_TRANSFORM;
}

}   // namespace

// The pointer stays good while other elements come and go, since an unordered_map does not move
// its nodes, but dies when this element is freed.
ElementRec *element_of(ProElement handle)
{
    auto it = state().elements.find(serial_of(handle));
    return it == state().elements.end() ? nullptr : &it->second;
}

ValueRec *value_of(ProValue handle)
{
    auto it = state().values.find(handle_serial(handle, HandleKind::Value));
    return it == state().values.end() ? nullptr : &it->second;
}

ProElement element_handle(Serial serial)
{
    return make_handle<ProElement>(HandleKind::Element, serial);
}

// A null or stale parent gives a root, with parent 0. A child goes to the end of its parent's
// list.
ProElement new_element(ProElemId id, ProElement parent)
{
    Serial serial = state().next_serial++;
    ElementRec rec;
    rec.id = id;
    if (ElementRec *p = element_of(parent)) {
        rec.parent = serial_of(parent);
        p->children.push_back(serial);
    }
    state().elements[serial] = rec;
    return element_handle(serial);
}

void set_value(ProElement element, const ProValueData &data, bool owns_selection)
{
    ElementRec *e = element_of(element);
    if (!e)
        return;
    free_value(e->value);
    Serial serial = state().next_serial++;
    ValueRec rec;
    store(rec, data);
    rec.element = serial_of(element);
    // Set after store, which clears the flag; data of another type has no selection to own.
    rec.owns_selection = owns_selection && data.type == PRO_VALUE_TYPE_SELECTION;
    state().values[serial] = rec;
    e->value = serial;
}

// Frees an element with everything below it, after taking it out of its parent.
void free_element(Serial serial)
{
    auto it = state().elements.find(serial);
    if (it == state().elements.end())
        return;
    if (ElementRec *parent = element_of(element_handle(it->second.parent))) {
        auto &siblings = parent->children;
        // The erase needs a hit: the serial is in the list because new_element and
        // ProElemtreeElementAdd set both sides of the link. A serial left behind would make
        // child_element throw.
        siblings.erase(std::find(siblings.begin(), siblings.end(), serial));
    }
    // A stack of serials replaces recursion. With 1 above 2 and 3, and 3 above 4, the order is 1,
    // 3, 4, 2; children are pushed before the record that lists them is erased.
    std::vector<Serial> pending{serial};
    while (!pending.empty()) {
        Serial s = pending.back();
        pending.pop_back();
        auto e = state().elements.find(s);
        pending.insert(pending.end(), e->second.children.begin(), e->second.children.end());
        free_value(e->second.value);
        state().elements.erase(e);
    }
}

ProElement child_element(ProElement parent, ProElemId id)
{
    const ElementRec *p = element_of(parent);
    if (p)
        for (Serial child : p->children)
            if (state().elements.at(child).id == id)
                return element_handle(child);
    return nullptr;
}

std::vector<ProElement> child_elements(ProElement parent)
{
    std::vector<ProElement> out;
    if (const ElementRec *p = element_of(parent))
        for (Serial child : p->children)
            out.push_back(element_handle(child));
    return out;
}

extern "C" {

PRO_API ProError ProElementAlloc(ProElemId id, ProElement *element)
{
    TOOLKIT_CALL("ProElementAlloc");
    if (!element)
        return PRO_TK_BAD_INPUTS;
    *element = new_element(id);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElementFree(ProElement *element)
{
    TOOLKIT_CALL("ProElementFree");
    if (!element || !element_of(*element))
        return PRO_TK_BAD_INPUTS;
    free_element(serial_of(*element));
    *element = nullptr;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElemtreeElementAdd(ProElement parent, ProElempath path, ProElement child)
{
    TOOLKIT_CALL("ProElemtreeElementAdd");
    ElementRec *p = element_of(parent), *c = element_of(child);
    if (!p || !c || path)
        return PRO_TK_BAD_INPUTS;
    // A child that already has a parent is refused, so no element sits in two lists.
    if (c->parent != 0)
        return PRO_TK_BAD_CONTEXT;
    // With 1 above 2, adding 1 under 2 looks at 2, then at 1, and refuses. A loop in the tree
    // would keep this walk from ending and make free_element meet an erased record.
    for (Serial up = serial_of(parent); up != 0; up = state().elements.at(up).parent)
        if (up == serial_of(child))
            return PRO_TK_BAD_CONTEXT;   // child is parent or above it
    c->parent = serial_of(parent);
    p->children.push_back(serial_of(child));
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElemtreeElementGet(ProElement tree, ProElempath path, ProElement *element)
{
    TOOLKIT_CALL("ProElemtreeElementGet");
    const ElempathRec *p = path_of(path);
    if (!element_of(tree) || !p || !element)
        return PRO_TK_BAD_INPUTS;
    // An empty path leads to the tree itself. Where siblings share an id the first one is taken,
    // and *element is written on success alone.
    ProElement at = tree;
    for (const ProElempathItem &item : p->items) {
        at = child_element(at, item.path_item);
        if (!at)   // missing-element: a missing element is a general failure
            return session().variants.missing_element ? PRO_TK_GENERAL_ERROR : PRO_TK_E_NOT_FOUND;
    }
    *element = at;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElementValueSet(ProElement element, ProValue value)
{
    TOOLKIT_CALL("ProElementValueSet");
    ElementRec *e = element_of(element);
    ValueRec *v = value_of(value);
    if (!e || !v)
        return PRO_TK_BAD_INPUTS;
    // A value that sits in an element is refused, even for that same element, so free_value below
    // cannot erase the value being set.
    if (v->element != 0)
        return PRO_TK_BAD_CONTEXT;
    free_value(e->value);
    v->element = serial_of(element);
    e->value = handle_serial(value, HandleKind::Value);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElementValueGet(ProElement element, ProValue *value)
{
    TOOLKIT_CALL("ProElementValueGet");
    const ElementRec *e = element_of(element);
    if (!e || !value)
        return PRO_TK_BAD_INPUTS;
    // The handle given out is the element's own value and no copy: ProValueDataSet on it changes
    // the element, and ProValueFree refuses it.
    if (e->value == 0)
        return PRO_TK_E_NOT_FOUND;
    *value = make_handle<ProValue>(HandleKind::Value, e->value);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProValueAlloc(ProValue *value)
{
    TOOLKIT_CALL("ProValueAlloc");
    if (!value)
        return PRO_TK_BAD_INPUTS;
    Serial serial = state().next_serial++;
    state().values[serial] = ValueRec{};
    *value = make_handle<ProValue>(HandleKind::Value, serial);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProValueFree(ProValue value)
{
    TOOLKIT_CALL("ProValueFree");
    const ValueRec *v = value_of(value);
    if (!v)
        return PRO_TK_BAD_INPUTS;
    if (v->element != 0)
        return PRO_TK_BAD_CONTEXT;   // it is its element's, freed with it
    free_value(handle_serial(value, HandleKind::Value));
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProValueDataSet(ProValue value, ProValueData *data)
{
    TOOLKIT_CALL("ProValueDataSet");
    ValueRec *v = value_of(value);
    if (!v || !data || !known_type(data->type))
        return PRO_TK_BAD_INPUTS;
    store(*v, *data);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProValueDataGet(ProValue value, ProValueData *data)
{
    TOOLKIT_CALL("ProValueDataGet");
    ValueRec *v = value_of(value);
    if (!v || !data)
        return PRO_TK_BAD_INPUTS;
    if (!v->set)
        return PRO_TK_E_NOT_FOUND;
    *data = v->data;
    // Hands out the record's own matrix, which lasts until the value is freed and changes with the
    // next transform set.
    if (data->type == PRO_VALUE_TYPE_TRANSFORM)
        data->v.t = v->has_matrix ? v->matrix : nullptr;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElempathAlloc(ProElempath *path)
{
    TOOLKIT_CALL("ProElempathAlloc");
    if (!path)
        return PRO_TK_BAD_INPUTS;
    Serial serial = state().next_serial++;
    state().paths[serial] = ElempathRec{};
    *path = make_handle<ProElempath>(HandleKind::Elempath, serial);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElempathDataSet(ProElempath path, ProElempathItem *items, int count)
{
    TOOLKIT_CALL("ProElempathDataSet");
    ElempathRec *p = path_of(path);
    if (!p || !items || count < 1 || count > 10)
        return PRO_TK_BAD_INPUTS;
    // The types are checked before the assign, so a refused list leaves the path's old items in
    // place.
    for (int i = 0; i < count; ++i)
        if (items[i].type != PRO_ELEM_PATH_ITEM_TYPE_ID)
            return PRO_TK_BAD_INPUTS;
    p->items.assign(items, items + count);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProElempathFree(ProElempath *path)
{
    TOOLKIT_CALL("ProElempathFree");
    if (!path || !path_of(*path))
        return PRO_TK_BAD_INPUTS;
    state().paths.erase(handle_serial(*path, HandleKind::Elempath));
    *path = nullptr;
    return PRO_TK_NO_ERROR;
}

}   // extern "C"
