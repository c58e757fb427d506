// The add-in library, loaded as the host loads it (library.cpp): dlopen on POSIX systems,
// LoadLibrary on Windows.
#ifndef HOSTSIM_LIBRARY_H
#define HOSTSIM_LIBRARY_H

#include <string>

// A handle, or null with the reason in error.
void *load_library(const std::string &path, std::string &error);
void *library_symbol(void *library, const char *name);
void unload_library(void *library);

#endif
