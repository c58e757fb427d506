// What every platform's file system does alike: a file read is looked at with stat and opened
// with fopen.
#include "env.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

Status Env::inspect_input(const std::string &path, bool &regular)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return Status::error(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return Status::error("it is a folder");
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        return Status::error("not a file, a pipe or a character device");
    regular = S_ISREG(st.st_mode);
    return Status();
}

Status Env::open_input(const std::string &path, std::FILE *&stream)
{
    stream = std::fopen(path.c_str(), "rb");
    return stream ? Status() : Status::error(std::strerror(errno));
}
