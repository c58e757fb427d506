// The stand-in host as a runner drives it: the one header hostsim reaches the session through.
// A run goes: begin_session, plan faults, load the scene, open the acts, start the add-in,
// play_acts, stop the add-in, then save, write the call log and the page, and read the leaks.
// Everything else in the stand-in is its own; the models themselves are the scene library's
// (scene/model.h), read here but never changed by the runner.
#ifndef STANDIN_STANDIN_H
#define STANDIN_STANDIN_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "changes.h"
#include "env.h"
#include "model.h"
#include "occurrences.h"
#include "shown.h"   // shown_input
#include "status.h"

// ---- the session ------------------------------------------------------------------------------
struct SessionOptions {
    std::string text_dir;       // the add-in's text directory (message files, menus/)
    bool strict = false;        // acts that do not fit end the session (--strict)
    bool interactive = false;   // acts come from a person at a terminal
    bool saves_at_end = false;  // the models are saved when the session ends (--save); without
                                // it a person ending a session that changed them is asked where
};
STANDIN_API void begin_session(const SessionOptions &options);
STANDIN_API bool session_interactive();
// At start-up: the text folder dir is a folder and every file in it and in its menus/ can be
// read; refused with the one that cannot, and why. Read through env (env.h).
STANDIN_API Status check_text_dir(const std::string &dir, Env &env = system_env());

// ---- fault plans and the call log ---------------------------------------------------------------
// The add-in's toolkit calls are numbered from 1 as they come, releases of host objects (the
// four ...Free calls) left out. Call `first` answers `status` without doing anything, and with
// `onwards` so does every later one.
STANDIN_API void plan_fault(long first, int status, bool onwards);
// A fault sweep: fork is called before each numbered call, with its number, and may fork runs
// that fail it (plan_fault in the forked run, which sets no fork of its own); the call goes on
// as planned once fork returns. A fork that fails ends the sweep: the acts end there, failed
// with its status (acts_status), and no call forks again. nullptr: none.
using FaultFork = Status (*)(long call);
STANDIN_API void fork_before_calls(FaultFork fork);
// Keeps a record of every toolkit call; call sites are told as offsets from anchor (the
// add-in's user_initialize_plus).
STANDIN_API void keep_call_log(bool keep);
STANDIN_API void set_call_anchor(const void *anchor);
// One toolkit call the add-in made: its number in the fault plan (0 for a release, which is
// never failed), its name, the call site as an offset from the anchor, and whether the plan
// failed it.
struct CallRecord {
    long number;
    const char *name;
    long long site;
    bool failed;
};
STANDIN_API const std::vector<CallRecord> &call_log();
STANDIN_API long toolkit_calls();   // numbered calls so far

// ---- host variants (session/variants.cpp) -------------------------------------------------------
// Whether each name of a comma-separated list is a host variant's; false, with error naming the
// first that is not, when one is unknown or empty ("", "a,", ",a", "a,,b").
STANDIN_API bool check_host_variants(const std::string &names, std::string &error);
// Bends the stand-in the way a host that reads the contract differently would, for each name of
// a comma-separated list (docs/hostsim.md), none for no text at all; false, with error as
// check_host_variants says it, for a name unknown or empty.
STANDIN_API bool set_host_variants(const std::string &names, std::string &error);
// The names known, comma-separated.
STANDIN_API std::string host_variant_names();
// Bends the models just loaded as the variants say (csys-offset).
STANDIN_API void bend_loaded_models();

// ---- the scene ----------------------------------------------------------------------------------
// The session's models from a scene file ("-": standard input) or text, and back. A failed
// load leaves the models as they were; its message names the file and where in it.
STANDIN_API Status load_scene(const std::string &path);
STANDIN_API Status load_scene_text(const std::string &json, const std::string &file_name);
STANDIN_API Status save_scene(const std::string &path);
// Whether the models changed (a coordinate system made, a component redefined) since they were
// loaded or last saved.
STANDIN_API bool models_unsaved();
STANDIN_API bool write_scene(std::FILE *out);
STANDIN_API std::string scene_text();
// The model named (ASCII case ignored) becomes the current one; false with error when there
// is none.
STANDIN_API bool make_current(const std::string &name, std::string &error);
// The session's models as they are now.
STANDIN_API const ModelState &session_models();

