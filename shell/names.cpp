/* Name settings: the four names the placement looks for, asked for on the message line. */
#include <stdio.h>
#include <string.h>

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

/* Copies a wide text into destination through a narrow copy, as the host converts them. */
static void copy_through_narrow(wchar_t *destination, const wchar_t *source)
{
    char narrow[INPUT_SIZE];

    ProWstringToString(narrow, source);
    ProStringToWstring(destination, narrow);
}

int edit_names(ProAppData data, int value)
{
    char prompt[INPUT_SIZE];
    char narrow[INPUT_SIZE];
    wchar_t name[PRO_NAME_SIZE];
    size_t i;

    (void)data, (void)value;
    for (i = 0; i < sizeof name_prompts / sizeof name_prompts[0]; i++) {
        snprintf(prompt, sizeof prompt, name_prompts[i].prompt, name_prompts[i].field);
        show_text(prompt);
        ProStringToWstring(name, name_prompts[i].field);
        (void)read_name(name, name, PRO_NAME_SIZE);   /* with a default it always writes name */
        /* A name whose narrow form does not fit the field is not taken: the value stays. */
        ProWstringToString(narrow, name);
        if (strlen(narrow) < NAME_FIELD_SIZE)
            upper_name(narrow, name_prompts[i].field);
    }
    return 0;
}

int read_name(wchar_t *destination, const wchar_t *default_text, int max_length)
{
    ProError status;
    wchar_t input[INPUT_SIZE];

    /* At most 85 characters: their narrow copy (up to 3 bytes each) must fit INPUT_SIZE. */
    if (max_length > INPUT_SIZE / 3)
        max_length = INPUT_SIZE / 3;
    status = ProMessageStringRead(max_length, input);
    if (status == PRO_TK_NO_ERROR) {
        copy_through_narrow(destination, input);
        return 1;
    }
    if (default_text == NULL)
        return 0;
    copy_through_narrow(destination, default_text);
    return 1;
}

void upper_name(const char *source, char *destination)
{
    size_t i;

    for (i = 0; source[i] != '\0'; i++)
        destination[i] = (source[i] >= 'a' && source[i] <= 'z') ? source[i] - 'a' + 'A' : source[i];
    destination[i] = '\0';
}
