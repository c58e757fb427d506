// Text conversions through iconv and loading the add-in with dlopen.
#ifndef _WIN32

#include "platform.h"

#include <dlfcn.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// Converts in to the code set `to`, putting `bad` (already in `to`) in for every input unit
// that cannot be converted; an input unit is `unit` bytes wide.
std::string convert(const char *to, const char *from, const std::string &in, size_t unit,
                    const std::string &bad)
{
    // When iconv does not know one of the code sets, the result is an empty string, the same as
    // for empty input.
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        return std::string();
    std::string out;
    char buffer[256];
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char *dst = buffer;
        size_t room = sizeof buffer;
        size_t done = iconv(cd, &src, &left, &dst, &room);
        // Whatever was converted before a stop is kept first, so that a replacement lands in its
        // right place. A full buffer (E2BIG) only means another round, since src and left have
        // already moved on.
        out.append(buffer, dst - buffer);
        // errno counts only when iconv returned -1. EUC-JP "A", 0xFF, "B" gives A, then bad for
        // the skipped byte, then B. Capping skip at left keeps the unsigned count from wrapping on
        // a cut-off unit.
        if (done == (size_t)-1 && errno != E2BIG) {   // EILSEQ or EINVAL: skip one unit
            size_t skip = left < unit ? left : unit;
            src += skip;
            left -= skip;
            out += bad;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}

std::string wide_bytes(const std::wstring &wide)
{
    return std::string(reinterpret_cast<const char *>(wide.data()), wide.size() * sizeof(wchar_t));
}

std::wstring bytes_wide(const std::string &bytes)
{
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(&wide[0], bytes.data(), wide.size() * sizeof(wchar_t));
    return wide;
}

// Filled during static initialisation, so the conversions to wide must not be called from another
// file's static initialisers, which may run earlier.
const std::string replacement_wide = wide_bytes(L"\xFFFD");

}  // namespace

std::wstring euc_to_wide(const std::string &euc)
{
    return bytes_wide(convert("WCHAR_T", "EUC-JP", euc, 1, replacement_wide));
}

std::string wide_to_euc(const std::wstring &wide)
{
    // The unit is a whole wchar_t, so skipping a bad character leaves src at the start of the next
    // one.
    return convert("EUC-JP", "WCHAR_T", wide_bytes(wide), sizeof(wchar_t), "?");
}

std::wstring utf8_to_wide(const std::string &utf8)
{
    return bytes_wide(convert("WCHAR_T", "UTF-8", utf8, 1, replacement_wide));
}

std::string wide_to_utf8(const std::wstring &wide)
{
    return convert("UTF-8", "WCHAR_T", wide_bytes(wide), sizeof(wchar_t), "\xEF\xBF\xBD");
}

void *load_library(const std::string &path, std::string &error)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a reason, and not at some later call.
    // RTLD_LOCAL keeps the add-in's symbols from resolving those of libraries loaded afterwards.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        error = dlerror();
    return library;
}

void *library_symbol(void *library, const char *name)
{
    return dlsym(library, name);
}

void unload_library(void *library)
{
    dlclose(library);
}

#endif
