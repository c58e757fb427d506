// hostsim's command line, and the checks on the files it names made before the session starts.
#include "hostsim.h"
#include "nearest.h"
#include "output.h"
#include "standin.h"
#include "terminal.h"
#include "view.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// After the options and the acts (footer): how the acts are read, and the exit statuses.
const char *const reading_and_statuses =
    "Without --script, with a terminal on standard input, a person types the acts (help lists\n"
    "them; Ctrl-C cancels the line, a pick or a line input; Ctrl-D, or quit at the top, ends\n"
    "the session; without --save, one that changed the models asks first where to save them).\n"
    "Without --script and without a terminal, standard input is the script.\n"
    "\n"
    "Exit status: 0 the session ran to its end; 2 bad usage, a bad scene, script or\n"
    "registration file, or an act that does not fit; 3 host objects leaked (--strict);\n"
    "128 + N the session was ended in order by signal N (Ctrl-C in a script: 130).";

// After the options: the acts as the act tables hold them, then how they are read.
std::string footer()
{
    return "Acts, one a line of a script or typed at the terminal (help tells which fit now):\n" +
           act_lines(false) + "\n" + reading_and_statuses;
}

// An empty path names no file: refused, rather than taken as "not given".
std::string not_empty(std::string &path)
{
    return path.empty() ? "an empty path names no file" : "";
}

// Every name of a --host-variant list is a variant's: an empty one is refused wherever it
// stands, the whole value left empty too.
std::string known_variants(std::string &names)
{
    std::string error;
    check_host_variants(names, error);
    return error;
}

// Whether a and b are one file that a write would replace (a regular file, or a file still
// to be made); devices, pipes and standard output may be named twice.
bool same_file(const std::string &a, const std::string &b)
{
    std::error_code ec;
    if (a == "-" || b == "-")
        return false;
    fs::file_status sa = fs::status(a, ec), sb = fs::status(b, ec);
    if (sa.type() != fs::file_type::not_found && sa.type() != fs::file_type::regular)
        return false;
    if (sa.type() == fs::file_type::regular && sb.type() == fs::file_type::regular)
        return fs::equivalent(a, b, ec);
    return sa.type() == sb.type() && fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// One line: the project's version (and the commit it was built from) and the libraries built in.
std::string version_line()
{
    std::string line = std::string("hostsim ") + project_version +
                       "; built with CLI11 " CLI11_VERSION + ", nlohmann_json " +
                       std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
                       std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
                       std::to_string(NLOHMANN_JSON_VERSION_PATCH);
#ifdef LIBEDIT_VERSION
    line += ", libedit " LIBEDIT_VERSION;
#endif
#ifdef THREE_VERSION
    line += ", three.js " THREE_VERSION " (in the 3D page)";
#endif
    return line;
}

// What the parser left over: an option it does not know, named alone (not the value after it,
// nor `=VALUE`) with the options nearest to it, or an argument after the scene.
std::string left_over(const CLI::App &app, const std::vector<std::string> &extras)
{
    std::vector<std::string> known;
    for (const CLI::Option *option : app.get_options())
        for (const std::string &name : option->get_lnames())
            known.push_back("--" + name);
    for (const std::string &extra : extras)
        if (extra.size() > 1 && extra[0] == '-') {
            std::string name = extra.substr(0, extra.find('='));
            return "unknown option " + name + did_you_mean(name, known);
        }
    return "one scene at a time: " + extras.front() + " is one argument too many";
}

}   // namespace

