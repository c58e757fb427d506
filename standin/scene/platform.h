// What differs between the platforms for scene I/O: text conversions and the file operations
// under the safe writer (output.cpp). platform_posix.cpp (iconv, mkstemp) and
// platform_win32.cpp (code page 20932, MoveFileExW) each implement all of it. Loading the
// add-in is the runner's (hostsim/library.cpp), catching interrupts the session's
// (standin/session/process.cpp).
#ifndef STANDIN_PLATFORM_H
#define STANDIN_PLATFORM_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "api.h"

// EUC-JP to wide: an invalid byte sequence becomes U+FFFD.
STANDIN_API std::wstring euc_to_wide(const std::string &euc);
// Wide to EUC-JP: a character without an EUC-JP form becomes '?'.
STANDIN_API std::string wide_to_euc(const std::wstring &wide);
// UTF-8 to wide and back: invalid UTF-8 becomes U+FFFD.
STANDIN_API std::wstring utf8_to_wide(const std::string &utf8);
STANDIN_API std::string wide_to_utf8(const std::wstring &wide);
// EUC-JP to UTF-8, as the transcript shows the add-in's text.
inline std::string euc_to_utf8(const std::string &euc)
{
    return wide_to_utf8(euc_to_wide(euc));
}
// The code points UTF-8 text holds (each counted at its first byte), for lining up columns.
inline std::size_t utf8_length(const std::string &utf8)
{
    std::size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The length of text up to its NUL when all of it is ASCII, which reads the same in EUC-JP,
// UTF-8 and wide text and so can be copied unit by unit without a conversion; else -1.
template <class Char>
long ascii_length(const Char *text)
{
    long n = 0;
    for (; text[n] != 0; ++n)
        if (static_cast<unsigned long>(text[n]) >= 0x80)
            return -1;
    return n;
}

#ifdef _WIN32
// A UTF-8 path as Windows takes it: wide, each '/' a '\\'.
STANDIN_API std::wstring path_wide(const std::string &path);
// The system's text for an error code (GetLastError), without its line break.
STANDIN_API std::string system_reason(unsigned long code);
#endif

// ---- memory for large blocks (blocks.h) ----------------------------------------------------
// One chunk of chunk_bytes, aligned to its size. On POSIX the kernel is asked to back it with
// one huge page, so a million features fault in a hundred times instead of 60,000 times (a
// sixth of a large load's time on a virtual machine); elsewhere, and under AddressSanitizer,
// which then checks every access, it is ordinary heap memory. A chunk given back is kept for
// the next take: the next load finds it already in memory.
const std::size_t chunk_bytes = std::size_t(2) << 20;
STANDIN_API void *take_chunk();
STANDIN_API void give_back_chunk(void *chunk);

// ---- files written (output.cpp builds the one safe writer on these) ----------------------
// What an output path names. Every failure's error is the system's reason alone.
struct OutputTarget {
    enum Kind { Missing, Regular, Folder, Stream } kind = Missing;
    std::string file;   // the file to replace: the path with the links in its last part followed
    int mode = -1;      // a regular file's permission bits
    long owner = -1, group = -1;   // a regular file's owner and group, where the system has them
    int fd = -1;   // a stream the process already holds (/dev/stdout, /dev/fd/N), or -1
};
// Where path leads. An existing file the user could not open for writing, a socket and a
// block device are refused here, before anything is written.
bool inspect_output(const std::string &path, OutputTarget &target, std::string &error);
// A new file created exclusively (never through a link) in the folder of target.file, named
// ".NAME.PID.SUFFIX" (PID this process's id, SUFFIX no one can guess), with the permission
// bits, owner and group of the file it will replace where the system lets us (a new target:
// as a new file gets them); its name in temporary.
std::FILE *create_temporary(const OutputTarget &target, std::string &temporary, std::string &error);
// The names of the regular files (not links, not folders) in the folder of file; the
// process's id; whether a process of that id is running.
std::vector<std::string> files_beside(const std::string &file);
long process_id();
bool process_running(long id);
// Flushes the stream to the disk and closes it; false (and closed) on any failure.
bool sync_and_close(std::FILE *stream, std::string &error);
// Puts temporary in the place of file, replacing it, in one step.
bool move_into_place(const std::string &temporary, const std::string &file, std::string &error);
// A stream that is not a regular file (device, pipe), opened to be written straight through.
std::FILE *open_stream(const OutputTarget &target, std::string &error);
void remove_file(const std::string &path);

#endif
