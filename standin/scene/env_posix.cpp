// The file system on POSIX: stat for what a path is, mkstemp for the safe writer's temporary,
// fsync and rename to put it in place.
#ifndef _WIN32

#  include "env.h"

#  include <dirent.h>
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#  include <climits>
#  include <cstdlib>
#  include <cstring>

namespace {

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

Status failed()
{
    return Status::error(std::strerror(errno));
}

// The descriptor a name for one of the process's own streams stands for, or -1: writing
// there must reach the stream, never replace the file it happens to be redirected to.
int own_stream(const std::string &path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) == 0 && path.size() > n &&
            path.find_first_not_of("0123456789", n) == std::string::npos && path.size() - n < 9)
            return std::atoi(path.c_str() + n);
    }
    return -1;
}

// Whether the user could open the existing file for writing, as a careful editor asks before
// replacing it (a rename needs only the folder): a regular file or a device is opened and
// closed again, a pipe only asked about (opening one waits for a reader); a socket or a block
// device is never a stream to write to.
Status can_write(const std::string &file, const struct stat &st)
{
    if (S_ISSOCK(st.st_mode) || S_ISBLK(st.st_mode))
        return Status::error("not a file, a pipe or a character device");
    if (S_ISFIFO(st.st_mode))
        return faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? Status() : failed();
    int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed();
    close(fd);
    return Status();
}

class PosixEnv : public Env {
public:
    Status inspect_output(const std::string &path, OutputTarget &target) override;
    Status create_temporary(const OutputTarget &target, std::string &temporary,
                            std::FILE *&stream) override;
    Status sync_and_close(std::FILE *stream) override;
    Status move_into_place(const std::string &temporary, const std::string &file) override;
    Status open_stream(const OutputTarget &target, std::FILE *&stream) override;

    void remove_file(const std::string &path) override { unlink(path.c_str()); }

    std::vector<std::string> files_beside(const std::string &file) override
    {
        std::vector<std::string> names;
        DIR *folder = opendir(folder_of(file).c_str());
        if (!folder)
            return names;
        while (const dirent *entry = readdir(folder)) {
            struct stat st;
            if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                names.push_back(entry->d_name);
        }
        closedir(folder);
        return names;
    }

    long process_id() override { return static_cast<long>(getpid()); }

    bool process_running(long id) override
    {
        // EPERM: running, under another user
        return id > 0 && id <= INT_MAX && (kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
    }
};

Status PosixEnv::inspect_output(const std::string &path, OutputTarget &target)
{
    target = OutputTarget();
    std::string file = path;
    for (int hops = 0;; ++hops) {
        target.fd = own_stream(file);
        if (target.fd >= 0) {
            target.kind = OutputTarget::Stream;
            target.file = file;
            return Status();
        }
        struct stat st;
        if (lstat(file.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return failed();
            break;   // a new file (a dangling link makes its target)
        }
        if (!S_ISLNK(st.st_mode)) {
            target.kind = S_ISREG(st.st_mode)   ? OutputTarget::Regular
                          : S_ISDIR(st.st_mode) ? OutputTarget::Folder
                                                : OutputTarget::Stream;
            target.mode = st.st_mode & 07777;
            target.owner = st.st_uid;
            target.group = st.st_gid;
            target.file = file;
            return target.kind == OutputTarget::Folder ? Status() : can_write(file, st);
        }
        if (hops == 40)
            return Status::error(std::strerror(ELOOP));
        char link[PATH_MAX];
        ssize_t n = readlink(file.c_str(), link, sizeof link - 1);
        if (n < 0)
            return failed();
        std::string to(link, n);
        file = to[0] == '/' ? to : folder_of(file) + "/" + to;
    }
    target.file = file;
    return Status();
}

Status PosixEnv::create_temporary(const OutputTarget &target, std::string &temporary,
                                  std::FILE *&stream)
{
    const std::string &file = target.file;
    size_t slash = file.rfind('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string pattern =
        folder_of(file) + "/." + name + "." + std::to_string(getpid()) + ".XXXXXX";
    int fd = mkostemp(&pattern[0], O_CLOEXEC);   // O_CREAT | O_EXCL: a link is never followed
    if (fd < 0)
        return failed();
    int mode = target.mode;
    if (mode < 0) {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The owner where we may give it away (root), else at least the group; a change the
    // system refuses leaves the new file ours. Then the mode, which a change of owner clears.
    if (target.owner >= 0 && fchown(fd, target.owner, target.group) != 0)
        (void)!fchown(fd, -1, target.group);
    stream = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        Status why = failed();
        close(fd);
        unlink(pattern.c_str());
        return why;
    }
    temporary = pattern;
    return Status();
}

Status PosixEnv::sync_and_close(std::FILE *stream)
{
    Status done = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0 ? Status() : failed();
    if (std::fclose(stream) != 0 && done.is_ok())
        return failed();
    return done;
}

Status PosixEnv::move_into_place(const std::string &temporary, const std::string &file)
{
    if (rename(temporary.c_str(), file.c_str()) != 0)
        return failed();
    // The new name itself on the disk too; a folder that cannot be synced changes nothing.
    int folder = open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return Status();
}

Status PosixEnv::open_stream(const OutputTarget &target, std::FILE *&stream)
{
    int fd = target.fd >= 0 ? fcntl(target.fd, F_DUPFD_CLOEXEC, 3)
                            : open(target.file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (stream)
        return Status();
    Status why = failed();
    if (fd >= 0)
        close(fd);
    return why;
}

}   // namespace

Env &system_env()
{
    static PosixEnv *env = new PosixEnv;   // never destroyed: a save may run as the process ends
    return *env;
}

#endif
