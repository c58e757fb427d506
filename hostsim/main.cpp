// hostsim: loads the add-in as the host does, plays the user's acts and prints the transcript.
#include "toolkit.h"
#include "session.h"
#include "platform.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

struct Registry {
    std::string library, text_dir;
};

[[noreturn]] void fail(const std::string &why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "hostsim: %s\n", why.c_str());
    std::exit(2);
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// `library PATH` and `text_dir PATH` lines, paths relative to the registration file.
Registry read_registry(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        fail("cannot read registration file " + path);
    Registry registry;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string key, value;
        words >> key;
        std::getline(words >> std::ws, value);
        if (key.empty() || key[0] == '#')
            continue;
        if (!value.empty() && value[0] != '/')
            value = directory_of(path) + "/" + value;
        if (key == "library")
            registry.library = value;
        else if (key == "text_dir")
            registry.text_dir = value;
        else
            fail(path + ":" + std::to_string(number) + ": unknown entry " + key);
    }
    if (registry.library.empty() || registry.text_dir.empty())
        fail(path + ": needs a library and a text_dir line");
    return registry;
}

void show_menubar()
{
    for (const MenubarMenu &menu : session().ui.menubar)
        for (const PushButton &button : menu.buttons)
            std::fprintf(stderr, "menubar %s %s\n", wide_to_utf8(euc_to_wide(menu.name)).c_str(),
                         wide_to_utf8(euc_to_wide(button.name)).c_str());
}

// "K" or "K:STATUS": the K-th toolkit call (from 1) fails, with STATUS (not PRO_TK_NO_ERROR) or
// PRO_TK_GENERAL_ERROR.
void plan_fault(const std::string &option, const std::string &text, bool onwards)
{
    FaultPlan &plan = session().faults;
    size_t colon = text.find(':');
    try {
        size_t used = 0;
        plan.first = std::stol(text.substr(0, colon), &used);
        if (used != (colon == std::string::npos ? text.size() : colon) || plan.first < 1)
            throw std::invalid_argument(text);
        if (colon != std::string::npos) {
            plan.status = std::stoi(text.substr(colon + 1), &used);
            if (used != text.size() - colon - 1 || plan.status == PRO_TK_NO_ERROR)
                throw std::invalid_argument(text);
        }
    } catch (const std::exception &) {
        fail(option + " " + text +
             ": expected K or K:STATUS, K a call number from 1, STATUS an error status");
    }
    plan.onwards = onwards;
}

// One line a toolkit call: its number (0: a release, never failed), its name, its call site
// as an offset from user_initialize_plus, and "failed" when the plan failed it.
void write_call_log(const std::string &path)
{
    std::ofstream out(path);
    for (const CallRecord &call : session().faults.log)
        out << call.number << ' ' << call.name << ' ' << call.site << (call.failed ? " failed" : "")
            << '\n';
    if (!out)
        fail("cannot write " + path);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string scene, script, save, registry_path = DEFAULT_REGISTRY;
    std::string fail_call, fail_from, call_log;
    bool strict = false, count_calls = false;
    CLI::App app("hostsim: runs the add-in in the stand-in host");
    app.add_option("--scene", scene, "models in session (JSON)")->required();
    app.add_option("--script", script, "the user's acts, one a line; - for standard input");
    app.add_option("--save", save, "write the models here after the session");
    app.add_option("--addin", registry_path, "registration file of the add-in");
    app.add_flag("--strict", strict, "exit 3 when host objects leak");
    app.add_option("--fail-call", fail_call, "K[:STATUS]: the add-in's K-th toolkit call fails");
    app.add_option("--fail-from", fail_from, "K[:STATUS]: every toolkit call from the K-th fails")
        ->excludes("--fail-call");
    app.add_flag("--count-calls", count_calls, "tell the number of toolkit calls on stderr");
    app.add_option("--call-log", call_log, "write every toolkit call of the add-in here");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return 2;
    }

    Session &host = session();
    Registry registry = read_registry(registry_path);
    host.text_dir = registry.text_dir;
    host.strict = strict;
    if (!fail_call.empty())
        plan_fault("--fail-call", fail_call, false);
    if (!fail_from.empty())
        plan_fault("--fail-from", fail_from, true);
    host.faults.logging = !call_log.empty();
    std::string error;
    if (!load_scene(scene, error))
        fail(error);
    if (script.empty())
        host.interactive = isatty(STDIN_FILENO);
    if (!open_script(script.empty() ? "-" : script, error))
        fail(error);

    void *library = load_library(registry.library, error);
    if (!library)
        fail("cannot load " + registry.library + ": " + error);
    using Start = int (*)(int, char **, const char *, const char *, wchar_t *);
    using Stop = void (*)(void);
    auto start = reinterpret_cast<Start>(library_symbol(library, "user_initialize_plus"));
    auto stop = reinterpret_cast<Stop>(library_symbol(library, "user_terminate_plus"));
    if (!start || !stop)
        fail(registry.library + " lacks user_initialize_plus or user_terminate_plus");

    host.faults.anchor = library_symbol(library, "user_initialize_plus");

    wchar_t error_text[80] = L"";
    int started = start(argc, argv, "hostsim", "1", error_text);
    if (started != 0) {
        host_line("the add-in's start-up answered " + std::to_string(started) + ": " +
                  wide_to_utf8(error_text));
    } else {
        Act act;
        for (;;) {
            if (host.interactive)
                show_menubar();
            if (!next_act(Waiting::Command, act))
                break;
            if (act.verb == "menubar")
                run_menubar_act(act);
            else if (!make_current(act.text, error) && !misfits_passed_over())
                script_error(act, error);
            else if (!error.empty())
                std::fprintf(stderr, "%s\n", error.c_str());
            error.clear();
        }
        close_open_menus();
        stop();
    }
    std::fflush(stdout);
    unload_library(library);

    if (count_calls)
        std::fprintf(stderr, "hostsim: %ld toolkit calls\n", host.faults.calls);
    if (!call_log.empty())
        write_call_log(call_log);
    if (!save.empty() && !save_scene(save, error))
        fail(error);
    return strict && host.ui.leaked ? 3 : 0;
}
