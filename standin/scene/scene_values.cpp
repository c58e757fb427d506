// The checks of values read whole, names and references (scene_values.h).
#include "scene_values.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base64.h"
#include "decimal.h"
#include "platform.h"

namespace scene_file {

void refuse(const std::string &where, const std::string &why)
{
    throw SceneError{where, why};
}

void check(const Status &status)
{
    if (!status.is_ok())
        throw SceneError{"", status.message()};
}

void allow_keys(const json &j, const std::string &where, std::initializer_list<const char *> keys)
{
    if (!j.is_object())
        refuse(where, "an object is expected");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = it.key() == "resolved";   // written by save, ignored here
        for (const char *k : keys)
            known = known || it.key() == k;
        if (!known)
            refuse(where, "unknown key \"" + it.key() + "\"");
    }
}

std::string text(const json &j, const std::string &where)
{
    if (!j.is_string())
        refuse(where, "a string is expected");
    return j.get<std::string>();
}

double json_number(const json &j, const std::string &where)
{
    if (!j.is_number())
        refuse(where, "a number is expected");
    double v = j.get<double>();
    if (!std::isfinite(v))
        refuse(where, "the number is not finite");
    return v;
}

Vec3 vec3(const json &j, const std::string &where)
{
    if (!j.is_array() || j.size() != 3)
        refuse(where, "three numbers are expected");
    return {json_number(j[0], where + "[0]"), json_number(j[1], where + "[1]"),
            json_number(j[2], where + "[2]")};
}

// A model's bounding box in its own frame: finite corners, min not above max. Every refusal
// also names the model.
void read_box(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
              const Model &model)
{
    Vec3 min, max;
    try {
        allow_keys(j, where, {"min", "max"});
        if (!j.contains("min") || !j.contains("max"))
            refuse(where, "\"min\" and \"max\" are needed");
        min = vec3(j["min"], where + ".min");
        max = vec3(j["max"], where + ".max");
    } catch (SceneError &e) {
        e.why += " (the box of " + model.name + ")";
        throw;
    }
    check(build.set_box(m, min, max));
}

namespace {

// A count of a shape: a whole number from least to 2147483647.
int shape_count(const json &j, const std::string &where, int least)
{
    bool whole =
        j.is_number_unsigned() ? j.get<unsigned long long>() <= INT_MAX : j.is_number_integer();
    long long n = whole ? j.get<long long>() : 0;
    if (!whole || n < least || n > INT_MAX)
        refuse(where,
               "a whole number from " + std::to_string(least) + " to 2147483647 is expected");
    return static_cast<int>(n);
}

// A base64 text and the bytes it stands for, which must be `size` of them.
std::string shape_bytes(const json &j, const std::string &where, std::size_t size)
{
    std::string bytes;
    if (!j.is_string())
        refuse(where, "a string is expected");
    if (!base64_decode(j.get_ref<const std::string &>(), bytes))
        refuse(where, "base64 is expected (RFC 4648: A-Z a-z 0-9 + /, \"=\" padding)");
    if (bytes.size() != size)
        refuse(where, std::to_string(bytes.size()) + " bytes where " + std::to_string(size) +
                          " are expected");
    return bytes;
}

}   // namespace

// A model's mesh: its counts, positions and indices of the sizes the counts give, every index
// below the vertex count. The base64 texts are kept as read. Every refusal names the model.
void read_shape(json &j, const std::string &where, Model &model)
{
    Shape shape;
    try {
        allow_keys(j, where, {"vertices", "triangles", "positions", "indices"});
        for (const char *key : {"vertices", "triangles", "positions", "indices"})
            if (!j.contains(key))
                refuse(where, std::string("\"") + key + "\" is missing");
        shape.vertices = shape_count(j["vertices"], where + ".vertices", 3);
        shape.triangles = shape_count(j["triangles"], where + ".triangles", 1);
        std::size_t v = static_cast<std::size_t>(shape.vertices);
        std::size_t width = v <= 65536 ? 2 : 4;
        shape_bytes(j["positions"], where + ".positions", 6 * v);
        std::string indices = shape_bytes(j["indices"], where + ".indices",
                                          3 * width * static_cast<std::size_t>(shape.triangles));
        for (std::size_t at = 0; at < indices.size(); at += width) {
            std::size_t index = 0;
            for (std::size_t b = width; b-- > 0;)
                index = index << 8 | static_cast<unsigned char>(indices[at + b]);
            if (index >= v)
                refuse(where + ".indices", "index " + std::to_string(at / width) + " is " +
                                               std::to_string(index) + ", not below the " +
                                               std::to_string(v) + " vertices");
        }
    } catch (SceneError &e) {
        e.why += " (the shape of " + model.name + ")";
        throw;
    }
    shape.positions = std::move(j["positions"].get_ref<std::string &>());
    shape.indices = std::move(j["indices"].get_ref<std::string &>());
    model.shape = std::move(shape);
}

