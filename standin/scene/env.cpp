// What every platform's file system does alike: a file read is looked at with stat and opened
// with fopen, a folder looked at and listed with std::filesystem.
#include "env.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

// The reading half of Env, built on the standard library so that a platform's class need only
// supply the writing and process calls. Failures of stat and fopen are reported with the text of
// errno, those of a folder listing with the message of its error code.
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

bool Env::exists(const std::string &path)
{
    // Given an error code, the call answers false for a path it cannot look at instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool Env::is_folder(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

Status Env::list_folder(const std::string &path, std::vector<FolderEntry> &entries)
{
    namespace fs = std::filesystem;
    entries.clear();
    std::error_code ec;
    fs::directory_iterator entry(path, ec), end;
    // An error part way ends the loop and is returned, with the entries read so far left in place.
    for (; !ec && entry != end; entry.increment(ec)) {
        // Kept apart from ec, so that one entry that cannot be looked at does not end the listing.
        std::error_code link_ec;
        entries.push_back({entry->path().string(), entry->is_directory(link_ec)});
    }
    return ec ? Status::error(ec.message()) : Status();
}