// ---- the acts ----------------------------------------------------------------------------------
// Reads the acts from the file at path, or from standard input for "-"; the file is opened and
// read through env (env.h), which lives as long as the acts are read.
STANDIN_API Status open_script(const std::string &path, Env &env = system_env());
// Reads one line a person types after showing them prompt; false at the end of the input.
using LineReader = bool (*)(const std::string &prompt, std::string &line);
// A person's line editor (hostsim's terminal); without one, a person's lines are read from
// standard input after a prompt on standard error.
STANDIN_API void set_line_reader(LineReader reader);
// The acts at the top, until they run out: menubar commands and changes of the current model;
// then every menu still open is left.
STANDIN_API void play_acts();
// Why the acts could not go on, when they could not: an act that does not fit what the host
// waited for ("FILE:LINE: ACT: WHY"), acts that are no text or too long ("FILE:LINE: WHY").
// The session then closed as at the end of the acts, its transcript ending at the failure;
// the runner tells the message on standard error and ends with status 2, saving nothing.
STANDIN_API Status acts_status();
// The acts `save [FILE]` and `view [FILE]`, which fit whenever an act is read: the runner
// writes the models or the 3D page to FILE (its default when the act leaves it out) and tells
// the person, or answers false with why in error, which the act is refused with.
using WriteAct = bool (*)(const std::string &file, std::string &error);
STANDIN_API void set_write_acts(WriteAct save, WriteAct view);
// Completing the last word of `before` (the line up to the cursor): the words that may stand
// in its place, from byte `start` on. Verbs that fit now and look verbs; the menu's buttons;
// menubar menus and buttons; model names; pick paths the pick may take (the add-in's filter is
// asked), and any component path for `where`. ASCII case is ignored; words come spelt as the
// host spells them.
struct Completion {
    std::size_t start = 0;
    std::vector<std::string> words;
};
STANDIN_API Completion complete(const std::string &before);
// Every act of the act tables, one line each as help lists them ("  leave                leave
// the menu (its exit action)"); marked: "* " before an act that fits now, two blanks before
// the others.
STANDIN_API std::string act_lines(bool marked);
// "tMenuBar demo, ...": every menubar button as `menubar` takes it.
STANDIN_API std::string menubar_buttons();

// ---- interrupts: SIGINT (Ctrl-C), SIGTERM, SIGHUP ---------------------------------------------
// From then on such a signal ends the acts: the read waiting for one returns at once, and
// every later read finds the acts ended, so the session closes as at the end of a script (the
// menus left, the add-in unloaded, the models saved). A second signal of the same kind ends
// the process at once.
STANDIN_API void end_acts_on_interrupts();
STANDIN_API bool interrupted();
// The exit status that tells it: 128 + the signal's number, 0 without one.
STANDIN_API int interrupt_status();

// ---- the transcript and what is left ------------------------------------------------------------
STANDIN_API void host_line(const std::string &utf8);   // "host: " + text, on standard output
// Why a line of the transcript could not be written to standard output (the first failure's
// reason); empty while every line was.
STANDIN_API std::string transcript_failure();
// Whether host objects the add-in allocated were still alive after a user act.
STANDIN_API bool objects_leaked();

// ---- what the 3D page needs -------------------------------------------------------------------
// Keeps the models as loaded, so that the page can tell what the session changed; until then
// nothing counts as changed or created.
STANDIN_API void remember_loaded_models();
// How the session changed o, an occurrence of top (one of session_models()), since the load:
// where it was then, and whether it moved beyond the tolerance or was constrained in place.
STANDIN_API OccurrenceChange change_since_load(const Model &top, const Occurrence &o);
// Whether the session created the feature `id` of the model.
STANDIN_API bool created_since_load(const Model &model, int id);
// The layout part among the top assembly's occurrences, and the csys placements are offset
// from: where the session created offset csys; otherwise the part and csys a scene names
// before any name setting changes them. model -1 when there is none.
struct LayoutPart {
    long model = -1;   // index into session_models().models
    int base = 0;      // its base csys's feature id
};
STANDIN_API LayoutPart layout_part(const std::vector<Occurrence> &occurrences);

#endif