namespace {

std::uint32_t colour(const json &j, const std::string &where)
{
    std::uint32_t rgb = 0;
    if (!j.is_string() || !colour_from_text(j.get_ref<const std::string &>(), rgb))
        refuse(where, "a colour \"#rrggbb\" (six lower-case hex digits) is expected");
    return rgb;
}

}   // namespace

void read_colours(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
                  const Model &model)
{
    Colours colours;
    try {
        allow_keys(j, where, {"model", "runs"});
        if (!j.contains("model") && !j.contains("runs"))
            refuse(where, "\"model\" or \"runs\" is expected");
        if (j.contains("model")) {
            colours.has_model = true;
            colours.model = colour(j["model"], where + ".model");
        }
        if (j.contains("runs")) {
            const json &runs = j["runs"];
            if (!runs.is_array() || runs.empty())
                refuse(where + ".runs", "an array of at least one run is expected");
            for (std::size_t i = 0; i < runs.size(); ++i) {
                const std::string at = where + ".runs[" + std::to_string(i) + "]";
                const json &run = runs[i];
                if (!run.is_array() || run.size() != 3)
                    refuse(at, "[first triangle, count, colour] is expected");
                colours.runs.push_back(
                    {static_cast<std::uint32_t>(shape_count(run[0], at + "[0]", 0)),
                     static_cast<std::uint32_t>(shape_count(run[1], at + "[1]", 1)),
                     colour(run[2], at + "[2]")});
            }
        }
    } catch (SceneError &e) {
        e.why += " (the colours of " + model.name + ")";
        throw;
    }
    check(build.set_colours(m, std::move(colours)));
}

// What is wrong with a model or feature name, or null: 1 to 31 characters, no control
// character, and not "#" first, which is how references by id begin.
const char *name_problem(const std::string &s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return "a name may not hold a control character";
    if (!s.empty() && s[0] == '#')
        return "a name may not begin with \"#\"";
    bool ascii = std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; });
    std::size_t length = ascii ? s.size() : utf8_to_wide(s).size();
    if (length == 0 || length > PRO_NAME_SIZE - 1)
        return "a name of 1 to 31 characters is expected";
    return nullptr;
}

// A model's name is also a step of a pick path: none of the path's marks ("/" between
// components, "[k]" after a name) and no blank at either end, which an act drops.
const char *model_name_problem(const std::string &s)
{
    if (s.find_first_of("/[]") != std::string::npos)
        return "a model name may not hold \"/\", \"[\" or \"]\", which pick paths use";
    if (!s.empty() && (s.front() == ' ' || s.back() == ' '))
        return "a model name may not begin or end with a blank";
    return name_problem(s);
}

namespace {

// The id of "#ID": plain decimal digits, 1 to 2147483647; 0 when ref is not of that form.
int id_of_ref(const std::string &ref)
{
    long id = 0;
    bool plain = !ref.empty() && ref[0] == '#' && plain_decimal(ref.substr(1), INT_MAX, id);
    return plain ? static_cast<int>(id) : 0;
}

}   // namespace

// A reference to a feature of a model by name or "#ID".
int feature_ref(Names &names, const Model &model, const std::string &ref, FeatureKind kind,
                const std::string &where)
{
    const char *what = kind == FeatureKind::Csys ? "coordinate system" : "component";
    if (ref.size() > 1 && ref[0] == '#') {
        int id = id_of_ref(ref);
        if (!id)
            refuse(where,
                   "\"" + ref + "\" is not \"#\" and an id of plain digits, 1 to 2147483647");
        const Feature *f = find_feature(model, id);
        if (f && f->kind == kind)
            return id;
    } else if (kind == FeatureKind::Csys) {
        if (int id = names.csys(model, ref))
            return id;
    }
    refuse(where, std::string("no ") + what + " \"" + ref + "\" in " + model.name);
}

}   // namespace scene_file
