// Names near a mistyped one: the edit distance over characters, ASCII case ignored.
#include "nearest.h"
#include "platform.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

// The text cut into characters: a UTF-8 lead byte and its continuation bytes.
std::vector<std::string_view> characters_of(const std::string &text)
{
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && !characters.empty())
            characters.back() =
                std::string_view(characters.back().data(), characters.back().size() + 1);
        else
            characters.emplace_back(text.data() + at, 1);
    }
    return characters;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool same_character(std::string_view a, std::string_view b)
{
    return a.size() == 1 && b.size() == 1 ? upper(a[0]) == upper(b[0]) : a == b;
}

}   // namespace

std::size_t edit_distance(const std::string &a, const std::string &b)
{
    std::vector<std::string_view> x = characters_of(a), y = characters_of(b);
    // What both begin and end with costs nothing: only the middles are compared.
    std::size_t start = 0;
    while (start < x.size() && start < y.size() && same_character(x[start], y[start]))
        ++start;
    std::size_t nx = x.size(), ny = y.size();
    while (nx > start && ny > start && same_character(x[nx - 1], y[ny - 1]))
        --nx, --ny;
    // One row of the table at a time: row[j] is the distance from x's first i to y's first j.
    std::vector<std::size_t> row(ny - start + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= nx - start; ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= ny - start; ++j) {
            std::size_t above = row[j];
            bool same = same_character(x[start + i - 1], y[start + j - 1]);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

std::vector<std::string> nearest_names(const std::string &typed,
                                       const std::vector<std::string> &names)
{
    if (std::find(names.begin(), names.end(), typed) != names.end() ||
        utf8_length(typed) > nearest_longest)
        return {};
    std::size_t length = characters_of(typed).size();
    std::size_t most = std::min<std::size_t>(2, length - (typed.empty() ? 0 : 1));
    std::vector<std::string> nearest;
    std::size_t best = most;
    for (const std::string &name : names) {
        // the lengths' difference is as many edits at least (utf8_length may count one
        // character fewer: a continuation byte that begins the name)
        if (utf8_length(name) > length + most)
            continue;
        std::size_t other = characters_of(name).size();
        if (other + most < length || other > length + most)
            continue;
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
