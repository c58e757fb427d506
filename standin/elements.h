// Element trees, values and element paths handed to the add-in.
#ifndef STANDIN_ELEMENTS_H
#define STANDIN_ELEMENTS_H

struct ElementState {
};

#endif
