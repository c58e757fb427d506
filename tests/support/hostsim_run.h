// Running hostsim (or another program) as a child process and reading what it left: exit
// status, standard output and error, saved scene, call log.
#ifndef TESTS_SUPPORT_HOSTSIM_RUN_H
#define TESTS_SUPPORT_HOSTSIM_RUN_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct RunResult {
    bool exited = false;   // false: killed by a signal (a crash)
    int status = -1;       // exit status, or the signal
    std::string out, err;
};

inline std::string shell_quoted(const std::string &text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An empty folder NAME.PID in temp (a test's own: removed first if a run left it).
inline std::filesystem::path fresh_folder(const std::string &temp, const std::string &name)
{
    std::filesystem::path folder =
        std::filesystem::path(temp) / (name + "." + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline bool file_exists(const std::string &path)
{
    return bool(std::ifstream(path));
}

// Runs program with the arguments, standard input from input; work is a folder for the
// captured output.
inline RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                             const std::string &work, const std::string &input = "/dev/null")
{
    std::string command = shell_quoted(program);
    for (const std::string &arg : args)
        command += " " + shell_quoted(arg);
    std::string out = work + "/run.out", err = work + "/run.err";
    command += " <" + shell_quoted(input) + " >" + shell_quoted(out) + " 2>" + shell_quoted(err);
    int raw = std::system(command.c_str());
    RunResult result;
    // sh reports a child killed by signal n as 128 + n
    result.exited = WIFEXITED(raw) && WEXITSTATUS(raw) < 128;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) % 128 : WTERMSIG(raw);
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

#ifdef HOSTSIM
inline RunResult run_hostsim(const std::vector<std::string> &args, const std::string &work,
                             const std::string &input = "/dev/null")
{
    return run_program(HOSTSIM, args, work, input);
}
#endif

// A report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer in err.
inline bool sanitizer_report(const std::string &err)
{
    return err.find("Sanitizer") != std::string::npos ||
           err.find("runtime error:") != std::string::npos;
}

#endif
