// The file system on Windows: wide paths, CREATE_NEW for the safe writer's temporary, and
// MoveFileExW to put it in place, which unlike a rename replaces an existing file.
#ifdef _WIN32

#  include "env.h"
#  include "platform.h"   // path_wide, system_reason

#  include <windows.h>

#  include <fcntl.h>
#  include <io.h>

#  include <cstdio>

namespace {

// Env's writing and process calls made through Win32, with paths widened by path_wide.
// inspect_output fills the OutputTarget that create_temporary and open_stream work from. A
// temporary must go through sync_and_close before move_into_place, because its handle shares
// nothing and the file cannot be renamed while it is open. system_env() hands out the one object.
std::string folder_of(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The code is passed in because a later system call may change what GetLastError() answers; a
// caller with more calls to make saves it first.
Status failed(DWORD code)
{
    return Status::error(system_reason(code));
}

class WindowsEnv : public Env {
public:
    Status inspect_output(const std::string &path, OutputTarget &target) override;
    Status create_temporary(const OutputTarget &target, std::string &temporary,
                            std::FILE *&stream) override;
    Status sync_and_close(std::FILE *stream) override;
    Status move_into_place(const std::string &temporary, const std::string &file) override;
    Status open_stream(const OutputTarget &target, std::FILE *&stream) override;

    void remove_file(const std::string &path) override { DeleteFileW(path_wide(path).c_str()); }

    std::vector<std::string> files_beside(const std::string &file) override
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(path_wide(folder_of(file) + "/*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileW has already filled found with the first entry, so the test comes after
        // the body.
        do {
            if (!(found.dwFileAttributes &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
                names.push_back(wide_to_utf8(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    long process_id() override { return static_cast<long>(GetCurrentProcessId()); }

    bool process_running(long id) override
    {
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
        if (!process)
            return GetLastError() == ERROR_ACCESS_DENIED;   // there, but another user's
        DWORD code = 0;
        // A process that has ended can still be opened while someone holds a handle to it, so the
        // exit code decides.
        bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
        CloseHandle(process);
        return running;
    }
};

Status WindowsEnv::inspect_output(const std::string &path, OutputTarget &target)
{
    // Only kind and file are filled in here; mode, owner, group and fd stay at -1.
    target = OutputTarget();
    target.file = path;
    DWORD attributes = GetFileAttributesW(path_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        // Only a missing last part makes a new file. A missing folder gives another code, fails
        // the open below too, and is reported as an error.
        if (code == ERROR_FILE_NOT_FOUND)
            return Status();
        // a device name (NUL, CON) has no attributes: it opens as a stream
        HANDLE h =
            CreateFileW(path_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        // Reports why the attributes could not be read, not why this second try failed.
        if (h == INVALID_HANDLE_VALUE)
            return failed(code);
        // Something on a disk is no stream, so it must not be passed on to be written straight
        // through.
        bool disk = GetFileType(h) == FILE_TYPE_DISK;
        CloseHandle(h);
        if (disk)
            return failed(code);
        target.kind = OutputTarget::Stream;
        return Status();
    }
    target.kind =
        attributes & FILE_ATTRIBUTE_DIRECTORY ? OutputTarget::Folder : OutputTarget::Regular;
    if (target.kind == OutputTarget::Folder)
        return Status();
    // a file the user could not open for writing is not replaced either (a read-only one)
    HANDLE h = CreateFileW(path_wide(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failed(GetLastError());
    // The open was only a question; OPEN_EXISTING leaves the content as it was.
    CloseHandle(h);
    return Status();
}

Status WindowsEnv::create_temporary(const OutputTarget &target, std::string &temporary,
                                    std::FILE *&stream)
{
    // the new file's attributes are the folder's defaults
    const std::string &file = target.file;
    size_t slash = file.find_last_of("/\\");
    // For "out/a.json" and process 1234 this is "out/.a.json.1234", in the target's own folder so
    // that the later move stays within it.
    std::string base = folder_of(file) + "/." +
                       file.substr(slash == std::string::npos ? 0 : slash + 1) + "." +
                       std::to_string(GetCurrentProcessId());
    static unsigned counter = 0;
    // A name already taken leads to another suffix, any other error ends the loop at once, and 100
    // taken names are reported as ERROR_FILE_EXISTS.
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // Two quick calls may read the same clock value; the counter, raised on each try, still
        // changes the tag.
        unsigned long long tag = now.QuadPart ^ (unsigned long long)GetCurrentProcessId() << 32 ^
                                 ++counter * 0x9E3779B97F4A7C15ull;
        char suffix[24];
        // The mask keeps 48 bits, which is 12 hex digits: with the dot and the final NUL, 14 of
        // the 24 bytes.
        std::snprintf(suffix, sizeof suffix, ".%012llx", tag & 0xFFFFFFFFFFFFull);
        std::string name = base + suffix;
        // CREATE_NEW fails on any name already there, a link included
        HANDLE h = CreateFileW(path_wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            return failed(code);
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
        stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (!stream) {
            // Once _open_osfhandle succeeds the descriptor owns the handle, and _close closes
            // both, so just one of the two is closed here.
            if (fd >= 0)
                _close(fd);
            else
                CloseHandle(h);
            // Comes after the close: a file opened without sharing cannot be deleted while its
            // handle is open.
            DeleteFileW(path_wide(name).c_str());
            return Status::error("cannot open a stream on a new file");
        }
        temporary = name;
        return Status();
    }
    return failed(ERROR_FILE_EXISTS);
}

Status WindowsEnv::sync_and_close(std::FILE *stream)
{
    // The C library's buffer has to reach the system first, since FlushFileBuffers knows nothing
    // of what is still in it.
    Status done = std::fflush(stream) == 0 ? Status() : Status::error("cannot write");
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (done.is_ok() && !FlushFileBuffers(h))
        done = failed(GetLastError());
    // Runs whatever failed before, so the stream is closed on every path, and the first failure is
    // the one reported.
    if (std::fclose(stream) != 0 && done.is_ok())
        done = Status::error("cannot close");
    return done;
}

Status WindowsEnv::move_into_place(const std::string &temporary, const std::string &file)
{
    // Write-through makes the call wait until the move is on the disk. Without the flag that
    // allows copying, a move to another volume fails instead of turning into a copy.
    if (!MoveFileExW(path_wide(temporary).c_str(), path_wide(file).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(GetLastError());
    return Status();
}

Status WindowsEnv::open_stream(const OutputTarget &target, std::FILE *&stream)
{
    stream = nullptr;
    if (target.fd >= 0) {
        // A duplicate, so that closing the stream leaves the process's own descriptor open.
        int fd = _dup(target.fd);
        if (fd >= 0)
            _setmode(fd, _O_BINARY);
        stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (!stream && fd >= 0)
            _close(fd);
    } else {
        stream = _wfopen(path_wide(target.file).c_str(), L"wb");
    }
    return stream ? Status() : failed(GetLastError());
}

}   // namespace

// The object is made on the first call, once even if several threads arrive together, and every
// caller shares it.
Env &system_env()
{
    static WindowsEnv *env = new WindowsEnv;   // never destroyed: a save may run as the process ends
    return *env;
}

#endif
