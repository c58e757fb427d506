// What hostsim and the unit tests reach inside the stand-in library besides the toolkit calls.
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
