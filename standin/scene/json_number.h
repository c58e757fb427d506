// Numbers in a scene file as the JSON library writes them, so a scene saved feature by feature
// reads the same as one the library would dump whole.
#ifndef STANDIN_JSON_NUMBER_H
#define STANDIN_JSON_NUMBER_H

#include <string>

#include "api.h"

// Appends v (finite) as the library dumps it: digits that read back as v, in plain notation
// when the decimal point falls from 4 places after the first digit to 15 places into the number
// (a whole number gets ".0"), otherwise as "d.ddde+XX" with at least two exponent digits.
STANDIN_API void append_json_number(std::string &out, double v);

#endif
