// Selections and the user's picks.
#ifndef STANDIN_SELECTION_H
#define STANDIN_SELECTION_H

#include <unordered_map>
#include <vector>

#include "toolkit.h"
#include "api.h"
#include "handles.h"

// Decides who may free a selection: ProSelectionFree takes Addin ones only, and Pick ones go at a
// later ProSelect.
enum class SelectionOwner { Addin, Pick, Tree };

struct SelectionRec {
    ProAsmcomppath path{};
    // While false, path holds no meaning.
    bool has_path = false;
    ProModelitem item{};
    SelectionOwner owner = SelectionOwner::Addin;
};

struct SelectionState {
    // Keyed by the serial inside the handle; a handle is valid while its entry exists.
    std::unordered_map<Serial, SelectionRec> live;
    std::vector<ProSelection> picked;   // the array the last ProSelect handed out
    Serial next_serial = 1;
};

STANDIN_API SelectionRec *selection_of(ProSelection handle);
STANDIN_API ProSelection new_selection(const ProAsmcomppath *path, const ProModelitem &item,
                                       SelectionOwner owner);
STANDIN_API void free_selection(ProSelection handle);

#endif
