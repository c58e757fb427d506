// The stand-in host's one session object and the few services every host area shares:
// the transcript, the user's acts, number formatting and the object ledger.
#ifndef STANDIN_SESSION_H
#define STANDIN_SESSION_H

#include <string>
#include <vector>

#include "api.h"
#include "script.h"
#include "text.h"
#include "ui.h"
#include "model.h"
#include "elements.h"
#include "selection.h"

struct Session {
    std::string text_dir;      // the add-in's text directory (message files, menus/)
    bool interactive = false;  // acts come from a person at a terminal
    bool strict = false;       // --strict
    ScriptState script;        // standin/script.cpp
    TextState text;            // standin/text.cpp
    UiState ui;                // standin/ui.cpp
    ModelState models;         // standin/model.cpp, standin/scene.cpp
    ElementState elements;     // standin/elements.cpp
    SelectionState selections; // standin/selection.cpp
};

STANDIN_API Session &session();

// ---- transcript (standard output) ------------------------------------------------------
STANDIN_API void transcript_line(const std::string &utf8);   // one line, a line break added
STANDIN_API void host_line(const std::string &utf8);         // "host: " + text
// Fixed decimals and never "-0.000..." so transcripts are the same on every build.
STANDIN_API std::string format_number(double v, int decimals = 6);

// ---- the user's acts ---------------------------------------------------------------------
enum class Waiting { Command, Menu, Pick, Text };
struct Act {
    std::string verb;    // "menubar", "menu", "leave", "pick", "pick-quit", "type", ...
    std::string text;    // the rest of the line (UTF-8), may be empty
    std::string where;   // "FILE:LINE" (or "stdin:LINE")
    std::string line;    // the act as written
};
// The next act while the host waits for `what`; false at the end of the acts.
STANDIN_API bool next_act(Waiting what, Act &act);
// Reads the acts from the file at path, or from standard input for "-".
STANDIN_API bool open_script(const std::string &path, std::string &error);
// An act that does not fit what the host asks for: message to stderr, exit status 2.
[[noreturn]] STANDIN_API void script_error(const Act &act, const std::string &why);

// ---- every toolkit call ---------------------------------------------------------------------
// Each exported call (but the two string conversions) starts with TOOLKIT_CALL: it counts the
// call and, when a fault plan says so, makes it fail at once with the planned status.
bool call_fails(const char *name, int &status);
#define TOOLKIT_CALL(name)                         \
    do {                                           \
        int injected_status_;                      \
        if (call_fails(name, injected_status_))    \
            return injected_status_;               \
    } while (0)

// ---- ledger: host objects the add-in allocated and has not freed ---------------------
// Says what is alive in a host: line (nothing when all is freed); returns how many.
STANDIN_API int report_alive_objects();

#endif
