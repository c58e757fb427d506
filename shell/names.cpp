/* Name settings: the four names the placement looks for, asked for on the message line. */
#include <stdio.h>
#include <wchar.h>

#include "shell.h"

NameSettings name_settings = { "LAYOUT", "CS0", "CS0", "CS0" };

#define INPUT_SIZE 256   /* the line input and the narrow copy both work in 256 units */

/* The four names in the order they are asked for, each with its prompt. */
static const struct {
    char *field;
    const char *prompt;
} name_prompts[] = {
    { name_settings.layout_part_name,
      "レイアウト部品の名前を入力してください[現在値 %s]:" },
    { name_settings.layout_csys_name,
      "レイアウト部品のデフォルト座標系の名前を入力してください[現在値 %s]:" },
    { name_settings.subasm_csys_name,
      "SUB-Assembly構成部品のデフォルト座標系の名前を入力してください[現在値 %s]:" },
    { name_settings.part_csys_name,
      "PART構成部品のデフォルト座標系の名前を入力してください[現在値 %s]:" },
};

/* Copies a wide text into destination (size wide characters) through its narrow form, as the
 * host converts them: 0, with destination untouched, when the text or its narrow form does not
 * fit. The narrow form turns back into at most one wide character a byte. */
static int copy_through_narrow(wchar_t *destination, int size, const wchar_t *source)
{
    char narrow[INPUT_SIZE];
    wchar_t wide[INPUT_SIZE];

    if (!narrow_copy(narrow, sizeof narrow, source, INPUT_SIZE))
        return 0;
    ProStringToWstring(wide, narrow);
    if (wcslen(wide) >= (size_t)size)
        return 0;
    wcscpy(destination, wide);
    return 1;
}

int edit_names(ProAppData data, int value)
{
    char prompt[INPUT_SIZE];
    char narrow[NAME_FIELD_SIZE];
    wchar_t name[PRO_NAME_SIZE];
    size_t i;

    (void)data, (void)value;
    for (i = 0; i < sizeof name_prompts / sizeof name_prompts[0]; i++) {
        snprintf(prompt, sizeof prompt, name_prompts[i].prompt, name_prompts[i].field);
        show_text(prompt);
        ProStringToWstring(name, name_prompts[i].field);
        (void)read_name(name, name, PRO_NAME_SIZE);   /* with a default it always writes name */
        /* A name whose narrow form does not fit the field is not taken: the value stays. */
        if (narrow_copy(narrow, sizeof narrow, name, PRO_NAME_SIZE))
            upper_name(narrow, name_prompts[i].field);
    }
    return 0;
}

/* The line input gets a buffer of INPUT_SIZE characters whatever length it is asked for, and
 * only what fits destination is taken from it: a host that does not cut the answer at the
 * length asked gets it refused, never copied past a buffer. */
int read_name(wchar_t *destination, const wchar_t *default_text, int max_length)
{
    ProError status;
    wchar_t input[INPUT_SIZE] = L"";

    if (max_length > INPUT_SIZE)
        max_length = INPUT_SIZE;
    status = ProMessageStringRead(max_length, input);
    input[INPUT_SIZE - 1] = L'\0';
    if (status == PRO_TK_NO_ERROR && copy_through_narrow(destination, max_length, input))
        return 1;
    if (default_text == nullptr)
        return 0;
    return copy_through_narrow(destination, max_length, default_text);
}

void upper_name(const char *source, char *destination)
{
    size_t i;

    for (i = 0; source[i] != '\0'; i++)
        destination[i] = (source[i] >= 'a' && source[i] <= 'z') ? source[i] - 'a' + 'A' : source[i];
    destination[i] = '\0';
}
