/* Start-up and shutdown: the menubar menu, the command DEMOact and its push button. */
#include <stdio.h>

#include "shell.h"

extern "C" int app_start(int argc, char *argv[], const char *version, const char *build,
                         wchar_t error_text[80])
{
    uiCmdCmdId command_id = 0;   /* stays 0 (no command) when the registration fails */

    (void)argc, (void)argv, (void)version, (void)build, (void)error_text;

    /* The statuses are not looked at: the add-in loads all the same, and a failed step does
     * not stop the later ones. */
    (void)ProMenubarMenuAdd("tMenuBar", "-MenuBar", "Help", PRO_B_FALSE, L"demo_msg.txt");
    (void)ProCmdActionAdd("DEMOact", open_demo_menu, 2, demo_access, PRO_B_TRUE, PRO_B_TRUE,
                          &command_id);
    (void)ProMenubarmenuPushbuttonAdd("tMenuBar", "demo", "-demo", "-demo_Help", "", PRO_B_TRUE,
                                      command_id, L"demo_msg.txt");
    return 0;
}

int demo_access(int access_mode)
{
    (void)access_mode;
    return ACCESS_AVAILABLE;
}

extern "C" int app_stop(void)
{
    return printf("demo END \n");
}
