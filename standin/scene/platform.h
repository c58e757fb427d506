// Text between EUC-JP, UTF-8 and wide, which differs between the platforms: text_posix.cpp
// (iconv), text_win32.cpp (code page 20932). The other platform seams of the scene library are
// the file system (env.h) and the memory of large blocks (chunks.h); loading the add-in is the
// runner's (hostsim/library.cpp), catching interrupts the session's
// (standin/session/process.cpp).
#ifndef STANDIN_PLATFORM_H
#define STANDIN_PLATFORM_H

#include <cstddef>
#include <string>

#include "api.h"

// EUC-JP to wide: an invalid byte sequence becomes U+FFFD.
STANDIN_API std::wstring euc_to_wide(const std::string &euc);
// Wide to EUC-JP: a character without an EUC-JP form becomes '?'.
STANDIN_API std::string wide_to_euc(const std::wstring &wide);
// UTF-8 to wide and back: invalid UTF-8 becomes U+FFFD.
STANDIN_API std::wstring utf8_to_wide(const std::string &utf8);
STANDIN_API std::string wide_to_utf8(const std::wstring &wide);
// EUC-JP to UTF-8, as the transcript shows the add-in's text.
inline std::string euc_to_utf8(const std::string &euc)
{
    return wide_to_utf8(euc_to_wide(euc));
}
// The code points UTF-8 text holds (each counted at its first byte), for lining up columns.
inline std::size_t utf8_length(const std::string &utf8)
{
    std::size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The length of text up to its NUL when all of it is ASCII, which reads the same in EUC-JP,
// UTF-8 and wide text and so can be copied unit by unit without a conversion; else -1.
template <class Char>
long ascii_length(const Char *text)
{
    long n = 0;
    for (; text[n] != 0; ++n)
        if (static_cast<unsigned long>(text[n]) >= 0x80)
            return -1;
    return n;
}

#ifdef _WIN32
// A UTF-8 path as Windows takes it: wide, each '/' a '\\'.
STANDIN_API std::wstring path_wide(const std::string &path);
// The system's text for an error code (GetLastError), without its line break.
STANDIN_API std::string system_reason(unsigned long code);
#endif

#endif
