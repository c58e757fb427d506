// Selections and the user's picks.
#ifndef STANDIN_SELECTION_H
#define STANDIN_SELECTION_H

#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit.h"
#include "api.h"
#include "geometry.h"
#include "handles.h"

enum class SelectionOwner { Addin, Pick, Tree };

struct SelectionRec {
    ProAsmcomppath path{};
    bool has_path = false;
    ProModelitem item{};
    SelectionOwner owner = SelectionOwner::Addin;
};

struct SelectionState {
    std::unordered_map<Serial, SelectionRec> live;
    const ProSelFunctions *asking = nullptr;   // the filters of the pick being asked for
    std::vector<ProSelection> picked;          // the array the last ProSelect handed out
    Serial next_serial = 1;
};

STANDIN_API SelectionRec *selection_of(ProSelection handle);
STANDIN_API ProSelection new_selection(const ProAsmcomppath *path, const ProModelitem &item,
                                       SelectionOwner owner);
STANDIN_API void free_selection(ProSelection handle);

struct Model;
struct Feature;

// The component a pick path names in top ("SUB/BOLT", "#7", "BRACKET[2]"; ASCII case ignored).
struct ComponentAt {
    ProAsmcomppath path{};
    const Model *model = nullptr;       // the model the component places
    const Feature *feature = nullptr;   // the component feature
    const Model *owner = nullptr;       // the assembly that holds it
    bool suppressed = false;            // it, or one above it, is suppressed
    Transform position;                 // in top's frame
};
// false with why when it names none.
bool find_component(const Model &top, const std::string &text, ComponentAt &at, std::string &why);

// Whether the add-in's filters take the component at ids (feature ids down from the current
// model) placing model, asked as a host asks them while the pointer moves over the model.
bool filter_takes(const std::vector<int> &ids, const Model &model,
                  const ProSelFunctions *functions);
// For a person at the terminal (standard error): the components of top the add-in's filters
// take, each packaged or constrained, then how many it refuses or are suppressed, or with all
// those listed too; a bounded list.
void show_pick_list(const Model &top, const ProSelFunctions *functions, bool all = false);
// The path segments that complete the last segment of path (completion, standin.h): the
// components of the model the segments before it reach from the current model, only those the
// add-in's filters take when taken_only.
struct Completion;
void complete_path(const std::string &path, bool taken_only, Completion &c);
// The filters of the pick being asked for, null when no pick is.
const ProSelFunctions *pick_filters();

#endif
