/* Every message of the add-in goes out through show_text, already formatted; the messages
 * shown from more than one place are written here once. */
#include <stdio.h>

#include "shell.h"

/* A message that cannot be shown changes nothing the add-in does, so its status is not
 * looked at. */
void show_text(const char *text)
{
    (void)ProMessageDisplay(L"demo_msg.txt", "str", text);
}

/* The layout part is not in session, or not an active component of the top assembly. */
void show_layout_part_missing(void)
{
    char text[256];

    snprintf(text, sizeof text, "TOPアセンブリに%s.prtが見つかりません（抑制されているかも）.\n",
             name_settings.layout_part_name);
    show_text(text);
}
