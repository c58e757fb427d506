// Text conversions through the Windows code-page functions. EUC-JP is code page 20932, which
// writes a JIS X 0212 character in two bytes (the second with its high bit clear) instead of
// EUC-JP's SS3 and two bytes: the conversions below translate between the two forms. wchar_t
// is 16 bits here: characters beyond U+FFFF are surrogate pairs. Each text is converted one
// character at a time so that a bad input unit is replaced exactly as the iconv build replaces
// it: one U+FFFD (or '?') per unit skipped.
#ifdef _WIN32

#  include "platform.h"

#  include <windows.h>

#  include <string>

namespace {

const UINT euc_jp = 20932;
const unsigned char ss2 = 0x8E, ss3 = 0x8F;

bool euc_byte(unsigned char b)
{
    return b >= 0xA1 && b <= 0xFE;
}

// The character of EUC-JP text at `at`: its length (0 for a byte that never starts one) and
// in `form` its bytes as code page 20932 takes them. SS2 and a half-width kana, SS3 and two
// JIS X 0212 bytes, two JIS X 0208 bytes, or one byte (ASCII and C1 controls).
size_t euc_char(const std::string &in, size_t at, std::string &form)
{
    unsigned char lead = static_cast<unsigned char>(in[at]);
    size_t n = lead == ss3                     ? 3
               : lead == ss2 || euc_byte(lead) ? 2
               : lead == 0xA0 || lead == 0xFF  ? 0
                                               : 1;
    if (n == 0 || at + n > in.size())
        return n;
    form = in.substr(at, n);
    if (lead == ss3) {
        if (!euc_byte(form[1]) || !euc_byte(form[2]))
            return 0;
        form = {form[1], static_cast<char>(form[2] & 0x7F)};
    }
    return n;
}

size_t utf8_char(const std::string &in, size_t at, std::string &form)
{
    unsigned char lead = static_cast<unsigned char>(in[at]);
    size_t n = lead < 0x80                    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;   // a continuation byte or never a lead
    if (n > 0 && at + n <= in.size())
        form = in.substr(at, n);
    return n;
}

// Narrow to wide, one character at a time; a character the code page refuses becomes
// U+FFFD and decoding goes on at its second byte.
std::wstring to_wide(UINT code_page, const std::string &in,
                     size_t (*next_char)(const std::string &, size_t, std::string &))
{
    std::wstring out;
    size_t at = 0;
    while (at < in.size()) {
        std::string form;
        size_t n = next_char(in, at, form);
        wchar_t units[2];
        int made = 0;
        if (n > 0 && at + n <= in.size())
            made = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, form.data(),
                                       static_cast<int>(form.size()), units, 2);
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
        bool pair = IS_HIGH_SURROGATE(in[at]) && at + 1 < in.size() && IS_LOW_SURROGATE(in[at + 1]);
        int n = pair ? 2 : 1;
        unsigned char bytes[8];
        int made = 0;
        if (pair || !(in[at] >= 0xD800 && in[at] <= 0xDFFF)) {
            BOOL used_default = FALSE;
            char *dest = reinterpret_cast<char *>(bytes);
            if (code_page == CP_UTF8)
                made = WideCharToMultiByte(code_page, WC_ERR_INVALID_CHARS, in.data() + at, n, dest,
                                           sizeof bytes, nullptr, nullptr);
            else
                made = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, in.data() + at, n, dest,
                                           sizeof bytes, nullptr, &used_default);
            if (used_default)
                made = 0;
        }
        if (made <= 0)
            out += bad;
        else if (code_page == euc_jp && made == 2 && bytes[1] < 0x80)   // JIS X 0212
            out += {static_cast<char>(ss3), static_cast<char>(bytes[0]),
                    static_cast<char>(bytes[1] | 0x80)};
        else
            out.append(reinterpret_cast<char *>(bytes), made);
        at += n;
    }
    return out;
}

}   // namespace

std::wstring path_wide(const std::string &path)
{
    std::wstring wide = utf8_to_wide(path);
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

std::string system_reason(unsigned long code)
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

std::wstring euc_to_wide(const std::string &euc)
{
    return to_wide(euc_jp, euc, euc_char);
}

std::string wide_to_euc(const std::wstring &wide)
{
    return from_wide(euc_jp, wide, "?");
}

std::wstring utf8_to_wide(const std::string &utf8)
{
    return to_wide(CP_UTF8, utf8, utf8_char);
}

std::string wide_to_utf8(const std::wstring &wide)
{
    return from_wide(CP_UTF8, wide, "\xEF\xBF\xBD");
}

#endif
