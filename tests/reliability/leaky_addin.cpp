// A deliberately faulty add-in for the runner's own tests: its one command allocates an element
// tree and an element path and frees only the path, so the host has a leak to find.
#include "toolkit.h"

namespace {

int leak_a_tree(void)
{
    ProElement tree = nullptr;
    ProElempath path = nullptr;

    ProElementAlloc(PRO_E_FEATURE_TREE, &tree);
    ProElempathAlloc(&path);
    ProElempathFree(&path);
    return 0;
}

uiCmdAccessState always_available(uiCmdAccessMode)
{
    return ACCESS_AVAILABLE;
}

}   // namespace

extern "C" int app_start(int, char *[], const char *, const char *, wchar_t[80])
{
    uiCmdCmdId command = 0;

    ProMenubarMenuAdd("tMenuBar", "-MenuBar", "Help", PRO_B_FALSE, L"demo_msg.txt");
    ProCmdActionAdd("LEAKact", leak_a_tree, 2, always_available, PRO_B_TRUE, PRO_B_TRUE, &command);
    ProMenubarmenuPushbuttonAdd("tMenuBar", "leak", "-demo", "-demo_Help", "", PRO_B_TRUE, command,
                                L"demo_msg.txt");
    return 0;
}

extern "C" int app_stop(void)
{
    return 0;
}
