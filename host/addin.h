/* The records the add-in's shell and placement share: the name settings, the placement values
 * and the rows of an element-tree template. The add-in's procedures are declared in its own
 * folders (shell/shell.h, placement/placement.h). */
#ifndef HOST_ADDIN_H
#define HOST_ADDIN_H

#include "toolkit.h"

#define NAME_FIELD_SIZE 32   /* at most 31 bytes of EUC-JP text and a terminating zero */

typedef struct {
    char layout_part_name[NAME_FIELD_SIZE];
    char layout_csys_name[NAME_FIELD_SIZE];
    char subasm_csys_name[NAME_FIELD_SIZE];
    char part_csys_name[NAME_FIELD_SIZE];
} NameSettings;

/* The component frame's origin in the top assembly (model units), then its angles (degrees). */
typedef struct {
    double x, y, z;
    double rx, ry, rz;
} PlacementValues;

/* One row of an element-tree template. value.type -1: the element gets no value. */
typedef struct {
    int level;
    ProElemId element_id;
    ProValueData value;
} ElementSpec;

#endif
