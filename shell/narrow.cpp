/* Bounded narrow copies of wide texts. The host's conversion writes the whole narrow form of
 * what it is given, so texts are handed to it one character at a time: a destination is never
 * written past, however long the text or however many bytes a character takes. */
#include <string.h>

#include "shell.h"

#define CHARACTER_BYTES 16   /* the narrow form of one character: 3 bytes in EUC-JP */

/* The wide units of the character at text: two for a surrogate pair where wchar_t has 16 bits,
 * so that the pair is converted as one character. */
static int character_units(const wchar_t *text)
{
    if (sizeof(wchar_t) == 2 && text[0] >= 0xD800 && text[0] < 0xDC00 && text[1] >= 0xDC00 &&
        text[1] < 0xE000)
        return 2;
    return 1;
}

int narrow_copy(char *destination, size_t size, const wchar_t *source, size_t source_size)
{
    wchar_t character[3];
    char narrow[CHARACTER_BYTES];
    size_t used = 0;
    size_t i = 0;
    size_t length;
    int units;

    destination[0] = '\0';
    while (i < source_size && source[i] != L'\0') {
        units = i + 1 < source_size ? character_units(source + i) : 1;
        wmemcpy(character, source + i, units);
        character[units] = L'\0';
        ProWstringToString(narrow, character);
        length = strnlen(narrow, sizeof narrow - 1);
        if (used + length >= size)
            return 0;
        memcpy(destination + used, narrow, length);
        used += length;
        destination[used] = '\0';
        i += units;
    }
    return 1;
}
