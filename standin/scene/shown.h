// Input as messages quote it, the one way for hostsim, the stand-in and the importer: control
// characters escaped (\t, \n, \r, \xNN, \u00NN for C1), cut after `most` characters with the
// whole length said.
#ifndef STANDIN_SHOWN_H
#define STANDIN_SHOWN_H

#include <cstddef>
#include <string>

#include "api.h"

STANDIN_API std::string shown_input(const std::string &text, std::size_t most = 120);

#endif
