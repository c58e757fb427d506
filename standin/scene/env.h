// The file system as the scene library sees it: every call the safe writer (output.cpp) and the
// readers (input.cpp, the scene loader, the stand-in's script and text folder) make on files,
// behind one interface, as a database keeps its own behind an environment object. system_env() is
// the real one (env_posix.cpp, env_win32.cpp); a test hands the library a wrapper that fails a
// chosen call instead (tests/support/failing_env.h), so every failure of a save or a load can be
// made to happen.
//
// The streams are the C library's: what is written or read goes through the std::FILE a call
// hands out (fwrite, fread, fclose), so the writers of the scene, the page and the logs need
// know nothing of the seam. A failing wrapper hands out a stream of its own over the real one.
#ifndef STANDIN_ENV_H
#define STANDIN_ENV_H

#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "status.h"

// What an output path names.
struct OutputTarget {
    enum Kind { Missing, Regular, Folder, Stream } kind = Missing;
    std::string file;   // the file to replace: the path with the links in its last part followed
    int mode = -1;      // a regular file's permission bits
    long owner = -1, group = -1;   // a regular file's owner and group, where the system has them
    int fd = -1;   // a stream the process already holds (/dev/stdout, /dev/fd/N), or -1
};

// An entry of a folder: its path (the folder's, then its name) and whether it is a folder itself
// (a link followed).
struct FolderEntry {
    std::string path;
    bool folder = false;
};

// Every call that can fail answers a Status whose message is the system's reason alone (the
// callers name the file); on failure nothing is left open and nothing made is left behind.
class STANDIN_API Env {
public:
    virtual ~Env() = default;

    // ---- files read (the C library's stat and fopen on every platform: env.cpp) ----
    // Whether path can be read as a stream (a regular file, a pipe or a character device, never
    // a folder), and in regular whether it is a regular file, which can be read twice.
    virtual Status inspect_input(const std::string &path, bool &regular);
    // path opened for reading in binary.
    virtual Status open_input(const std::string &path, std::FILE *&stream);

    // ---- folders read (std::filesystem on every platform: env.cpp) ----
    // Whether something is at path (a link followed); whether it is a folder. A path that
    // cannot be looked at is taken for missing.
    virtual bool exists(const std::string &path);
    virtual bool is_folder(const std::string &path);
    // The entries of the folder at path, in the order the system lists them.
    virtual Status list_folder(const std::string &path, std::vector<FolderEntry> &entries);

    // ---- files written ----
    // Where path leads. An existing file the user could not open for writing, a socket and a
    // block device are refused here, before anything is written.
    virtual Status inspect_output(const std::string &path, OutputTarget &target) = 0;
    // A new file created exclusively (never through a link) in the folder of target.file, named
    // ".NAME.PID.SUFFIX" (PID this process's id, SUFFIX no one can guess), with the permission
    // bits, owner and group of the file it will replace where the system lets us (a new
    // target: as a new file gets them); its name in temporary.
    virtual Status create_temporary(const OutputTarget &target, std::string &temporary,
                                    std::FILE *&stream) = 0;
    // Flushes the stream to the disk and closes it; closed on failure too.
    virtual Status sync_and_close(std::FILE *stream) = 0;
    // Puts temporary in the place of file, replacing it, in one step.
    virtual Status move_into_place(const std::string &temporary, const std::string &file) = 0;
    // A stream that is not a regular file (device, pipe), opened to be written straight through.
    virtual Status open_stream(const OutputTarget &target, std::FILE *&stream) = 0;
    virtual void remove_file(const std::string &path) = 0;
    // The names of the regular files (not links, not folders) in the folder of file.
    virtual std::vector<std::string> files_beside(const std::string &file) = 0;
    // This process's id; whether a process of that id is running.
    virtual long process_id() = 0;
    virtual bool process_running(long id) = 0;
};

// The real file system of this platform; lives as long as the process.
STANDIN_API Env &system_env();

#endif
