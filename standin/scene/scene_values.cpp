// The checks of values read whole, names and references (scene_values.h).
#include "scene_values.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base64.h"
#include "decimal.h"
#include "platform.h"

namespace scene_file {

Status refusal(const std::string &where, const std::string &why)
{
    return Status::error(where.empty() ? why : where + ": " + why);
}

Status allow_keys(const json &j, const std::string &where, std::initializer_list<const char *> keys)
{
    if (!j.is_object())
        return refusal(where, "an object is expected");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = it.key() == "resolved";   // written by save, ignored here
        for (const char *k : keys)
            known = known || it.key() == k;
        if (!known)
            return refusal(where, "unknown key \"" + it.key() + "\"");
    }
    return Status();
}

namespace {

// A finite number.
Status json_number(const json &j, const std::string &where, double &v)
{
    if (!j.is_number())
        return refusal(where, "a number is expected");
    v = j.get<double>();
    return std::isfinite(v) ? Status() : refusal(where, "the number is not finite");
}

// The status with the text `of` after its message: the model a refusal names.
Status naming(Status status, const std::string &of)
{
    return status.is_ok() ? status : Status::error(status.message() + of);
}

}   // namespace

Status vec3(const json &j, const std::string &where, Vec3 &v)
{
    if (!j.is_array() || j.size() != 3)
        return refusal(where, "three numbers are expected");
    for (std::size_t k = 0; k < 3; ++k)
        if (Status s = json_number(j[k], where + "[" + std::to_string(k) + "]", v[k]); !s.is_ok())
            return s;
    return Status();
}

namespace {

// The box's corners, read.
Status box_corners(const json &j, const std::string &where, Vec3 &min, Vec3 &max)
{
    if (Status s = allow_keys(j, where, {"min", "max"}); !s.is_ok())
        return s;
    if (!j.contains("min") || !j.contains("max"))
        return refusal(where, "\"min\" and \"max\" are needed");
    Status s = vec3(j["min"], where + ".min", min);
    return s.is_ok() ? vec3(j["max"], where + ".max", max) : s;
}

}   // namespace

// A model's bounding box in its own frame: finite corners, min not above max. Every refusal
// also names the model.
Status read_box(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
                const Model &model)
{
    Vec3 min, max;
    if (Status s = box_corners(j, where, min, max); !s.is_ok())
        return naming(s, " (the box of " + model.name + ")");
    return build.set_box(m, min, max);
}

namespace {

// A count of a shape: a whole number from least to 2147483647.
Status shape_count(const json &j, const std::string &where, int least, int &count)
{
    bool whole =
        j.is_number_unsigned() ? j.get<unsigned long long>() <= INT_MAX : j.is_number_integer();
    long long n = whole ? j.get<long long>() : 0;
    if (!whole || n < least || n > INT_MAX)
        return refusal(where, "a whole number from " + std::to_string(least) +
                                  " to 2147483647 is expected");
    count = static_cast<int>(n);
    return Status();
}

// A base64 text and the bytes it stands for, which must be `size` of them.
Status shape_bytes(const json &j, const std::string &where, std::size_t size, std::string &bytes)
{
    if (!j.is_string())
        return refusal(where, "a string is expected");
    if (!base64_decode(j.get_ref<const std::string &>(), bytes))
        return refusal(where, "base64 is expected (RFC 4648: A-Z a-z 0-9 + /, \"=\" padding)");
    if (bytes.size() != size)
        return refusal(where, std::to_string(bytes.size()) + " bytes where " +
                                  std::to_string(size) + " are expected");
    return Status();
}

// Every index below the vertex count v; each `width` bytes, low byte first.
Status shape_indices(const std::string &indices, std::size_t width, std::size_t v,
                     const std::string &where)
{
    for (std::size_t at = 0; at < indices.size(); at += width) {
        std::size_t index = 0;
        for (std::size_t b = width; b-- > 0;)
            index = index << 8 | static_cast<unsigned char>(indices[at + b]);
        if (index >= v)
            return refusal(where, "index " + std::to_string(at / width) + " is " +
                                      std::to_string(index) + ", not below the " +
                                      std::to_string(v) + " vertices");
    }
    return Status();
}

// The shape's checks, its counts into shape.
Status check_shape(const json &j, const std::string &where, Shape &shape)
{
    Status s = allow_keys(j, where, {"vertices", "triangles", "positions", "indices"});
    for (const char *key : {"vertices", "triangles", "positions", "indices"})
        if (s.is_ok() && !j.contains(key))
            s = refusal(where, std::string("\"") + key + "\" is missing");
    if (s.is_ok())
        s = shape_count(j["vertices"], where + ".vertices", 3, shape.vertices);
    if (s.is_ok())
        s = shape_count(j["triangles"], where + ".triangles", 1, shape.triangles);
    if (!s.is_ok())
        return s;
    std::size_t v = static_cast<std::size_t>(shape.vertices);
    std::size_t width = v <= 65536 ? 2 : 4;
    std::string positions, indices;
    s = shape_bytes(j["positions"], where + ".positions", 6 * v, positions);
    if (s.is_ok())
        s = shape_bytes(j["indices"], where + ".indices",
                        3 * width * static_cast<std::size_t>(shape.triangles), indices);
    return s.is_ok() ? shape_indices(indices, width, v, where + ".indices") : s;
}

}   // namespace

