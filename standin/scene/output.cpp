// The safe writer: what is written where, and the failure messages. The file operations
// themselves are the file system's (env.h).
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string &output_program()
{
    static std::string name = "hostsim";
    return name;
}

// A temporary file removed unless it was moved into place.
struct Temporary {
    Env &env;
    std::string name;
    ~Temporary()
    {
        if (!name.empty())
            env.remove_file(name);
    }
};

Status refused(const std::string &path, const std::string &why)
{
    return Status::error((path.empty() ? std::string("\"\"") : path) + ": cannot be written: " +
                         why);
}

// The reason a stream write failed (the C library's errno, set by the failing call).
std::string write_failure()
{
    return errno ? std::strerror(errno) : "the data could not be written out";
}

// Where path leads, refusing what can never be written.
Status target_of(const std::string &path, OutputTarget &target, Env &env)
{
    if (path.empty())
        return refused(path, "an empty path names no file");
    if (path == "-") {
        target = OutputTarget();
        target.kind = OutputTarget::Stream;
        target.fd = 1;
        return Status();
    }
    Status inspected = env.inspect_output(path, target);
    if (!inspected.is_ok())
        return refused(path, inspected.message());
    if (target.kind == OutputTarget::Folder)
        return refused(path, "it is a folder");
    return Status();
}

// A device, a pipe or a standard stream: written as it stands, after whatever the process
// wrote there before.
Status write_through(const std::string &path, const OutputTarget &target,
                     const std::function<bool(std::FILE *)> &body, Env &env)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE *stream = nullptr;
    Status opened = env.open_stream(target, stream);
    if (!opened.is_ok())
        return refused(path, opened.message());
    errno = 0;
    std::string why;
    bool written = body(stream) && std::fflush(stream) == 0;
    if (!written)
        why = write_failure();
    if (std::fclose(stream) != 0 && written) {
        why = write_failure();
        written = false;
    }
    return written ? Status() : refused(path, why);
}

// Where the name of a path begins: after its last separator.
std::size_t name_start(const std::string &path)
{
#ifdef _WIN32
    std::size_t separator = path.find_last_of("/\\");
#else
    std::size_t separator = path.rfind('/');
#endif
    return separator == std::string::npos ? 0 : separator + 1;
}

// The process that made a temporary for file (".NAME.PID.SUFFIX"), or 0 when entry is not one.
long temporary_owner(const std::string &file, const std::string &entry)
{
    std::string prefix = "." + file.substr(name_start(file)) + ".";
    if (entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    std::size_t digits = prefix.size(), dot = entry.find('.', digits);
    if (dot == std::string::npos || dot == digits || dot - digits > 9 || dot + 1 == entry.size() ||
        entry.find_first_not_of("0123456789", digits) != dot || entry[digits] == '0')
        return 0;
    return std::stol(entry.substr(digits, dot - digits));
}

// Temporaries a save to file left when its process was killed: removed, and said, once the
// process has ended. A temporary of a save still running is never touched.
void remove_stale_temporaries(const std::string &file, Env &env)
{
    std::string folder = file.substr(0, name_start(file));
    for (const std::string &entry : env.files_beside(file)) {
        long owner = temporary_owner(file, entry);
        if (owner == 0 || owner == env.process_id() || env.process_running(owner))
            continue;
        env.remove_file(folder + entry);
        std::fprintf(stderr, "%s: removed %s%s, left by process %ld, which has ended\n",
                     output_program().c_str(), folder.c_str(), entry.c_str(), owner);
    }
}

}   // namespace

void set_output_program(const std::string &name)
{
    output_program() = name;
}

Status check_output(const std::string &path, Env &env)
{
    OutputTarget target;
    Status aimed = target_of(path, target, env);
    if (!aimed.is_ok() || target.kind == OutputTarget::Stream)
        return aimed;
    // The one sure answer to "can a file be made there": make one, and take it away.
    Temporary probe{env, ""};
    std::FILE *stream = nullptr;
    Status made = env.create_temporary(target, probe.name, stream);
    if (!made.is_ok())
        return refused(path, made.message());
    std::fclose(stream);
    return Status();
}

Status write_output(const std::string &path, const std::function<bool(std::FILE *)> &body,
                    Env &env)
{
    OutputTarget target;
    Status aimed = target_of(path, target, env);
    if (!aimed.is_ok())
        return aimed;
    if (target.kind == OutputTarget::Stream)
        return write_through(path, target, body, env);
    remove_stale_temporaries(target.file, env);
    Temporary temporary{env, ""};
    std::FILE *stream = nullptr;
    Status made = env.create_temporary(target, temporary.name, stream);
    if (!made.is_ok())
        return refused(path, made.message());
    errno = 0;
    if (!body(stream)) {
        std::string why = write_failure();
        std::fclose(stream);
        return refused(path, why);
    }
    Status done = env.sync_and_close(stream);
    if (done.is_ok())
        done = env.move_into_place(temporary.name, target.file);
    if (!done.is_ok())
        return refused(path, done.message());
    temporary.name.clear();
    return Status();
}
