/* The add-in's shell: start-up and shutdown, the demo menu with the rounding options, the name
 * settings, and show_text, through which every message goes. */
#ifndef SHELL_SHELL_H
#define SHELL_SHELL_H

#include "addin.h"

extern NameSettings name_settings;   /* shell/names.cpp */
extern double rounding_step;          /* shell/demo_menu.cpp; below 0.5: no rounding */

extern "C" int app_start(int argc, char *argv[], const char *version, const char *build,
                         wchar_t error_text[80]);
extern "C" int app_stop(void);
int demo_access(int access_mode);

int open_demo_menu(void);
int open_rounding_menu(ProAppData data, int value);

int edit_names(ProAppData data, int value);
/* Reads a line into destination, which holds max_length wide characters: 1 when written (the
 * answer, or default_text when the answer is empty, cancelled or too long for destination). */
int read_name(wchar_t *destination, const wchar_t *default_text, int max_length);
void upper_name(const char *source, char *destination);

/* The longest narrow form of a host name: 31 characters of up to 3 bytes, and a zero. */
#define NARROW_NAME_SIZE (3 * (PRO_NAME_SIZE - 1) + 1)
/* The narrow form of source (at most source_size wide units, up to its zero) in destination
 * (size bytes): 1 when it fit whole; otherwise 0, destination holding what fit
 * (shell/narrow.cpp). */
int narrow_copy(char *destination, size_t size, const wchar_t *source, size_t source_size);

void show_text(const char *text);
/* The messages shown from more than one place. */
void show_layout_part_missing(void);

#endif
