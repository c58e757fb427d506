// Text conversions through the Windows code-page functions (EUC-JP is code page 20932) and
// loading the add-in with LoadLibrary. wchar_t is 16 bits here: characters beyond U+FFFF are
// surrogate pairs. Each text is converted one character at a time so that a bad input unit
// is replaced exactly as the iconv build replaces it: one U+FFFD (or '?') per unit skipped.
#ifdef _WIN32

#include "platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

namespace {

const UINT euc_jp = 20932;

// Bytes in the EUC-JP character that starts with lead: SS2 + a half-width kana, SS3 + two
// JIS X 0212 bytes, two JIS X 0208 bytes, or one byte (ASCII and C1 controls); 0 for a byte
// that never starts a character.
size_t euc_length(unsigned char lead)
{
    if (lead == 0x8E)
        return 2;
    if (lead == 0x8F)
        return 3;
    if (lead >= 0xA1 && lead <= 0xFE)
        return 2;
    if (lead == 0xA0 || lead == 0xFF)
        return 0;
    return 1;
}

size_t utf8_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;   // a continuation byte or a byte that never starts a character
}

// Narrow to wide, one character at a time; a character the code page refuses becomes
// U+FFFD and decoding goes on at its second byte.
std::wstring to_wide(UINT code_page, const std::string &in, size_t (*length)(unsigned char))
{
    std::wstring out;
    size_t at = 0;
    while (at < in.size()) {
        size_t n = length(static_cast<unsigned char>(in[at]));
        wchar_t units[2];
        int made = 0;
        if (n > 0 && at + n <= in.size())
            made = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data() + at,
                                       static_cast<int>(n), units, 2);
        if (made > 0) {
            out.append(units, made);
            at += n;
        } else {
            out += L'\xFFFD';
            at += 1;
        }
    }
    return out;
}

// Wide to narrow, one character (a BMP unit or a surrogate pair) at a time; a character the
// code page has no form for, and a lone surrogate, becomes `bad`.
std::string from_wide(UINT code_page, const std::wstring &in, const std::string &bad)
{
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
        bool pair = IS_HIGH_SURROGATE(in[at]) && at + 1 < in.size() &&
                    IS_LOW_SURROGATE(in[at + 1]);
        int n = pair ? 2 : 1;
        char bytes[8];
        int made = 0;
        if (pair || !(in[at] >= 0xD800 && in[at] <= 0xDFFF)) {
            BOOL used_default = FALSE;
            if (code_page == CP_UTF8)
                made = WideCharToMultiByte(code_page, WC_ERR_INVALID_CHARS, in.data() + at, n,
                                           bytes, sizeof bytes, nullptr, nullptr);
            else
                made = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, in.data() + at, n,
                                           bytes, sizeof bytes, nullptr, &used_default);
            if (used_default)
                made = 0;
        }
        if (made > 0)
            out.append(bytes, made);
        else
            out += bad;
        at += n;
    }
    return out;
}

std::wstring path_wide(const std::string &path)
{
    std::wstring wide = utf8_to_wide(path);
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

// The transcript is compared byte for byte with the other builds': no "\r\n" for "\n".
[[maybe_unused]] const int binary_stdout = _setmode(_fileno(stdout), _O_BINARY);

}  // namespace

std::wstring euc_to_wide(const std::string &euc)
{
    return to_wide(euc_jp, euc, euc_length);
}

std::string wide_to_euc(const std::wstring &wide)
{
    return from_wide(euc_jp, wide, "?");
}

std::wstring utf8_to_wide(const std::string &utf8)
{
    return to_wide(CP_UTF8, utf8, utf8_length);
}

std::string wide_to_utf8(const std::wstring &wide)
{
    return from_wide(CP_UTF8, wide, "\xEF\xBF\xBD");
}

void *load_library(const std::string &path, std::string &error)
{
    // The add-in's own directory is searched for the libraries it imports.
    HMODULE library = LoadLibraryExW(path_wide(path).c_str(), nullptr,
                                     LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        char text[256] = "";
        DWORD code = GetLastError();
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       code, 0, text, sizeof text, nullptr);
        error = path + ": cannot load (error " + std::to_string(code) + ") " + text;
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
            error.pop_back();
    }
    return library;
}

void *library_symbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unload_library(void *library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

#endif
