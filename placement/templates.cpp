/* The two element trees the placement builds, as template tables: one row per element in
 * depth-first order. They stay as they are: each build copies its table and fills the copy's
 * run-time cells (zero here). */
#include "placement.h"

#define NO_VALUE {-1, {.i = 0}}
#define INT_VALUE(n) {PRO_VALUE_TYPE_INT, {.i = (n)}}
#define DOUBLE_CELL {PRO_VALUE_TYPE_DOUBLE, {.d = 0.0}}
#define SELECTION_CELL {PRO_VALUE_TYPE_SELECTION, {.r = nullptr}}

/* A coordinate system offset from a base one: turns about x, y, z, then moves along x, y, z,
 * all about and along the base's axes. Cells (placement.h): the base, rx, ry, rz, x, y, z. */
const ElementSpec csys_offset_template[] = {
    {0, PRO_E_FEATURE_TREE, NO_VALUE},
    {1, PRO_E_FEATURE_TYPE, INT_VALUE(PRO_FEAT_CSYS)},
    {1, PRO_E_CSYS_METHOD, INT_VALUE(PRO_CSYS_METHOD_OFFSET)},
    {1, PRO_E_CSYS_REFS, NO_VALUE},
    {2, PRO_E_CSYS_REF, SELECTION_CELL},
    {1, PRO_E_CSYS_MOVES, NO_VALUE},
    {2, PRO_E_CSYS_MOVE, NO_VALUE},
    {3, PRO_E_CSYS_MOVE_KIND, INT_VALUE(PRO_CSYS_ROTATE_X)},
    {3, PRO_E_CSYS_MOVE_VALUE, DOUBLE_CELL},
    {2, PRO_E_CSYS_MOVE, NO_VALUE},
    {3, PRO_E_CSYS_MOVE_KIND, INT_VALUE(PRO_CSYS_ROTATE_Y)},
    {3, PRO_E_CSYS_MOVE_VALUE, DOUBLE_CELL},
    {2, PRO_E_CSYS_MOVE, NO_VALUE},
    {3, PRO_E_CSYS_MOVE_KIND, INT_VALUE(PRO_CSYS_ROTATE_Z)},
    {3, PRO_E_CSYS_MOVE_VALUE, DOUBLE_CELL},
    {2, PRO_E_CSYS_MOVE, NO_VALUE},
    {3, PRO_E_CSYS_MOVE_KIND, INT_VALUE(PRO_CSYS_MOVE_X)},
    {3, PRO_E_CSYS_MOVE_VALUE, DOUBLE_CELL},
    {2, PRO_E_CSYS_MOVE, NO_VALUE},
    {3, PRO_E_CSYS_MOVE_KIND, INT_VALUE(PRO_CSYS_MOVE_Y)},
    {3, PRO_E_CSYS_MOVE_VALUE, DOUBLE_CELL},
    {2, PRO_E_CSYS_MOVE, NO_VALUE},
    {3, PRO_E_CSYS_MOVE_KIND, INT_VALUE(PRO_CSYS_MOVE_Z)},
    {3, PRO_E_CSYS_MOVE_VALUE, DOUBLE_CELL},
};

/* A component placed by one constraint that makes two coordinate systems coincide. Cells
 * (placement.h): the component's model, its coordinate system, the assembly-side one. The
 * initial position stays empty. */
const ElementSpec component_csys_template[] = {
    {0, PRO_E_FEATURE_TREE, NO_VALUE},
    {1, PRO_E_FEATURE_TYPE, INT_VALUE(PRO_FEAT_COMPONENT)},
    {1, PRO_E_COMP_MODEL, {PRO_VALUE_TYPE_POINTER, {.p = nullptr}}},
    {1, PRO_E_COMP_CONSTRAINTS, NO_VALUE},
    {2, PRO_E_COMP_CONSTRAINT, NO_VALUE},
    {3, PRO_E_COMP_CONSTR_TYPE, INT_VALUE(PRO_CONSTRAINT_CSYS)},
    {3, PRO_E_COMP_CONSTR_COMP_REF, SELECTION_CELL},
    {3, PRO_E_COMP_CONSTR_ASM_REF, SELECTION_CELL},
    {1, PRO_E_COMP_INIT_POS, {PRO_VALUE_TYPE_TRANSFORM, {.t = nullptr}}},
};

/* Paths into a component's element tree: its initial position and its constraint list. */
ProElempathItem init_pos_path[1] = {{PRO_ELEM_PATH_ITEM_TYPE_ID, PRO_E_COMP_INIT_POS}};
ProElempathItem constraints_path[1] = {{PRO_ELEM_PATH_ITEM_TYPE_ID, PRO_E_COMP_CONSTRAINTS}};
