// Base64 as RFC 4648 writes it: the standard alphabet (+ and /), "=" padding, no line breaks.
// The scene keeps a model's mesh in it (model.h, Shape).
#ifndef STANDIN_BASE64_H
#define STANDIN_BASE64_H

#include <cstddef>
#include <string>

#include "api.h"

STANDIN_API std::string base64_encode(const unsigned char *bytes, std::size_t size);
// The bytes of text; false for anything that encode would not have written: a length that is
// not a multiple of 4, a character outside the alphabet, "=" other than at the end, or bits
// left over in the last group that are not zero.
STANDIN_API bool base64_decode(const std::string &text, std::string &bytes);

#endif