int parse_options(int argc, char **argv, Options &options)
{
    options.registry = DEFAULT_REGISTRY;
    CLI::App app("hostsim: runs the add-in in the stand-in host");
    app.footer(footer());
    app.option_defaults()->disable_flag_override();   // --strict=yes is refused, not taken
    CLI::Validator path(not_empty, "PATH", "path");
    app.add_option("SCENE,--scene", options.scene,
                   "models in session (JSON); - for standard input; required")
        ->check(path);
    app.add_option("--script", options.script,
                   "the user's acts, one a line; - for standard input; left out: the terminal")
        ->check(path);
    app.add_option("--save", options.save,
                   "write the models here after the session; - for standard output")
        ->check(path);
    app.add_option("--addin", options.registry, "registration file of the add-in")
        ->capture_default_str()
        ->check(path);
    app.add_option("--view", options.view, "write a 3D page of the top assembly here (HTML)")
        ->check(path);
    app.add_flag("--strict", options.strict, "exit 3 when host objects leak");
    app.add_option("--fail-call", options.fail_call,
                   "K[:STATUS]: the add-in's K-th toolkit call fails");
    app.add_option("--fail-from", options.fail_from,
                   "K[:STATUS]: every toolkit call from the K-th fails")
        ->excludes("--fail-call");
    app.add_flag("--count-calls", options.count_calls,
                 "tell the number of toolkit calls on stderr");
    app.add_option("--call-log", options.call_log, "write every toolkit call of the add-in here")
        ->check(path);
    app.add_option("--fault-sweep", options.fault_sweep,
                   "DIR: every toolkit call failed in turn, alone and onwards, each in a run "
                   "forked just before it; each run's files in DIR")
        ->check(path)
        ->excludes("--fail-call")
        ->excludes("--fail-from")
        ->excludes("--save")
        ->excludes("--call-log")
        ->excludes("--view");
    app.add_option("--sweep-statuses", options.sweep_statuses,
                   "STATUS[,STATUS...]: with --fault-sweep, each call also failed alone with each")
        ->needs("--fault-sweep");
    app.add_option("--host-variant", options.host_variants,
                   "NAME[,NAME...]: bend the stand-in as another host would (" +
                       host_variant_names() + ")")
        ->check(CLI::Validator(known_variants, "", "host variants"));
    app.set_version_flag("--version", version_line(),
                         "the version, its commit and the libraries built in");
    // An unknown option is told here, with the nearest known ones, rather than by the parser.
    app.allow_extras();
    try {
        app.parse(argc, argv);
        if (!app.remaining().empty()) {
            std::fprintf(stderr, "hostsim: %s\nRun with --help for more information.\n",
                         left_over(app, app.remaining()).c_str());
            return 2;
        }
        // Checked here rather than by the parser, which would report a missing scene before
        // an unknown option that may be a misspelt --scene.
        if (options.scene.empty())
            throw CLI::RequiredError("--scene");
    } catch (const CLI::Success &e) {   // --help, --version
        app.exit(e);
        // what was asked for and not given is a failure, as a transcript lost is
        if (!std::cout.flush() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "hostsim: the %s could not be written to standard output: %s\n",
                         dynamic_cast<const CLI::CallForVersion *>(&e) ? "version" : "help",
                         std::strerror(errno));
            return 2;
        }
        return 0;
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return 2;
    }
    return -1;
}

namespace {

// Every file the session reads, each with what it is to the user.
std::vector<std::pair<std::string, std::string>> inputs(const Options &options,
                                                        const Registry &registry)
{
    std::vector<std::pair<std::string, std::string>> read = {
        {options.scene, "the scene"},
        {options.script, "the script"},
        {options.registry, "the registration file"},
        {registry.library, "the add-in library"}};
    for (const char *folder : {"", "menus"}) {
        std::error_code ec;
        for (const fs::directory_entry &entry :
             fs::directory_iterator(fs::u8path(registry.text_dir) / folder, ec)) {
            std::string file = entry.path().u8string();
            read.push_back({file, "the add-in's text file " + file});
        }
    }
    if (options.at_terminal)
        read.push_back({terminal_files().settings, "the line editor's start-up file"});
    return read;
}

}   // namespace

std::string output_refused(const std::string &what, const std::string &path,
                           const Options &options, const Registry &registry,
                           const std::vector<Output> &others)
{
    std::string named = (what.empty() ? "" : what + " ");
    if (Status writable = check_output(path); !writable.is_ok())
        return named + writable.message();
    for (const auto &[input, read] : inputs(options, registry))
        if (!input.empty() && same_file(path, input))
            return named + path + ": names " + read + "; it is read, never written";
    std::string history = options.at_terminal ? terminal_files().history : "";
    if (!history.empty() && same_file(path, history))
        return named + path +
               ": names the history of the acts typed, which hostsim writes when the session "
               "ends";
    for (const auto &[other, other_path] : others)
        if (!other_path->empty() && same_file(path, *other_path))
            return named + path + ": names the file of " + other + " too";
    return "";
}

std::vector<Output> outputs(const Options &options)
{
    return {
        {"--save", &options.save}, {"--call-log", &options.call_log}, {"--view", &options.view}};
}

Status check_outputs(const Options &options, const Registry &registry)
{
    if (!options.view.empty() && !view_page_built())
        return Status::error("--view " + options.view +
                             ": this hostsim is built without the 3D page "
                             "(cmake -DHOSTSIM_BUILD_VIEW=ON builds it)");
    std::vector<Output> checked;
    for (const Output &output : outputs(options)) {
        if (output.second->empty())
            continue;
        std::string why = output_refused(output.first, *output.second, options, registry, checked);
        if (!why.empty())
            return Status::error(why);
        checked.push_back(output);
    }
    return Status();
}
