/* The placement command behind the demo menu's placement button: pick a component, report
 * where it sits and, when it is packaged, fix it there with a coordinate-system constraint
 * to a new coordinate system of the layout part. */
#include "placement.h"
#include "shell.h"

int place_packaged_component(ProAppData top_model, int)
{
    ProAssembly top = *(ProMdl *)top_model;
    ProAsmcomp component;
    PlacementValues values;
    int packaged = 0;
    ProFeature new_feature;
    ProName new_name = L"";
    ProError status;

    show_text("パッケージ状態の構成部品を選択してください.");
    status = select_packaged_component(&component);
    if (status == PRO_TK_NO_ERROR)
        status = read_component_placement(&component, &values, &packaged, SHOW_POSITION);
    if (status == PRO_TK_NO_ERROR && packaged == 1) {
        status = create_layout_csys(&values, &new_feature);
        if (status == PRO_TK_NO_ERROR) {
            /* A name that cannot be read stays empty: the messages then name no coordinate
             * system, and the search by name finds none. */
            (void)ProModelitemNameGet(&new_feature, new_name);
            status = place_on_new_csys(top, &component, new_name);
        }
        if (status == PRO_TK_NO_ERROR)
            show_rounding_shift(&values);
    }
    /* A model tree that cannot be redrawn changes nothing of the models. */
    if (status == PRO_TK_NO_ERROR)
        (void)ProTreetoolRefresh(top);
    return status;
}
