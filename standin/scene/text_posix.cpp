// Text between EUC-JP, UTF-8 and wide on POSIX, through iconv.
#ifndef _WIN32

#  include "platform.h"

#  include <iconv.h>

#  include <cerrno>
#  include <cstring>
#  include <map>
#  include <utility>

namespace {

// The converter from one code set to another, opened once for the whole process: opening one
// costs far more than converting a name. The table lives as long as the process (never
// destroyed, so a conversion in another object's destructor still finds it, and the
// converters stay reachable to the leak checker).
iconv_t converter(const char *to, const char *from)
{
    static auto *opened = new std::map<std::pair<std::string, std::string>, iconv_t>();
    auto it = opened->find({to, from});
    if (it == opened->end())
        it = opened->emplace(std::make_pair(to, from), iconv_open(to, from)).first;
    return it->second;
}

// Converts in to the code set `to`, putting `bad` (already in `to`) in for every input unit
// that cannot be converted; an input unit is `unit` bytes wide.
std::string convert(const char *to, const char *from, const std::string &in, size_t unit,
                    const std::string &bad)
{
    iconv_t cd = converter(to, from);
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
        out.append(buffer, dst - buffer);
        if (done == (size_t)-1 && errno != E2BIG) {   // EILSEQ or EINVAL: skip one unit
            size_t skip = left < unit ? left : unit;
            src += skip;
            left -= skip;
            out += bad;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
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

const std::string replacement_wide = wide_bytes(L"\xFFFD");

// ASCII reads the same in EUC-JP, UTF-8 and wide text, so such text (most names) is copied
// without a converter.
template <class To, class From>
bool ascii_copy(const From &from, To &to)
{
    if (ascii_length(from.c_str()) != static_cast<long>(from.size()))
        return false;
    to.assign(from.begin(), from.end());
    return true;
}

// Narrow text of the code set `from` as wide text; an invalid byte becomes U+FFFD.
std::wstring narrow_to_wide(const char *from, const std::string &narrow)
{
    std::wstring wide;
    if (!ascii_copy(narrow, wide))
        wide = bytes_wide(convert("WCHAR_T", from, narrow, 1, replacement_wide));
    return wide;
}

// Wide text in the code set `to`; a character it has no form for becomes `bad`.
std::string wide_to_narrow(const char *to, const std::wstring &wide, const std::string &bad)
{
    std::string narrow;
    if (!ascii_copy(wide, narrow))
        narrow = convert(to, "WCHAR_T", wide_bytes(wide), sizeof(wchar_t), bad);
    return narrow;
}

}   // namespace

std::wstring euc_to_wide(const std::string &euc)
{
    return narrow_to_wide("EUC-JP", euc);
}

std::string wide_to_euc(const std::wstring &wide)
{
    return wide_to_narrow("EUC-JP", wide, "?");
}

std::wstring utf8_to_wide(const std::string &utf8)
{
    return narrow_to_wide("UTF-8", utf8);
}

std::string wide_to_utf8(const std::wstring &wide)
{
    return wide_to_narrow("UTF-8", wide, "\xEF\xBF\xBD");
}

#endif
