// What every model keeps about its own features: their ids, the CS<n> names taken, look-ups
// by id; and the ASCII case folding names are compared with.
#include "model.h"

#include <algorithm>

std::string upper_ascii(std::string text)
{
    // Multi-byte UTF-8 characters pass unchanged: none of their bytes lies between a and z.
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string constraint_text(const ModelState &state, const Model &owner, const Feature &component,
                            const Constraint &c)
{
    auto csys_name = [](const Model &m, int id) {
        const Feature *csys = find_feature(m, id);
        return csys && csys->has_name() ? csys->name() : "#" + std::to_string(id);
    };
    std::string to;
    const Model *at = &owner;
    // Each id is looked up in the model reached so far, so order matters; a component placing
    // LAYOUT adds "LAYOUT/". An id not found ends the walk there.
    for (int id : c.assembly_csys.path) {
        const Feature *step = find_feature(*at, id);
        if (!step)
            break;
        at = &state.models[step->model()];
        to += at->name + "/";
    }
    return csys_name(state.models[component.model()], c.component_csys) + " to " + to +
           csys_name(*at, c.assembly_csys.csys);
}

long cs_number(const std::string &name)
{
    // At most nine digits can follow the two letters, so stol fits even a 32-bit long. CS0 gives
    // 0, CS07 gives -1.
    if (name.size() < 3 || name.size() > 11 || (name[0] != 'C' && name[0] != 'c') ||
        (name[1] != 'S' && name[1] != 's') || (name[2] == '0' && name.size() > 3) ||
        name.find_first_not_of("0123456789", 2) != std::string::npos)
        return -1;
    return std::stol(name.substr(2));
}

const Feature *find_feature(const Model &model, int id)
{
    std::size_t i = feature_index(model, id);
    return i == no_feature ? nullptr : &model.features[i];
}

Feature *find_feature(Model &model, int id)
{
    // The cast to const selects the other overload; without it this function would call itself
    // endlessly.
    return const_cast<Feature *>(find_feature(static_cast<const Model &>(model), id));
}
