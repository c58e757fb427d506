/* The demo menu, its activation rule, and the nested rounding menu with its four choices. */
#include <stdio.h>

#include "addin.h"

double rounding_step = 0.1;

/* Stores the step and says what it means for the coordinate systems created from now on. */
static int store_rounding(double step, const char *text)
{
    char message[256];

    rounding_step = step;
    snprintf(message, sizeof message, "%s", text);
    show_text(message);
    return 0;
}

static int set_rounding_first(ProAppData data, int value)
{
    (void)data, (void)value;
    return store_rounding(1.0, "作成される座標系は小数点第1位で四捨五入されます.\n");
}

static int set_rounding_second(ProAppData data, int value)
{
    (void)data, (void)value;
    return store_rounding(10.0, "作成される座標系は小数点第2位で四捨五入されます.\n");
}

static int set_rounding_third(ProAppData data, int value)
{
    (void)data, (void)value;
    return store_rounding(100.0, "作成される座標系は小数点第3位で四捨五入されます.\n");
}

static int set_rounding_off(ProAppData data, int value)
{
    (void)data, (void)value;
    return store_rounding(0.1, "作成される座標系は四捨五入されません.\n");
}

/* The three buttons that work only in an assembly. */
static const char *const function_buttons[] = { "名前設定.", "四捨五入.", "拘束配置." };

int open_demo_menu(void)
{
    ProError status;
    ProMdl model = NULL;
    ProMdlType type = 0;
    int menu_id;
    int action;
    int i;

    status = ProMdlCurrentGet(&model);
    status = ProMdlTypeGet(model, &type);
    status = ProMenuFileRegister("demo", "demo.mnu", &menu_id);
    status = ProMenubuttonActionSet("demo", "demo", (ProMenubuttonAction)(void (*)(void))ProMenuDelete, NULL, 0);
    status = ProMenubuttonActionSet("demo", "名前設定.", edit_names, NULL, 0);
    status = ProMenubuttonActionSet("demo", "四捨五入.", open_rounding_menu, NULL, 0);
    status = ProMenubuttonActionSet("demo", "拘束配置.", place_packaged_component, &model, 0);
    status = ProMenubuttonActionSet("demo", "QUIT", (ProMenubuttonAction)(void (*)(void))ProMenuDelete, NULL, 0);
    status = ProMenuCreate(PRO_MENU_MAIN, "demo", &menu_id);
    for (i = 0; i < 3; i++) {
        if (type == PRO_ASSEMBLY)
            status = ProMenubuttonActivate("demo", function_buttons[i]);
        else
            status = ProMenubuttonDeactivate("demo", function_buttons[i]);
    }
    status = ProMenuProcess("", &action);
    (void)status;
    return 0;
}

int open_rounding_menu(ProAppData data, int value)
{
    ProError status;
    int menu_id;
    int action;

    (void)data, (void)value;
    status = ProMenuFileRegister("demo1", "demo1.mnu", &menu_id);
    status = ProMenubuttonActionSet("demo1", "小数点第一位.", set_rounding_first, NULL, 1);
    status = ProMenubuttonActionSet("demo1", "小数点第二位.", set_rounding_second, NULL, 2);
    status = ProMenubuttonActionSet("demo1", "小数点第三位.", set_rounding_third, NULL, 3);
    status = ProMenubuttonActionSet("demo1", "四捨五入なし.", set_rounding_off, NULL, 0);
    status = ProMenubuttonActionSet("demo1", "Quit", (ProMenubuttonAction)(void (*)(void))ProMenuDelete, NULL, 0);
    status = ProMenubuttonActionSet("demo1", "demo", (ProMenubuttonAction)(void (*)(void))ProMenuHold, NULL, 0);
    status = ProMenuCreate(PRO_MENU_MAIN, "demo1", &menu_id);
    status = ProMenuProcess("", &action);
    (void)status;
    return 0;
}
