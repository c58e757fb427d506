// The 3D page of a session (--view): the top assembly as the session left it, what the
// session changed, and the page's script and licences built in (view/).
#ifndef HOSTSIM_VIEW_H
#define HOSTSIM_VIEW_H

#include <cstdint>
#include <cstdio>
#include <string>

// Whether the page can draw every occurrence of the current model: each composed position and
// box finite and within 1e12 mm of the top assembly's origin. Otherwise false, with error
// "PATH: cannot be drawn (...)" naming the first that is not.
bool check_drawable(std::string &error);

// The scene as data: the JSON block the page draws from (the top assembly's occurrences at
// their positions in its frame, the models' coordinate systems, the layout part, the changes).
bool write_view_data(std::FILE *out);

// The most characters the page's data may have: the longest string the browser's script engine
// makes (measured in Debian's chromium 156, docs/view.md). The page reads its data as one
// string; past this it reads nothing.
const std::uint64_t browser_string_limit = (std::uint64_t{1} << 29) - 24;

// The characters the page's script reads as its data (UTF-16 code units), written nowhere.
std::uint64_t view_data_size();

// browser_string_limit, or less where HOSTSIM_TEST_VIEW_DATA_LIMIT says so (for the tests).
std::uint64_t view_data_limit();

// Whether the page is built in (cmake -DHOSTSIM_BUILD_VIEW, on by default); without it hostsim
// refuses --view before the session starts.
bool view_page_built();

// The whole page: the data between the page's parts.
bool write_view_page(std::FILE *out);

// Writes the page to path: refused, with nothing written, when the current model cannot be
// drawn or the page's data would pass view_data_limit(); false with error saying why.
bool write_view(const std::string &path, std::string &error);

#endif
