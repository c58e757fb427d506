// hostsim: loads the add-in as the host does, plays the user's acts and prints the transcript.
#include "toolkit.h"
#include "session.h"
#include "platform.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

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

}  // namespace

int main(int argc, char **argv)
{
    std::string scene, script, save, registry_path = DEFAULT_REGISTRY;
    bool strict = false;
    CLI::App app("hostsim: runs the add-in in the stand-in host");
    app.add_option("--scene", scene, "models in session (JSON)")->required();
    app.add_option("--script", script, "the user's acts, one a line; - for standard input");
    app.add_option("--save", save, "write the models here after the session");
    app.add_option("--addin", registry_path, "registration file of the add-in");
    app.add_flag("--strict", strict, "exit 3 when host objects leak");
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
            else if (!make_current(act.text, error) && !host.interactive)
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

    if (!save.empty() && !save_scene(save, error))
        fail(error);
    return strict && host.ui.leaked ? 3 : 0;
}
