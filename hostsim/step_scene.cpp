// hostsim FILE.stp: a STEP file given as the scene (its first line `ISO-10303-21;`) is imported
// with this build's hostsim-import into FILE.json beside it, and the session runs on that.
#include "hostsim.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Whether the file at path begins as a STEP file does (a byte-order mark and a CR left out).
bool is_step_file(const std::string &path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::string first(64, '\0');
    in.read(&first[0], std::streamsize(first.size()));
    first.resize(std::size_t(in.gcount()));
    if (first.compare(0, 3, "\xEF\xBB\xBF") == 0)
        first.erase(0, 3);
    first = first.substr(0, first.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    return first == "ISO-10303-21;";
}

// This build's importer, when it was built.
std::string importer()
{
#ifdef HOSTSIM_IMPORTER
    std::error_code ec;
    if (fs::is_regular_file(HOSTSIM_IMPORTER, ec))
        return HOSTSIM_IMPORTER;
#endif
    return "";
}

// Runs the importer on step, writing scene; its lines go to standard error (standard output
// holds the transcript). The importer's exit status, or -1 when it could not be run.
int run_importer(const std::string &program, const std::string &step, const std::string &scene)
{
#ifdef _WIN32
    (void)program, (void)step, (void)scene;
    return -1;
#else
    std::vector<std::string> args = {program, step, "-o", scene};
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    std::fflush(stdout);
    std::fflush(stderr);
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}   // namespace

Status import_step_scene(Options &options)
{
    if (options.scene == "-" || !is_step_file(options.scene))
        return Status();
    std::string program = importer();
    if (program.empty())
        return Status::error(options.scene +
                             " is a STEP file; import it with hostsim-import (build it with make)");
    fs::path scene = fs::u8path(options.scene).replace_extension(".json");
    std::error_code ec;
    if (fs::symlink_status(scene, ec).type() != fs::file_type::not_found)
        return Status::error(options.scene + " is a STEP file, and " + scene.u8string() +
                             " is already beside it: hostsim " + scene.u8string() +
                             " runs that (remove it to import again)");
    int status = run_importer(program, options.scene, scene.u8string());
    if (status != 0)
        return Status::error(options.scene + " could not be imported: hostsim-import " +
                             (status < 0 ? std::string("did not run")
                                         : "ended with status " + std::to_string(status)));
    options.scene = scene.u8string();
    return Status();
}
