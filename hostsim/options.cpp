// hostsim's command line, and the checks on the files it names made before the session starts.
#include "hostsim.h"
#include "output.h"
#include "standin.h"
#include "view.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char *const footer =
    "Without --script, with a terminal on standard input, a person types the acts (help lists\n"
    "them; Ctrl-D ends the session). Without --script and without a terminal, standard input\n"
    "is the script.\n"
    "\n"
    "Exit status: 0 the session ran to its end; 2 bad usage, a bad scene, script or\n"
    "registration file, or an act that does not fit; 3 host objects leaked (--strict);\n"
    "128 + N the session was ended in order by signal N (Ctrl-C: 130).";

// An empty path names no file: refused, rather than taken as "not given".
std::string not_empty(std::string &path)
{
    return path.empty() ? "an empty path names no file" : "";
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

}  // namespace

int parse_options(int argc, char **argv, Options &options)
{
    options.registry = DEFAULT_REGISTRY;
    CLI::App app("hostsim: runs the add-in in the stand-in host");
    app.footer(footer);
    app.option_defaults()->disable_flag_override();   // --strict=yes is refused, not taken
    CLI::Validator path(not_empty, "PATH", "path");
    app.add_option("--scene", options.scene,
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
    app.add_flag("--count-calls", options.count_calls, "tell the number of toolkit calls on stderr");
    app.add_option("--call-log", options.call_log, "write every toolkit call of the add-in here")
        ->check(path);
    app.add_option("--host-variant", options.host_variants,
                   "NAME[,NAME...]: bend the stand-in as another host would (" +
                       host_variant_names() + ")");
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
    return read;
}

}  // namespace

void check_outputs(const Options &options, const Registry &registry)
{
    const std::pair<const char *, const std::string *> outputs[] = {
        {"--save", &options.save}, {"--call-log", &options.call_log}, {"--view", &options.view}};
    if (!options.view.empty() && !view_page_built())
        fail("--view " + options.view + ": this hostsim is built without the 3D page "
             "(cmake -DHOSTSIM_BUILD_VIEW=ON builds it)");
    const auto read = inputs(options, registry);
    std::vector<std::pair<const char *, const std::string *>> checked;
    for (const auto &[option, path] : outputs) {
        if (path->empty())
            continue;
        std::string error;
        if (!check_output(*path, error))
            fail(std::string(option) + " " + error);
        for (const auto &[input, what] : read)
            if (!input.empty() && same_file(*path, input))
                fail(std::string(option) + " " + *path + ": names " + what +
                     "; it is read, never written");
        for (const auto &[other, other_path] : checked)
            if (same_file(*path, *other_path))
                fail(std::string(option) + " " + *path + ": names the file of " + other + " too");
        checked.push_back({option, path});
    }
}
