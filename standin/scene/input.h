// The files hostsim and the stand-in read: each must be a file that reads as a stream (a
// regular file, a pipe or a character device such as /dev/null), never a folder; text files may
// start with a byte-order mark and end their lines with CR LF. Every file operation goes through
// the file system it is handed (env.h), the real one unless a test hands another.
#ifndef STANDIN_INPUT_H
#define STANDIN_INPUT_H

#include <cstddef>
#include <cstdio>
#include <streambuf>
#include <string>
#include <vector>

#include "api.h"
#include "env.h"
#include "status.h"

// The most a scene file may hold: 1 GiB (a scene of a million components is about 250 MB).
const std::size_t scene_size_cap = std::size_t(1) << 30;
// The most any other text file hostsim reads may hold.
const std::size_t text_size_cap = std::size_t(64) << 20;

// Whether path ("-": standard input) can be read as a stream; the message: the reason, the
// system's where it has one. regular, when given, tells whether it is a regular file, which
// can be read twice (standard input is not taken for one).
STANDIN_API Status check_input(const std::string &path, Env &env = system_env(),
                               bool *regular = nullptr);
// path opened for reading in binary ("-": standard input, which the caller leaves open); the
// message: "PATH: cannot be read: REASON".
STANDIN_API Status open_input(const std::string &path, std::FILE *&stream,
                              Env &env = system_env());
// The whole text of path, a leading byte-order mark dropped; refused when it holds more than
// cap bytes or a NUL byte (no text file does). The message: "PATH: cannot be read: REASON".
STANDIN_API Status read_input(const std::string &path, std::size_t cap, std::string &content,
                              Env &env = system_env());
// Drops a UTF-8 byte-order mark at the start of text.
STANDIN_API void drop_byte_order_mark(std::string &text);

class Progress;

// A text file read in blocks as a reader asks for them, so no copy of the whole text need be
// held: a leading byte-order mark dropped, what makes any text file unreadable (a NUL byte,
// more than the cap, a failed read) noted as the refusal, the input ending there, and the
// progress (when given) told at each block. read_input and the scene loader both read so.
class TextInput : public std::streambuf {
public:
    TextInput(std::FILE *file, std::size_t cap, Progress *progress = nullptr);
    // Empty, or why the input ended before the file's end.
    const std::string &refusal() const { return refusal_; }

protected:
    int_type underflow() override;

private:
    std::FILE *file_;
    std::size_t cap_, read_ = 0;
    long long lines_ = 0;
    Progress *progress_;
    std::vector<char> buffer_;
    double size_ = 0;
    std::string refusal_;
};

#endif
