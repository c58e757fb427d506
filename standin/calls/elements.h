// Element trees, values and element paths handed to the add-in.
#ifndef STANDIN_ELEMENTS_H
#define STANDIN_ELEMENTS_H

#include <unordered_map>
#include <vector>

#include "toolkit.h"
#include "api.h"
#include "geometry.h"
#include "handles.h"

struct ValueRec {
    bool set = false;
    ProValueData data{};       // a transform's pointer is re-aimed at `matrix` on read
    bool has_matrix = false;   // a transform value that is not null
    double matrix[4][4] = {};
    Serial element = 0;            // the element that owns it, 0 when free
    bool owns_selection = false;   // a selection the host made for this value, freed with it
};

struct ElementRec {
    ProElemId id = 0;
    Serial parent = 0;
    std::vector<Serial> children;
    Serial value = 0;
};

struct ElempathRec {
    std::vector<ProElempathItem> items;
};

struct ElementState {
    std::unordered_map<Serial, ElementRec> elements;
    std::unordered_map<Serial, ValueRec> values;
    std::unordered_map<Serial, ElempathRec> paths;
    Serial next_serial = 1;
};

// ---- the host's own access to trees (no call counting) ---------------------------------------
STANDIN_API ElementRec *element_of(ProElement handle);
STANDIN_API ValueRec *value_of(ProValue handle);
STANDIN_API ProElement element_handle(Serial serial);
// New elements and values made by the host itself (for trees it hands out).
STANDIN_API ProElement new_element(ProElemId id, ProElement parent = nullptr);
STANDIN_API void set_value(ProElement element, const ProValueData &data,
                           bool owns_selection = false);
STANDIN_API void free_element(Serial serial);
// The first child of parent with this id, or null.
STANDIN_API ProElement child_element(ProElement parent, ProElemId id);
STANDIN_API std::vector<ProElement> child_elements(ProElement parent);

#endif
