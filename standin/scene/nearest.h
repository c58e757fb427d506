// Names near a mistyped one, for "did you mean ...?": the names at the least edit distance from
// it, counted in characters (UTF-8), ASCII case ignored, as the host's lists ignore it.
#ifndef STANDIN_NEAREST_H
#define STANDIN_NEAREST_H

#include <cstddef>
#include <string>
#include <vector>

#include "api.h"

// Insertions, deletions and substitutions of characters turning a into b, ASCII case ignored;
// the time goes as the product of the lengths once what both begin and end with is left out.
STANDIN_API std::size_t edit_distance(const std::string &a, const std::string &b);

// A word longer than this many characters is no slip of the keyboard: nothing is offered for
// it, and it is never compared (a line of megabytes costs no more than reading it).
constexpr std::size_t nearest_longest = 1024;

// The names nearest typed, in their order, when that is at most 2 edits and fewer than typed
// has characters (a one-letter slip in a two-letter name, nothing for a single letter);
// none otherwise, when typed is one of them as it stands or is longer than nearest_longest.
// Only the names whose length is within 2 of typed's are compared.
STANDIN_API std::vector<std::string> nearest_names(const std::string &typed,
                                                   const std::vector<std::string> &names);

// "; did you mean A?" or "; did you mean A or B?" (at most three), empty without one.
STANDIN_API std::string did_you_mean(const std::string &typed,
                                     const std::vector<std::string> &names);

#endif
