/* The demo menu, its activation rule, and the nested rounding menu with its four choices. */
#include <stdio.h>

#include "placement.h"
#include "shell.h"

double rounding_step = 0.1;

static int set_rounding_first(ProAppData data, int value);
static int set_rounding_second(ProAppData data, int value);
static int set_rounding_third(ProAppData data, int value);
static int set_rounding_off(ProAppData data, int value);

/* The four rounding choices in the order they are bound: the button, its action and int data
 * (which the actions do not read), the step it stores and what it says about the coordinate
 * systems created from then on. */
static const struct {
    const char *button;
    ProMenubuttonAction action;
    int value;
    double step;
    const char *message;
} rounding_choices[] = {
    { "小数点第一位.", set_rounding_first, 1, 1.0,
      "作成される座標系は小数点第1位で四捨五入されます.\n" },
    { "小数点第二位.", set_rounding_second, 2, 10.0,
      "作成される座標系は小数点第2位で四捨五入されます.\n" },
    { "小数点第三位.", set_rounding_third, 3, 100.0,
      "作成される座標系は小数点第3位で四捨五入されます.\n" },
    { "四捨五入なし.", set_rounding_off, 0, 0.1, "作成される座標系は四捨五入されません.\n" },
};

static int store_rounding(int choice)
{
    char message[256];

    rounding_step = rounding_choices[choice].step;
    snprintf(message, sizeof message, "%s", rounding_choices[choice].message);
    show_text(message);
    return 0;
}

static int set_rounding_first(ProAppData, int) { return store_rounding(0); }
static int set_rounding_second(ProAppData, int) { return store_rounding(1); }
static int set_rounding_third(ProAppData, int) { return store_rounding(2); }
static int set_rounding_off(ProAppData, int) { return store_rounding(3); }

#define MENU_ACTION(f) ((ProMenubuttonAction)(void (*)(void))(f))

/* The demo menu's buttons in the order they are bound: the button, its action, whether its
 * pointer data is the address of the model noted when the menu opened (null otherwise; the int
 * data is 0), and whether it works only in an assembly (made active or inactive together). */
static const struct {
    const char *button;
    ProMenubuttonAction action;
    int model_data;
    int assembly_only;
} demo_buttons[] = {
    { "demo", MENU_ACTION(ProMenuDelete), 0, 0 },   /* the menu's own exit action */
    { "名前設定.", edit_names, 0, 1 },
    { "四捨五入.", open_rounding_menu, 0, 1 },
    { "拘束配置.", place_packaged_component, 1, 1 },
    { "一括配置.", place_all_packaged, 1, 1 },
    { "QUIT", MENU_ACTION(ProMenuDelete), 0, 0 },
};

/* The statuses of the menu calls are not looked at: a menu that cannot be set up or shown
 * leaves nothing to undo, the host shows what it could, and the later calls are made all the
 * same. */
int open_demo_menu(void)
{
    ProMdl model = nullptr;   /* no current model, or its type unread: not an assembly */
    ProMdlType type = 0;
    int menu_id;
    int action;
    size_t i;

    (void)ProMdlCurrentGet(&model);
    (void)ProMdlTypeGet(model, &type);
    (void)ProMenuFileRegister("demo", "demo.mnu", &menu_id);
    for (i = 0; i < sizeof demo_buttons / sizeof demo_buttons[0]; i++)
        (void)ProMenubuttonActionSet("demo", demo_buttons[i].button, demo_buttons[i].action,
                                     demo_buttons[i].model_data ? &model : nullptr, 0);
    (void)ProMenuCreate(PRO_MENU_MAIN, "demo", &menu_id);
    for (i = 0; i < sizeof demo_buttons / sizeof demo_buttons[0]; i++) {
        if (!demo_buttons[i].assembly_only)
            continue;
        if (type == PRO_ASSEMBLY)
            (void)ProMenubuttonActivate("demo", demo_buttons[i].button);
        else
            (void)ProMenubuttonDeactivate("demo", demo_buttons[i].button);
    }
    (void)ProMenuProcess("", &action);
    return 0;
}

/* As for the demo menu, the statuses of the menu calls are not looked at. */
int open_rounding_menu(ProAppData, int)
{
    int menu_id;
    int action;
    size_t i;

    (void)ProMenuFileRegister("demo1", "demo1.mnu", &menu_id);
    for (i = 0; i < sizeof rounding_choices / sizeof rounding_choices[0]; i++)
        (void)ProMenubuttonActionSet("demo1", rounding_choices[i].button,
                                     rounding_choices[i].action, nullptr, rounding_choices[i].value);
    (void)ProMenubuttonActionSet("demo1", "Quit", MENU_ACTION(ProMenuDelete), nullptr, 0);
    (void)ProMenubuttonActionSet("demo1", "demo", MENU_ACTION(ProMenuHold), nullptr, 0);
    (void)ProMenuCreate(PRO_MENU_MAIN, "demo1", &menu_id);
    (void)ProMenuProcess("", &action);
    return 0;
}
