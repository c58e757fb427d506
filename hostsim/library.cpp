// Loading the add-in: dlopen, or on Windows LoadLibraryExW with the path turned as Windows
// takes it.
#include "library.h"

#ifdef _WIN32
#  include "platform.h"   // path_wide, system_reason

#  include <windows.h>

void *load_library(const std::string &path, std::string &error)
{
    // The add-in's own directory is searched for the libraries it imports.
    HMODULE library =
        LoadLibraryExW(path_wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        DWORD code = GetLastError();
        error = path + ": cannot load (error " + std::to_string(code) + ") " + system_reason(code);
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

#else
#  include <dlfcn.h>

void *load_library(const std::string &path, std::string &error)
{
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
