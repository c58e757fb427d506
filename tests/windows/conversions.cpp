// Prints what the toolkit's narrow/wide conversions make of a table of texts, in a form that
// does not depend on the size of wchar_t (code points, surrogate pairs joined), so that the
// Linux and the Windows build can be held to one expected listing (conversions.expected).
// With --known-differences it prints instead the few characters whose mapping differs between
// iconv's EUC-JP table and code page 20932 (conversions.linux.expected and
// conversions.windows.expected; docs/windows.md).
#include "toolkit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct NarrowCase {
    const char *what;
    std::string euc;
};

struct WideCase {
    const char *what;
    std::vector<char32_t> code_points;
};

// Some literals are split before an "A" because it is a hex digit and would be drawn into the
// escape in front of it. The longest name is 15 kanji of two bytes and a letter: 31 bytes, 16
// characters.
const NarrowCase narrow_cases[] = {
    {"ASCII, backslash and tilde", "A\\~z"},
    {"hiragana and kanji", "\xA4\xA2\xB4\xC1\xBB\xFA"},
    {"half-width katakana", "\x8E\xB1\x8E\xDF"},
    {"JIS X 0212 kanji", "\x8F\xB0\xA1"},
    {"wave dash, minus sign, yen sign", "\xA1\xC1\xA1\xDD\xA1\xEF"},
    {"row 13 (no JIS X 0208 characters)", "\xAD\xA1"},
    {"lead byte at the end", "A\xA4"},
    {"lead byte before ASCII", "\xA4"
                               "A"},
    {"half-width prefix before a non-kana", "\x8E\xE0"},
    {"bytes that never start a character", "\xA0\xFF"},
    {"C1 control byte", "\x80"
                        "A"},
    {"longest name: 15 kanji and a letter", "\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1"
                                            "\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1"
                                            "\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1"
                                            "A"},
};

// Given as code points, not wide literals, so that one table serves both sizes of wchar_t and can
// hold a lone surrogate.
const WideCase wide_cases[] = {
    {"ASCII", {'C', 'S', '0'}},
    {"hiragana and kanji", {0x3042, 0x6F22, 0x5B57}},
    {"half-width katakana", {0xFF71, 0xFF9F}},
    {"wave dash", {0x301C}},
    {"minus sign and fullwidth hyphen-minus", {0x2212, 0xFF0D}},
    {"fullwidth yen sign", {0xFFE5}},
    {"e acute (no best fit to e)", {0x00E9}},
    {"circled digit one", {0x2460}},
    {"outside the BMP (a surrogate pair on Windows)", {0x1F600, 'A'}},
    {"lone high surrogate", {0xD800, 'A'}},
    {"replacement character", {0xFFFD}},
};

const NarrowCase narrow_differences[] = {
    {"JIS X 0212 tilde", "\x8F\xA2\xB7"},
};

const WideCase wide_differences[] = {
    {"fullwidth tilde", {0xFF5E}},
    {"yen sign", {0x00A5}},
};

// Where wchar_t has 16 bits a code point above U+FFFF becomes two units. For 0x1F600, less
// 0x10000, that leaves 0xF600: its upper part 0x3D gives 0xD83D, its low ten bits 0x200 give
// 0xDE00. Everything else, a lone 0xD800 too, is copied as it is.
std::wstring wide_text(const std::vector<char32_t> &code_points)
{
    std::wstring wide;
    for (char32_t c : code_points) {
        if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
            wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c);
        }
    }
    return wide;
}

std::string code_points_of(const wchar_t *wide)
{
    std::string out;
    char hex[24];   // " U+" and up to 16 hex digits: what an unsigned long can need
    for (const wchar_t *w = wide; *w; ++w) {
        // The mask keeps 16 bits of a two-byte wchar_t, so a signed one would not widen into
        // leading F digits.
        unsigned long c = static_cast<unsigned long>(*w) & (sizeof(wchar_t) == 2 ? 0xFFFF : ~0ul);
        // Looking at w[1] stays inside the text: *w is not the terminator, so w[1] is at worst the
        // terminator itself, which is no low surrogate. A high surrogate without its partner is
        // printed alone.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && w[1] >= 0xDC00 &&
            w[1] <= 0xDFFF) {
            // The reverse of wide_text: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of w then passes over the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned long>(w[1]) - 0xDC00);
            ++w;
        }
        std::snprintf(hex, sizeof hex, " U+%04lX", c);
        out += hex;
    }
    return out;
}

std::string bytes_of(const std::string &narrow)
{
    std::string out;
    char hex[8];
    // Taken as unsigned char, byte 0xA4 prints as A4; a signed char would be widened to a negative
    // int and overflow the two digits.
    for (unsigned char b : narrow) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        out += hex;
    }
    return out;
}

// The array sizes are deduced from the arguments, so a table can gain cases without a count to
// keep in step.
template <size_t N, size_t M>
void print_table(const NarrowCase (&narrow_table)[N], const WideCase (&wide_table)[M])
{
    for (const NarrowCase &c : narrow_table) {
        // Room for one wide character a byte and the terminator. The fill is '#', not zero, so the
        // end of the text has to come from the conversion.
        std::vector<wchar_t> wide(c.euc.size() + 1, L'#');
        ProStringToWstring(wide.data(), c.euc.c_str());
        std::printf("narrow %s:%s ->%s\n", c.what, bytes_of(c.euc).c_str(),
                    code_points_of(wide.data()).c_str());
    }
    for (const WideCase &c : wide_table) {
        std::wstring wide = wide_text(c.code_points);
        // An EUC-JP character takes at most three bytes, those prefixed 0x8F, hence three for each
        // wide unit and one for the terminator.
        std::string narrow(3 * wide.size() + 1, '#');
        ProWstringToString(&narrow[0], wide.c_str());
        // Cuts the string at the terminator the conversion wrote, so the rest of the fill is not
        // listed as bytes.
        narrow.resize(std::strlen(narrow.c_str()));
        std::printf("wide %s:%s ->%s\n", c.what, code_points_of(wide.c_str()).c_str(),
                    bytes_of(narrow).c_str());
    }
}

}   // namespace

// The exit status is 0 whatever the conversions gave: a wrong mapping shows only when the output
// is compared with the expected listing.
int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--known-differences") == 0)
        print_table(narrow_differences, wide_differences);
    else
        print_table(narrow_cases, wide_cases);
    return 0;
}
