// Valid, unique scene names (scene_names.h).
#include "scene_names.h"

#include <algorithm>

#include "model.h"      // upper_ascii
#include "platform.h"   // the EUC-JP and UTF-8 conversions the stand-in uses

namespace {

bool control(wchar_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The marks of a pick path, which no model name may hold.
bool path_mark(wchar_t c)
{
    return c == L'/' || c == L'[' || c == L']';
}

}   // namespace

std::string valid_name(const std::string &text, std::size_t bytes)
{
    std::wstring wide = utf8_to_wide(text);
    std::string euc = wide_to_euc(wide);
    bool plain =
        euc.size() <= bytes && (wide.empty() || wide[0] != L'#') &&
        std::count(euc.begin(), euc.end(), '?') == std::count(wide.begin(), wide.end(), L'?') &&
        std::none_of(wide.begin(), wide.end(), control) &&
        std::none_of(wide.begin(), wide.end(), path_mark) &&
        (wide.empty() || (wide.front() != L' ' && wide.back() != L' '));
    if (plain)   // the common case, in one conversion
        return text;
    std::wstring kept;
    std::size_t used = 0;
    for (wchar_t c : wide) {
        euc = wide_to_euc(std::wstring(1, c));
        if (control(c) || path_mark(c) || (euc == "?" && c != L'?') ||
            (kept.empty() && (c == L'#' || c == L' '))) {
            c = L'_';
            euc = "_";
        }
        if (used + euc.size() > bytes)
            break;
        used += euc.size();
        kept += c;
    }
    if (!kept.empty() && kept.back() == L' ')
        kept.back() = L'_';   // a blank at either end is dropped from an act
    return wide_to_utf8(kept);
}

bool ModelNames::reserve(const std::string &name)
{
    return !name.empty() && valid_name(name) == name && taken_.insert(upper_ascii(name)).second;
}

std::string ModelNames::claim(const std::string &text, const std::string &fallback)
{
    const std::string &base = text.empty() ? fallback : text;
    std::string name = upper_ascii(valid_name(base));
    for (int n = 2; !taken_.insert(name).second; ++n) {
        std::string suffix = "_" + std::to_string(n);
        name = upper_ascii(valid_name(base, name_bytes - suffix.size())) + suffix;
    }
    return name;
}
