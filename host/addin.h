/* The add-in's shared records and the procedures its files call across one another. */
#ifndef HOST_ADDIN_H
#define HOST_ADDIN_H

#include "toolkit.h"

/* ---- shared records -------------------------------------------------------------------- */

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

extern NameSettings name_settings;   /* shell/names.cpp */
extern double rounding_step;          /* shell/demo_menu.cpp */

/* ---- shell ----------------------------------------------------------------------------- */

extern "C" int app_start(int argc, char *argv[], const char *version, const char *build,
                         wchar_t error_text[80]);
extern "C" int app_stop(void);
int demo_access(int access_mode);
int show_text(const char *text);
int open_demo_menu(void);
int open_rounding_menu(ProAppData data, int value);
int edit_names(ProAppData data, int value);
int read_name(wchar_t *destination, const wchar_t *default_text, int max_length);
void upper_name(const char *source, char *destination);

/* ---- placement ------------------------------------------------------------------------- */

extern ElementSpec csys_offset_template[24];
extern ElementSpec component_csys_template[9];
extern ProElempathItem init_pos_path[1];
extern ProElempathItem constraints_path[1];

ProError build_element_tree(ElementSpec *rows, int row_count, ProElement *tree);
ProError get_element(ProElement tree, ProElempathItem *item, ProElement *element);

ProError select_packaged_component(ProAsmcomp *component);
ProError first_level_only(ProSelection selection, ProAppData data);
ProError read_component_placement(ProAsmcomp *component, PlacementValues *values, int *packaged);
ProError read_placement_tree(ProElement tree, PlacementValues *values, int *packaged);
double clamp_unit(double v);
int decompose_transform(double (*t)[4], PlacementValues *values);

ProError create_layout_csys(PlacementValues *values, ProFeature *new_feature);
ProError create_offset_csys(ProSelection base, PlacementValues *values, ProFeature *new_feature);

ProError place_on_new_csys(ProAssembly top, ProAsmcomp *component, const wchar_t *new_name);
ProError constrain_to_csys(ProAssembly top, const wchar_t *assembly_name,
                           const wchar_t *component_name, ProAsmcomp *component);
ProError find_csys_by_name(ProSolid solid, const wchar_t *name, ProGeomitem *csys);
/* The data of a coordinate-system visit by name: the record that receives the one found
 * (its owner the model searched) and the wanted name. */
typedef struct {
    ProGeomitem *item;
    const wchar_t *name;
} CsysSearch;
ProError csys_name_filter(ProCsys csys, ProAppData data);
ProError csys_take_action(ProCsys csys, ProError filter_status, ProAppData data);
int names_equal_nocase(const wchar_t *a, const wchar_t *b);

int place_packaged_component(ProAppData top_model, int value);

#endif