// A model's mesh: its counts, positions and indices of the sizes the counts give, every index
// below the vertex count. The base64 texts are kept as read. Every refusal names the model.
Status read_shape(json &j, const std::string &where, Model &model)
{
    Shape shape;
    if (Status s = check_shape(j, where, shape); !s.is_ok())
        return naming(s, " (the shape of " + model.name + ")");
    shape.positions = std::move(j["positions"].get_ref<std::string &>());
    shape.indices = std::move(j["indices"].get_ref<std::string &>());
    model.shape = std::move(shape);
    return Status();
}

namespace {

Status colour(const json &j, const std::string &where, std::uint32_t &rgb)
{
    if (!j.is_string() || !colour_from_text(j.get_ref<const std::string &>(), rgb))
        return refusal(where, "a colour \"#rrggbb\" (six lower-case hex digits) is expected");
    return Status();
}

// One run, [first triangle, count, colour].
Status colour_run(const json &run, const std::string &at, ColourRun &out)
{
    if (!run.is_array() || run.size() != 3)
        return refusal(at, "[first triangle, count, colour] is expected");
    int first = 0, count = 0;
    Status s = shape_count(run[0], at + "[0]", 0, first);
    if (s.is_ok())
        s = shape_count(run[1], at + "[1]", 1, count);
    if (s.is_ok())
        s = colour(run[2], at + "[2]", out.rgb);
    out.first = static_cast<std::uint32_t>(first);
    out.count = static_cast<std::uint32_t>(count);
    return s;
}

Status check_colours(const json &j, const std::string &where, Colours &colours)
{
    Status s = allow_keys(j, where, {"model", "runs"});
    if (!s.is_ok())
        return s;
    if (!j.contains("model") && !j.contains("runs"))
        return refusal(where, "\"model\" or \"runs\" is expected");
    if (j.contains("model")) {
        colours.has_model = true;
        if (!(s = colour(j["model"], where + ".model", colours.model)).is_ok())
            return s;
    }
    if (!j.contains("runs"))
        return Status();
    const json &runs = j["runs"];
    if (!runs.is_array() || runs.empty())
        return refusal(where + ".runs", "an array of at least one run is expected");
    colours.runs.resize(runs.size());
    for (std::size_t i = 0; i < runs.size() && s.is_ok(); ++i)
        s = colour_run(runs[i], where + ".runs[" + std::to_string(i) + "]", colours.runs[i]);
    return s;
}

}   // namespace

Status read_colours(const json &j, const std::string &where, ModelBuilder &build, std::size_t m,
                    const Model &model)
{
    Colours colours;
    if (Status s = check_colours(j, where, colours); !s.is_ok())
        return naming(s, " (the colours of " + model.name + ")");
    return build.set_colours(m, std::move(colours));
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
                std::string &why)
{
    const char *what = kind == FeatureKind::Csys ? "coordinate system" : "component";
    if (ref.size() > 1 && ref[0] == '#') {
        int id = id_of_ref(ref);
        if (!id) {
            why = "\"" + ref + "\" is not \"#\" and an id of plain digits, 1 to 2147483647";
            return 0;
        }
        const Feature *f = find_feature(model, id);
        if (f && f->kind == kind)
            return id;
    } else if (kind == FeatureKind::Csys) {
        if (int id = names.csys(model, ref))
            return id;
    }
    why = std::string("no ") + what + " \"" + ref + "\" in " + model.name;
    return 0;
}

}   // namespace scene_file
