// Counts and ids as a person or a scene writes them: plain decimal digits, nothing else.
#ifndef STANDIN_DECIMAL_H
#define STANDIN_DECIMAL_H

#include <string>

#include "api.h"

// A count or an id: plain decimal digits without a leading zero, 1 to most; false for anything
// else ("+2", " 2", "0", "07", "2x", a number out of range).
STANDIN_API bool plain_decimal(const std::string &digits, long most, long &value);

#endif
