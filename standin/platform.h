// What differs between the platforms the stand-in runs on: text conversions and loading the
// add-in library. platform_posix.cpp (iconv, dlopen) and platform_win32.cpp (code page 20932,
// LoadLibrary) each implement all of it.
#ifndef STANDIN_PLATFORM_H
#define STANDIN_PLATFORM_H

#include <string>

#include "api.h"

// EUC-JP to wide: an invalid byte sequence becomes U+FFFD.
STANDIN_API std::wstring euc_to_wide(const std::string &euc);
// Wide to EUC-JP: a character without an EUC-JP form becomes '?'.
STANDIN_API std::string wide_to_euc(const std::wstring &wide);
// UTF-8 to wide and back: invalid UTF-8 becomes U+FFFD.
STANDIN_API std::wstring utf8_to_wide(const std::string &utf8);
STANDIN_API std::string wide_to_utf8(const std::wstring &wide);

// The add-in library: a handle, or null with the reason in error.
STANDIN_API void *load_library(const std::string &path, std::string &error);
STANDIN_API void *library_symbol(void *library, const char *name);
STANDIN_API void unload_library(void *library);

#endif
