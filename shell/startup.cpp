/* Start-up and shutdown: the menubar menu, the command DEMOact and its push button. */
#include <stdio.h>

#include "addin.h"

extern "C" int app_start(int argc, char *argv[], const char *version, const char *build,
                         wchar_t error_text[80])
{
    ProError status;
    uiCmdCmdId command_id = 0;   /* stays 0 (no command) when the registration fails */

    (void)argc, (void)argv, (void)version, (void)build, (void)error_text;

    /* The statuses are not looked at: a failed step does not stop the later ones. */
    status = ProMenubarMenuAdd("tMenuBar", "-MenuBar", "Help", PRO_B_FALSE, L"demo_msg.txt");
    status = ProCmdActionAdd("DEMOact", open_demo_menu, 2, demo_access, PRO_B_TRUE, PRO_B_TRUE,
                             &command_id);
    status = ProMenubarmenuPushbuttonAdd("tMenuBar", "demo", "-demo", "-demo_Help", "",
                                         PRO_B_TRUE, command_id, L"demo_msg.txt");
    (void)status;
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
