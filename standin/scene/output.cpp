// The safe writer: what is written where, and the failure messages. The file operations
// themselves differ per platform (platform_posix.cpp, platform_win32.cpp).
#include "output.h"
#include "platform.h"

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
    std::string name;
    ~Temporary()
    {
        if (!name.empty())
            remove_file(name);
    }
};

bool refused(const std::string &path, const std::string &why, std::string &error)
{
    error = (path.empty() ? std::string("\"\"") : path) + ": cannot be written: " + why;
    return false;
}

// The reason a stream write failed (the C library's errno, set by the failing call).
std::string write_failure()
{
    return errno ? std::strerror(errno) : "the data could not be written out";
}

// Where path leads, refusing what can never be written.
bool target_of(const std::string &path, OutputTarget &target, std::string &error)
{
    if (path.empty())
        return refused(path, "an empty path names no file", error);
    if (path == "-") {
        target = OutputTarget();
        target.kind = OutputTarget::Stream;
        target.fd = 1;
        return true;
    }
    std::string why;
    if (!inspect_output(path, target, why))
        return refused(path, why, error);
    if (target.kind == OutputTarget::Folder)
        return refused(path, "it is a folder", error);
    return true;
}

// A device, a pipe or a standard stream: written as it stands, after whatever the process
// wrote there before.
bool write_through(const std::string &path, const OutputTarget &target,
                   const std::function<bool(std::FILE *)> &body, std::string &error)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::string why;
    std::FILE *stream = open_stream(target, why);
    if (!stream)
        return refused(path, why, error);
    errno = 0;
    bool written = body(stream) && std::fflush(stream) == 0;
    if (!written)
        why = write_failure();
    if (std::fclose(stream) != 0 && written) {
        why = write_failure();
        written = false;
    }
    return written || refused(path, why, error);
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
void remove_stale_temporaries(const std::string &file)
{
    std::string folder = file.substr(0, name_start(file));
    for (const std::string &entry : files_beside(file)) {
        long owner = temporary_owner(file, entry);
        if (owner == 0 || owner == process_id() || process_running(owner))
            continue;
        remove_file(folder + entry);
        std::fprintf(stderr, "%s: removed %s%s, left by process %ld, which has ended\n",
                     output_program().c_str(), folder.c_str(), entry.c_str(), owner);
    }
}

}   // namespace

void set_output_program(const std::string &name)
{
    output_program() = name;
}

bool check_output(const std::string &path, std::string &error)
{
    OutputTarget target;
    if (!target_of(path, target, error))
        return false;
    if (target.kind == OutputTarget::Stream)
        return true;
    // The one sure answer to "can a file be made there": make one, and take it away.
    Temporary probe;
    std::string why;
    std::FILE *stream = create_temporary(target, probe.name, why);
    if (!stream)
        return refused(path, why, error);
    std::fclose(stream);
    return true;
}

bool write_output(const std::string &path, const std::function<bool(std::FILE *)> &body,
                  std::string &error)
{
    OutputTarget target;
    if (!target_of(path, target, error))
        return false;
    if (target.kind == OutputTarget::Stream)
        return write_through(path, target, body, error);
    remove_stale_temporaries(target.file);
    Temporary temporary;
    std::string why;
    std::FILE *stream = create_temporary(target, temporary.name, why);
    if (!stream)
        return refused(path, why, error);
    errno = 0;
    if (!body(stream)) {
        why = write_failure();
        std::fclose(stream);
        return refused(path, why, error);
    }
    if (!sync_and_close(stream, why) || !move_into_place(temporary.name, target.file, why))
        return refused(path, why, error);
    temporary.name.clear();
    return true;
}
