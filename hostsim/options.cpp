// hostsim's command line.
#include "hostsim.h"

#include <CLI/CLI.hpp>

namespace {

const char *const footer =
    "Without --script, with a terminal on standard input, a person types the acts (help lists\n"
    "them; Ctrl-D ends the session). Without --script and without a terminal, standard input\n"
    "is the script.\n"
    "\n"
    "Exit status: 0 the session ran to its end; 2 bad usage, a bad scene, script or\n"
    "registration file, or an act that does not fit; 3 host objects leaked (--strict).";

}  // namespace

int parse_options(int argc, char **argv, Options &options)
{
    options.registry = DEFAULT_REGISTRY;
    CLI::App app("hostsim: runs the add-in in the stand-in host");
    app.footer(footer);
    app.option_defaults()->disable_flag_override();   // --strict=yes is refused, not taken
    app.add_option("--scene", options.scene, "models in session (JSON); required");
    app.add_option("--script", options.script,
                   "the user's acts, one a line; - for standard input; left out: the terminal");
    app.add_option("--save", options.save, "write the models here after the session");
    app.add_option("--addin", options.registry, "registration file of the add-in")
        ->capture_default_str();
    app.add_option("--view", options.view, "write a 3D page of the top assembly here (HTML)");
    app.add_flag("--strict", options.strict, "exit 3 when host objects leak");
    app.add_option("--fail-call", options.fail_call,
                   "K[:STATUS]: the add-in's K-th toolkit call fails");
    app.add_option("--fail-from", options.fail_from,
                   "K[:STATUS]: every toolkit call from the K-th fails")
        ->excludes("--fail-call");
    app.add_flag("--count-calls", options.count_calls, "tell the number of toolkit calls on stderr");
    app.add_option("--call-log", options.call_log, "write every toolkit call of the add-in here");
    try {
        app.parse(argc, argv);
        // Checked here rather than by the parser, which would report a missing --scene before
        // an unknown option that may be a misspelt --scene.
        if (options.scene.empty())
            throw CLI::RequiredError("--scene");
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return 2;
    }
    return -1;
}
