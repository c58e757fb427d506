// The 3D page of a session (--view): the top assembly as the session left it, what the
// session changed, and the page's script and licences built in (view/).
#ifndef HOSTSIM_VIEW_H
#define HOSTSIM_VIEW_H

#include <cstdio>
#include <string>

// Whether the page can draw every occurrence of the current model: each composed position and
// box finite and within 1e12 mm of the top assembly's origin. Otherwise false, with error
// "PATH: cannot be drawn (...)" naming the first that is not.
bool check_drawable(std::string &error);

// The scene as data: the JSON block the page draws from (the top assembly's occurrences at
// their positions in its frame, the models' coordinate systems, the layout part, the changes).
bool write_view_data(std::FILE *out);

// Whether the page is built in (cmake -DHOSTSIM_BUILD_VIEW, on by default); without it hostsim
// refuses --view before the session starts.
bool view_page_built();

// The whole page: the data between the page's parts.
bool write_view_page(std::FILE *out);

// Writes the page to path; false with error saying why.
bool write_view(const std::string &path, std::string &error);

#endif
