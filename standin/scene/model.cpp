// What every model keeps about its own features: their ids, the CS<n> names taken, look-ups
// by id; and the ASCII case folding names are compared with.
#include "model.h"

#include <algorithm>

std::string upper_ascii(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

long cs_number(const std::string &name)
{
    if (name.size() < 3 || name.size() > 11 || (name[0] != 'C' && name[0] != 'c') ||
        (name[1] != 'S' && name[1] != 's') || (name[2] == '0' && name.size() > 3) ||
        name.find_first_not_of("0123456789", 2) != std::string::npos)
        return -1;
    return std::stol(name.substr(2));
}

void note_feature(Model &model, const Feature &f)
{
    model.max_id = std::max(model.max_id, f.id);
    if (f.has_name) {
        long n = cs_number(f.name);
        if (n >= 0)
            model.cs_numbers.insert(n);
    }
}

Feature *find_feature(Model &model, int id)
{
    // Ids are most often numbered 1, 2, 3... in feature order, so feature id - 1 is looked at
    // first: no hashing, and the feature's own memory is all a visit touches.
    if (id > 0 && static_cast<std::size_t>(id) <= model.features.size() &&
        model.features[id - 1].id == id)
        return &model.features[id - 1];
    auto it = model.by_id.find(id);
    return it == model.by_id.end() ? nullptr : &model.features[it->second];
}
