// Names near a mistyped one, for "did you mean ...?": the names at the least edit distance from
// it, counted in characters (UTF-8), ASCII case ignored, as the host's lists ignore it.
#ifndef STANDIN_NEAREST_H
#define STANDIN_NEAREST_H

#include <cstddef>
#include <string>
#include <vector>

#include "api.h"

// Insertions, deletions and substitutions of characters turning a into b, ASCII case ignored.
STANDIN_API std::size_t edit_distance(const std::string &a, const std::string &b);

// The names nearest typed, in their order, when that is at most 2 edits and fewer than typed
// has characters (a one-letter slip in a two-letter name, nothing for a single letter);
// none otherwise, or when typed is one of them as it stands.
STANDIN_API std::vector<std::string> nearest_names(const std::string &typed,
                                                   const std::vector<std::string> &names);

// "; did you mean A?" or "; did you mean A or B?" (at most three), empty without one.
STANDIN_API std::string did_you_mean(const std::string &typed,
                                     const std::vector<std::string> &names);

#endif
