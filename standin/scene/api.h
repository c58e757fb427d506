// STANDIN_API marks what hostsim and the tests reach inside the stand-in library besides the
// toolkit calls; those carry the toolkit's own PRO_API (host/toolkit.h) and nothing else does.
#ifndef STANDIN_API_H
#define STANDIN_API_H

#ifdef _WIN32
#  ifdef TOOLKIT_BUILD
#    define STANDIN_API __declspec(dllexport)
#  else
#    define STANDIN_API __declspec(dllimport)
#  endif
#else
#  define STANDIN_API __attribute__((visibility("default")))
#endif

#endif
