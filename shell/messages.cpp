/* Every message of the add-in goes out through show_text, already formatted. */
#include "addin.h"

int show_text(const char *text)
{
    ProError status;

    status = ProMessageDisplay(L"demo_msg.txt", "str", text);
    return status;
}
