// Numbers in the JSON library's own text. Its digits come from its own shortest-digits
// search, which now and then gives one digit more than the shortest (std::to_chars gives
// "-1182729817.409217" where the library writes "-1182729817.4092169", about one double in a
// thousand drawn at random); both read back exactly, but saved scenes keep the library's text,
// so this is the one place that reaches the library's number writer directly.
// Why not a public way: std::to_chars would change those digits in saved scenes (none of the
// numbers in the repository's scene fixtures, but about 1 in 1,000 of the doubles a session
// computes: the random table in tests/unit/json_number_test.cpp fails with it), and the public
// json(v).dump() gives the same digits but makes a string per number, about 1.6 times the cost
// of this call in the saver's busiest loop. That test holds this call to the public dump, so a
// library that changed it fails there, never silently.
#include "json_number.h"

#include <cassert>
#include <cmath>

#include <nlohmann/json.hpp>

void append_json_number(std::string &out, double v)
{
    assert(std::isfinite(v));
    char buffer[64];
    char *end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}
