// The stand-in host's one session object and the few services every host area shares:
// the transcript, the user's acts, number formatting and the object ledger.
#ifndef STANDIN_SESSION_H
#define STANDIN_SESSION_H

#include <string>
#include <vector>

#include "standin.h"
#include "api.h"
#include "script.h"
#include "text.h"
#include "ui.h"
#include "model.h"
#include "models.h"
#include "scene.h"
#include "elements.h"
#include "selection.h"

// A fault plan (hostsim --fail-call, --fail-from): the add-in's toolkit calls are numbered from
// 1 as they come, releases of host objects (the four ...Free calls) left out; call `first`
// answers `status` without doing anything, and with `onwards` so does every later one.
struct FaultPlan {
    long first = 0;   // 0: no call fails
    bool onwards = false;
    int status = -1;                // PRO_TK_GENERAL_ERROR
    long calls = 0;                 // numbered calls so far
    const void *anchor = nullptr;   // the add-in's user_initialize_plus, for call sites
    bool logging = false;           // keep a record of every call
    std::vector<CallRecord> log;
    FaultFork fork = nullptr;       // a fault sweep's: called before each numbered call
};

// Host variants (hostsim --host-variant, session/variants.cpp): the stand-in bent the way a
// host that reads the contract differently would; docs/host-assumptions.md names each one.
struct HostVariants {
    bool csys_offset = false;       // every part's CS0 sits 10 units along its model's x axis
    bool name_case = false;         // new csys names unique only with case kept
    bool long_input = false;        // the line input answers up to 200 characters
    bool visit_status = false;      // a visit hands its action PRO_TK_NO_ERROR
    bool deep_pick = false;         // a pick is handed over whatever the add-in's filter says
    bool missing_element = false;   // a missing element answers PRO_TK_GENERAL_ERROR
    bool narrow_backslash = false;  // a backslash's narrow form is '?'
};

struct Session {
    std::string text_dir;        // the add-in's text directory (message files, menus/)
    bool interactive = false;    // acts come from a person at a terminal
    bool strict = false;         // --strict
    bool unsaved = false;        // the models changed since they were loaded or last saved
    bool saves_at_end = false;   // the runner saves the models when the session ends (--save)
    ScriptState script;          // session/script.cpp
    TextState text;              // calls/text.cpp
    UiState ui;                  // calls/ui.cpp
    ModelState models;           // calls/model.cpp, scene/
    ElementState elements;       // calls/elements.cpp
    SelectionState selections;   // calls/selection.cpp
    FaultPlan faults;            // session/session.cpp
    HostVariants variants;       // session/variants.cpp
    struct {
        WriteAct save = nullptr, view = nullptr;
    } writers;   // the runner's, for the acts save and view (set_write_acts)
};

// The one session: the library's own object, made before hostsim's or a test's code runs.
STANDIN_API extern Session the_session;
inline Session &session()
{
    return the_session;
}

// ---- transcript (standard output) ------------------------------------------------------
STANDIN_API void transcript_line(const std::string &utf8);   // one line, a line break added
// Fixed decimals and never "-0.000..." so transcripts are the same on every build.
STANDIN_API std::string format_number(double v, int decimals = 6);

// ---- the user's acts ---------------------------------------------------------------------
struct Act {
    std::string verb;    // "menubar", "menu", "leave", "pick", "pick-quit", "type", ...
    std::string text;    // the rest of the line (UTF-8), may be empty
    std::string where;   // "FILE:LINE" (or "stdin:LINE")
    std::string line;    // the act as written
};
// The acts are read and run by wait_for (script.h), with the act table of what the host waits
// for.
// An act that does not fit what the host asks for: the acts end there, failed (acts_status),
// and the caller's next read finds them ended.
STANDIN_API void script_error(const Act &act, const std::string &why);
// The acts end here, failed with why (acts_status): the session closes as at their end, with
// nothing more in the transcript once the host next reads an act.
STANDIN_API void fail_acts(const std::string &why);
// An act the host cannot take: ends a script (script_error), or tells a person (and a script
// under a fault plan) why on standard error; the caller then reads the next act.
STANDIN_API void refuse_act(const Act &act, const std::string &why);
// Whether text holds a C0 control character or DEL, which no name may hold.
STANDIN_API bool has_control_character(const std::string &text);

// Whether such an act is told on stderr and passed over instead: with a person at the
// terminal, and under a fault plan, where a failed call may leave the host waiting for
// something other than what the script goes on with.
STANDIN_API bool misfits_passed_over();

// ---- every toolkit call ---------------------------------------------------------------------
// Each exported call (but the two string conversions) starts with TOOLKIT_CALL: it counts the
// call and, when a fault plan says so, makes it fail at once with the planned status. The
// return address is the caller's call site. A release (a host frees what it is handed back; a
// release that failed could only leak) is logged but never counted nor failed.
constexpr bool is_release(const char *name)
{
    const char *const releases[] = {"ProElementFree", "ProElempathFree", "ProSelectionFree",
                                    "ProValueFree"};
    for (const char *release : releases) {
        std::size_t i = 0;
        while (name[i] != 0 && name[i] == release[i])
            ++i;
        if (name[i] == release[i])
            return true;
    }
    return false;
}
// A call under a fault plan or a call log: whether it fails (its status then in status), and
// its record kept (session/session.cpp).
bool call_watched(const char *name, long number, int &status, const void *site);
// Counts the call (a release is number 0); most calls are neither planned to fail nor logged.
inline bool call_fails(const char *name, bool release, int &status, const void *site)
{
    FaultPlan &plan = session().faults;
    long number = release ? 0 : ++plan.calls;
    return (plan.first > 0 || plan.logging || plan.fork) &&
           call_watched(name, number, status, site);
}
#define TOOLKIT_CALL(name)                                                                         \
  do {                                                                                             \
    constexpr bool release_ = is_release(name);                                                    \
    int injected_status_;                                                                          \
    if (call_fails(name, release_, injected_status_, __builtin_return_address(0)))                 \
      return injected_status_;                                                                     \
  } while (0)

// ---- ledger: host objects the add-in allocated and has not freed ---------------------
// Says what is alive in a host: line (nothing when all is freed); returns how many.
STANDIN_API int report_alive_objects();

#endif
