/* The two element trees the placement builds, as constant template tables: one row per element
 * in depth-first order. Each build copies its table and fills the copy's run-time cells (zero
 * here); the checks below tie the cells placement.h names to their elements. */
#include "placement.h"

#define NO_VALUE {-1, {.i = 0}}
#define INT_VALUE(n) {PRO_VALUE_TYPE_INT, {.i = (n)}}
#define DOUBLE_CELL {PRO_VALUE_TYPE_DOUBLE, {.d = 0.0}}
#define SELECTION_CELL {PRO_VALUE_TYPE_SELECTION, {.r = nullptr}}

/* A coordinate system offset from a base one: turns about x, y, z, then moves along x, y, z,
 * all about and along the base's axes. Cells (placement.h): the base, rx, ry, rz, x, y, z. */
extern constexpr ElementSpec csys_offset_template[] = {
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
extern constexpr ElementSpec component_csys_template[] = {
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

/* The cells placement.h names are the elements the builds fill, and every row is there. */
constexpr bool is_cell(const ElementSpec *rows, int cell, ProElemId id, ProValueDataType type)
{
    return rows[cell].element_id == id && rows[cell].value.type == type;
}
/* A move's value whose kind, the row before it, is kind. */
constexpr bool is_move_cell(int cell, ProCsysMoveKind kind)
{
    return is_cell(csys_offset_template, cell, PRO_E_CSYS_MOVE_VALUE, PRO_VALUE_TYPE_DOUBLE) &&
           csys_offset_template[cell - 1].element_id == PRO_E_CSYS_MOVE_KIND &&
           csys_offset_template[cell - 1].value.v.i == kind;
}
static_assert(sizeof csys_offset_template / sizeof csys_offset_template[0] == CSYS_OFFSET_ROWS,
              "the csys template's rows");
static_assert(is_cell(csys_offset_template, CSYS_BASE_CELL, PRO_E_CSYS_REF,
                      PRO_VALUE_TYPE_SELECTION), "the base csys cell");
static_assert(is_move_cell(CSYS_RX_CELL, PRO_CSYS_ROTATE_X), "the rx cell");
static_assert(is_move_cell(CSYS_RY_CELL, PRO_CSYS_ROTATE_Y), "the ry cell");
static_assert(is_move_cell(CSYS_RZ_CELL, PRO_CSYS_ROTATE_Z), "the rz cell");
static_assert(is_move_cell(CSYS_X_CELL, PRO_CSYS_MOVE_X), "the x cell");
static_assert(is_move_cell(CSYS_Y_CELL, PRO_CSYS_MOVE_Y), "the y cell");
static_assert(is_move_cell(CSYS_Z_CELL, PRO_CSYS_MOVE_Z), "the z cell");
static_assert(sizeof component_csys_template / sizeof component_csys_template[0] ==
              COMPONENT_CSYS_ROWS, "the component template's rows");
static_assert(is_cell(component_csys_template, COMPONENT_MODEL_CELL, PRO_E_COMP_MODEL,
                      PRO_VALUE_TYPE_POINTER), "the component's model cell");
static_assert(is_cell(component_csys_template, COMPONENT_REF_CELL, PRO_E_COMP_CONSTR_COMP_REF,
                      PRO_VALUE_TYPE_SELECTION), "the component-side csys cell");
static_assert(is_cell(component_csys_template, ASSEMBLY_REF_CELL, PRO_E_COMP_CONSTR_ASM_REF,
                      PRO_VALUE_TYPE_SELECTION), "the assembly-side csys cell");

/* Paths into a component's element tree: its initial position and its constraint list. */
ProElempathItem init_pos_path[1] = {{PRO_ELEM_PATH_ITEM_TYPE_ID, PRO_E_COMP_INIT_POS}};
ProElempathItem constraints_path[1] = {{PRO_ELEM_PATH_ITEM_TYPE_ID, PRO_E_COMP_CONSTRAINTS}};
