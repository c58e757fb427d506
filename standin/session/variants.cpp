// Host variants: the few places where the stand-in reads the contract the way another host
// might, each switched on by name (hostsim --host-variant). The calls that bend check
// session().variants themselves; this file holds the names and the one bend made to the
// models as loaded.
#include "session.h"

#include <vector>

namespace {

struct VariantName {
    const char *name;
    bool HostVariants::*flag;
};

const VariantName variant_names[] = {
    {"csys-offset", &HostVariants::csys_offset},
    {"name-case", &HostVariants::name_case},
    {"long-input", &HostVariants::long_input},
    {"visit-status", &HostVariants::visit_status},
    {"deep-pick", &HostVariants::deep_pick},
    {"missing-element", &HostVariants::missing_element},
    {"narrow-backslash", &HostVariants::narrow_backslash},
};

}   // namespace

namespace {

// The names of a comma-separated list, an empty one wherever two commas or a comma and an end
// meet ("", "a,", ",a" and "a,,b" each hold one).
std::vector<std::string> names_in(const std::string &list)
{
    std::vector<std::string> names;
    for (std::size_t at = 0;; ++at) {
        std::size_t comma = list.find(',', at);
        names.push_back(list.substr(at, comma - at));
        if (comma == std::string::npos)
            return names;
        at = comma;
    }
}

const VariantName *variant_named(const std::string &name)
{
    for (const VariantName &v : variant_names)
        if (name == v.name)
            return &v;
    return nullptr;
}

}   // namespace

bool check_host_variants(const std::string &names, std::string &error)
{
    for (const std::string &name : names_in(names))
        if (!variant_named(name)) {
            error = "unknown host variant \"" + shown_input(name) +
                    "\" (known: " + host_variant_names() + ")";
            return false;
        }
    return true;
}

bool set_host_variants(const std::string &names, std::string &error)
{
    if (names.empty())
        return true;
    if (!check_host_variants(names, error))
        return false;
    for (const std::string &name : names_in(names))
        session().variants.*variant_named(name)->flag = true;
    return true;
}

std::string host_variant_names()
{
    std::string names;
    for (const VariantName &v : variant_names)
        names += (names.empty() ? "" : ",") + std::string(v.name);
    return names;
}

// csys-offset: a part's CS0 given by its position sits 10 units further along the part's x
// axis, as in a host whose parts keep their default coordinate system away from their origin.
// Applied to the models as loaded: a position already resolved from that csys (a component
// constrained to it, a csys offset from it) keeps where it was.
void bend_loaded_models()
{
    if (!session().variants.csys_offset)
        return;
    for (Model &model : session().models.models) {
        if (model.type != PRO_PART)
            continue;
        for (Feature &f : model.features)
            if (f.kind == FeatureKind::Csys && !f.offset() && upper_ascii(f.name()) == "CS0") {
                f.edit().resolved.rows[3][0] += 10.0;
            }
    }
}
