// The files hostsim and the stand-in read: each must be a file that reads as a stream (a
// regular file, a pipe or a character device such as /dev/null), never a folder; text files may
// start with a byte-order mark and end their lines with CR LF.
#ifndef STANDIN_INPUT_H
#define STANDIN_INPUT_H

#include <cstddef>
#include <string>

#include "api.h"

// The most a scene file may hold: 1 GiB (a scene of a million components is about 250 MB).
const std::size_t scene_size_cap = std::size_t(1) << 30;
// The most any other text file hostsim reads may hold.
const std::size_t text_size_cap = std::size_t(64) << 20;

// Whether path ("-": standard input) can be read as a stream; error: the reason, the system's
// where it has one.
STANDIN_API bool check_input(const std::string &path, std::string &error);
// The whole text of path, a leading byte-order mark dropped; refused when it holds more than
// cap bytes or a NUL byte (no text file does). error: "PATH: cannot be read: REASON".
STANDIN_API bool read_input(const std::string &path, std::size_t cap, std::string &content,
                            std::string &error);
// Drops a UTF-8 byte-order mark at the start of text.
STANDIN_API void drop_byte_order_mark(std::string &text);

#endif
