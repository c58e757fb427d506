// What the runner's modules share: its options and the steps main runs, each answering a Status.
#ifndef HOSTSIM_HOSTSIM_H
#define HOSTSIM_HOSTSIM_H

#include <string>
#include <utility>
#include <vector>

#include "status.h"

struct Options {
    std::string scene, script, save, registry;
    std::string fail_call, fail_from, call_log, view, host_variants;
    std::string fault_sweep, sweep_statuses;
    bool strict = false, count_calls = false;
    // Not an option: a person types the acts, so the line editor's files are read and written.
    bool at_terminal = false;
};

// "1.0.0 (commit ...)": written by the build (cmake/project_version.cmake).
extern const char project_version[];

// Reads the command line (options.cpp); answers the exit status when the run ends here
// (--help: 0, a bad option: 2), -1 when the session should run.
int parse_options(int argc, char **argv, Options &options);
// hostsim FILE.stp (step_scene.cpp): a STEP file as the scene is imported with hostsim-import
// into FILE.json beside it, which then becomes the scene; refused when it cannot be.
Status import_step_scene(Options &options);
// The add-in's registration file (registry.cpp): `library PATH` and `text_dir PATH`.
struct Registry {
    std::string library, text_dir;
};
Status read_registry(const std::string &path, Registry &registry);

// Refused unless every file the session will write can be written, and none of them is
// another of them or a file the session reads or writes (the scene, the script, the
// registration file, the add-in library, the add-in's text files; at the terminal the line
// editor's history and start-up file).
Status check_outputs(const Options &options, const Registry &registry);
// The outputs the options name, each with its option ("--save" and the path given, maybe empty).
using Output = std::pair<const char *, const std::string *>;
std::vector<Output> outputs(const Options &options);
// Why path cannot be written as what ("--save"; empty for an act, whose line names it) writes:
// it cannot be written, or it is a file the session reads or the file of one of others ("PATH:
// names the scene; ..."); empty when it can.
std::string output_refused(const std::string &what, const std::string &path, const Options &options,
                           const Registry &registry, const std::vector<Output> &others);

// The acts save and view (acts.cpp): the models and the 3D page written mid-session, to the
// files of --save and --view unless the act names one, through the same checks.
void offer_write_acts(const Options &options, const Registry &registry);

// Fault plans and the call log (faults.cpp).
Status plan_fault_option(const std::string &option, const std::string &text, bool onwards);
Status write_call_log(const std::string &path);
// --fault-sweep DIR: before each numbered toolkit call K, one run forked a plan (--fail-call K,
// --fail-from K, --fail-call K:STATUS for each of --sweep-statuses), each played to its end;
// every run's transcript, standard error, models and call log in DIR/RUN/out, err,
// saved.json and calls (RUN: clean, fail-call.K, fail-from.K, fail-call.K:STATUS), a forked
// run's end in DIR/RUN/status ("exit N" or "signal N"). Sets the options' files to the clean
// run's. A sweep that cannot go on ends the session with its status (acts_status).
Status begin_fault_sweep(Options &options);

#endif
