/* The packaged-component placement: the element-tree templates and their builder, reading a
 * component's placement, creating the layout coordinate system, constraining the component,
 * and the commands that chain them. */
#ifndef PLACEMENT_PLACEMENT_H
#define PLACEMENT_PLACEMENT_H

#include "addin.h"

/* Angles are shown and written in degrees, with pi taken to ten decimals. */
#define PI 3.1415926536
#define DEG(a) ((a) * 180.0 / PI)
#define RAD(a) ((a) * PI / 180.0)

/* ---- element-tree templates (templates.cpp) and their builder (element_tree.cpp) --------- */

/* The rows of the coordinate-system template, and its cells written before each build. */
enum {
    CSYS_OFFSET_ROWS = 24,
    CSYS_BASE_CELL = 4,
    CSYS_RX_CELL = 8,
    CSYS_RY_CELL = 11,
    CSYS_RZ_CELL = 14,
    CSYS_X_CELL = 17,
    CSYS_Y_CELL = 20,
    CSYS_Z_CELL = 23
};
/* The rows of the component template, and its cells written before each build. */
enum {
    COMPONENT_CSYS_ROWS = 9,
    COMPONENT_MODEL_CELL = 2,
    COMPONENT_REF_CELL = 6,
    ASSEMBLY_REF_CELL = 7
};
extern const ElementSpec csys_offset_template[CSYS_OFFSET_ROWS];
extern const ElementSpec component_csys_template[COMPONENT_CSYS_ROWS];
extern ProElempathItem init_pos_path[1];
extern ProElempathItem constraints_path[1];

ProError build_element_tree(ElementSpec *rows, int row_count, ProElement *tree);
ProError get_element(ProElement tree, ProElempathItem *item, ProElement *element);

/* ---- picking and reading a component (read_placement.cpp) -------------------------------- */

ProError select_packaged_component(ProAsmcomp *component);
ProError first_level_only(ProSelection selection, ProAppData data);
/* What a reading shows besides its failures: the position and the packaged notice (a single
 * placement), or nothing more (a batch). */
enum { SHOW_FAILURES = 0, SHOW_POSITION = 1 };
ProError read_component_placement(ProAsmcomp *component, PlacementValues *values, int *packaged,
                                  int shown);
ProError read_placement_tree(ProElement tree, PlacementValues *values, int *packaged, int shown);
ProError is_active_component(ProFeature *feature, int *active);
ProError read_packaged_state(ProAsmcomp *component, int *packaged);
double clamp_unit(double v);
int decompose_transform(double (*t)[4], PlacementValues *values);

/* ---- the layout coordinate system (layout_csys.cpp) ---------------------------------------- */

ProError find_base_csys(ProGeomitem *base);
ProError create_layout_csys(PlacementValues *values, ProFeature *new_feature);
ProError create_offset_csys(ProSelection base, PlacementValues *values, ProFeature *new_feature);
ProError match_csys_feature(ProFeature *feature, ProError status, ProAppData data);
ProError take_geomitem(ProGeomitem *item, ProError status, ProAppData data);
ProError csys_of_feature(ProFeature *feature, ProGeomitem *csys);

/* ---- rounding (rounding.cpp) --------------------------------------------------------------- */

void round_values(const PlacementValues *values, PlacementValues *rounded);
void rounding_shift(const PlacementValues *values, double *distance, double *angle);
void show_rounding_shift(const PlacementValues *values);

/* ---- constraining the component (constrain.cpp) ------------------------------------------- */

/* The top-assembly visit for the layout component: what it looks for and what it found. */
typedef struct {
    ProAsmcomppath path;
    ProMdl model;
    ProName name;
} LayoutSearch;

ProError place_on_new_csys(ProAssembly top, ProAsmcomp *component, const wchar_t *new_name);
ProError component_csys_name(ProAsmcomp *component, ProMdl *model, wchar_t name[PRO_NAME_SIZE]);
void show_placement_outcome(ProError status, const wchar_t *new_name);
void show_new_csys_missing(void);
ProError constrain_to_csys(ProAssembly top, const wchar_t *assembly_name,
                           const wchar_t *component_name, ProAsmcomp *component);
ProError find_layout_component(ProAssembly top, LayoutSearch *layout);
ProError find_component_csys(ProMdl model, const wchar_t *name, ProGeomitem *csys);
ProError constrain_component(ProAsmcomppath *layout_path, ProGeomitem *assembly_csys,
                             ProMdl component_model, ProGeomitem *component_csys,
                             ProAsmcomp *component);
ProError active_component_filter(ProFeature *feature, ProAppData data);
ProError match_layout_component(ProFeature *component, ProError status, ProAppData data);
ProError component_model_name(ProAsmcomp *component, ProMdl *model, wchar_t name[PRO_NAME_SIZE]);
ProError is_layout_component(ProFeature *component, const wchar_t *wanted, ProMdl *model,
                             int *matched);
ProError find_csys_by_name(ProSolid solid, const wchar_t *name, ProGeomitem *csys);
/* The data of a coordinate-system visit by name: the record that receives the one found
 * (its owner the model searched), the wanted name and how many were taken. */
typedef struct {
    ProGeomitem *item;
    const wchar_t *name;
    int found;
} CsysSearch;
ProError csys_name_filter(ProCsys csys, ProAppData data);
ProError csys_take_action(ProCsys csys, ProError filter_status, ProAppData data);
ProError find_only_csys_by_name(ProSolid solid, const wchar_t *name, ProGeomitem *csys);
ProError take_only_csys(ProCsys csys, ProError filter_status, ProAppData data);
void show_csys_not_unique(const wchar_t *name);
int names_equal_nocase(const wchar_t *a, const wchar_t *b);

/* ---- packaged components inside sub-assemblies (nested.cpp) ------------------------------- */

/* The assembly models counted so far, each with the packaged components inside it. */
typedef struct {
    ProMdl model;
    int packaged;
} NestedCount;
typedef struct {
    NestedCount *models;
    int count;
    int capacity;
} NestedCounts;
int packaged_inside(NestedCounts *counts, ProMdl model);
int add_capped(int a, int b);

/* ---- the command (command.cpp) ------------------------------------------------------------ */

int place_packaged_component(ProAppData top_model, int value);
int place_all_packaged(ProAppData top_model, int value);   /* batch.cpp */

#endif
