// Selections and the user's picks.
#ifndef STANDIN_SELECTION_H
#define STANDIN_SELECTION_H

struct SelectionState {
};

#endif
