// The acts save and view: the session's models and its 3D page written while it runs, to the
// file the act names or else that of --save or --view, refused as those options are (a file
// the session reads, another output's file, one that cannot be written), and standard output
// too, which holds the transcript.
#include "hostsim.h"
#include "standin.h"
#include "view.h"

#include <sys/stat.h>
#ifndef _WIN32
#  include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>

namespace {

const Options *given = nullptr;
const Registry *registered = nullptr;

// Whether path is the file standard output goes to, under any name (/dev/stdout, /dev/fd/1,
// the file or terminal it was sent to): the same device and inode.
bool is_standard_output(const std::string &path)
{
#ifndef _WIN32   // where every file has inode 0: "-" alone
    struct stat out, named;
    return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &named) == 0 &&
           out.st_dev == named.st_dev && out.st_ino == named.st_ino;
#else
    (void)path;
    return false;
#endif
}

// The file an act writes: the one it names, else its option's; empty with why in error when
// there is none or it may not be written.
std::string act_target(const char *act, const std::string &option, const std::string &file,
                       std::string &error)
{
    std::string path = file.empty() ? option : file;
    std::vector<Output> others = outputs(*given);
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&](const Output &o) { return o.second == &option; }),
                 others.end());
    if (path.empty())
        error = std::string(act) + " needs a FILE: hostsim was started without --" + act;
    else if (path == "-")
        error = "-: standard output holds the transcript; name a file";
    else if (is_standard_output(path))
        error = path + ": names standard output, which holds the transcript; name another file";
    else
        error = output_refused("", path, *given, *registered, others);
    return error.empty() ? path : "";
}

bool save_act(const std::string &file, std::string &error)
{
    std::string path = act_target("save", given->save, file, error);
    if (path.empty())
        return false;
    if (Status saved = save_scene(path); !saved.is_ok()) {
        error = saved.message();
        return false;
    }
    std::fprintf(stderr, "hostsim: the models were saved to %s\n", shown_input(path).c_str());
    return true;
}

bool view_act(const std::string &file, std::string &error)
{
    if (!view_page_built()) {
        error =
            "this hostsim is built without the 3D page (cmake -DHOSTSIM_BUILD_VIEW=ON builds it)";
        return false;
    }
    // The page shows what changed since the load: the models as loaded are kept at the terminal
    // and with --view alone.
    if (!session_interactive() && given->view.empty()) {
        error = "view in a script needs --view: the page compares the models with those loaded";
        return false;
    }
    std::string path = act_target("view", given->view, file, error);
    if (path.empty() || !check_drawable(error) || !write_view(path, error))
        return false;
    std::fprintf(stderr, "hostsim: the 3D page was written to %s\n", shown_input(path).c_str());
    return true;
}

}   // namespace

void offer_write_acts(const Options &options, const Registry &registry)
{
    given = &options;
    registered = &registry;
    set_write_acts(save_act, view_act);
}
