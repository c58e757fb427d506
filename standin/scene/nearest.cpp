// Names near a mistyped one: the edit distance over characters, ASCII case ignored.
#include "nearest.h"

#include <algorithm>
#include <numeric>

namespace {

// The text cut into characters (a UTF-8 lead byte and its continuation bytes), ASCII letters
// upper-cased.
std::vector<std::string> characters_of(const std::string &text)
{
    std::vector<std::string> characters;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80 && !characters.empty())
            characters.back() += char(c);
        else
            characters.emplace_back(1, c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c));
    }
    return characters;
}

}   // namespace

std::size_t edit_distance(const std::string &a, const std::string &b)
{
    std::vector<std::string> x = characters_of(a), y = characters_of(b);
    // One row of the table at a time: row[j] is the distance from x's first i to y's first j.
    std::vector<std::size_t> row(y.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

std::vector<std::string> nearest_names(const std::string &typed,
                                       const std::vector<std::string> &names)
{
    if (std::find(names.begin(), names.end(), typed) != names.end())
        return {};
    std::size_t most =
        std::min<std::size_t>(2, characters_of(typed).size() - (typed.empty() ? 0 : 1));
    std::vector<std::string> nearest;
    std::size_t best = most;
    for (const std::string &name : names) {
        std::size_t d = edit_distance(typed, name);
        if (d > most)
            continue;
        if (d < best) {
            best = d;
            nearest.clear();
        }
        if (d == best && std::find(nearest.begin(), nearest.end(), name) == nearest.end())
            nearest.push_back(name);
    }
    return nearest;
}

std::string did_you_mean(const std::string &typed, const std::vector<std::string> &names)
{
    std::vector<std::string> nearest = nearest_names(typed, names);
    if (nearest.size() > 3)
        nearest.resize(3);
    std::string text;
    for (std::size_t i = 0; i < nearest.size(); ++i)
        text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
    return text.empty() ? text : "; did you mean " + text + "?";
}
