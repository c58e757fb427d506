// Reading scene files: the JSON library's SAX events built into models as they come, so no
// document of the scene is ever held, and the scene checked whole before the models it is loaded
// into change; every refusal names the file and where in it.
#include "scene.h"
#include "feature_names.h"
#include "input.h"
#include "progress.h"
#include "platform.h"
#include "decimal.h"
#include "base64.h"
#include "common_form.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <istream>
#include <sstream>
#include <variant>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

const int first_item_id = 1000001;   // csys item ids: apart from feature ids

struct SceneError {
    std::string where, why;
};

[[noreturn]] void refuse(const std::string &where, const std::string &why)
{
    throw SceneError{where, why};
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

double number(const json &j, const std::string &where)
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
    return {number(j[0], where + "[0]"), number(j[1], where + "[1]"), number(j[2], where + "[2]")};
}

// A model's bounding box in its own frame: finite corners, min not above max. Every refusal
// also names the model.
void read_box(const json &j, const std::string &where, Model &model)
{
    try {
        allow_keys(j, where, {"min", "max"});
        if (!j.contains("min") || !j.contains("max"))
            refuse(where, "\"min\" and \"max\" are needed");
        model.box_min = vec3(j["min"], where + ".min");
        model.box_max = vec3(j["max"], where + ".max");
        for (int i = 0; i < 3; ++i)
            if (model.box_min[i] > model.box_max[i])
                refuse(where, "min is above max");
    } catch (SceneError &e) {
        e.why += " (the box of " + model.name + ")";
        throw;
    }
    model.has_box = true;
}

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

// The id of "#ID": plain decimal digits, 1 to 2147483647; 0 when ref is not of that form.
int id_of_ref(const std::string &ref)
{
    long id = 0;
    bool plain = !ref.empty() && ref[0] == '#' && plain_decimal(ref.substr(1), INT_MAX, id);
    return plain ? static_cast<int>(id) : 0;
}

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

int feature_ref(Names &names, const Model &model, const json &j, FeatureKind kind,
                const std::string &where)
{
    return feature_ref(names, model, text(j, where), kind, where);
}

// A csys feature's item id and ProCsys handle; index is its place in the model's features.
void give_item(ModelState &state, Model &model, Feature &f, std::size_t index)
{
    f.item_id = model.next_item_id++;
    f.csys_serial = state.next_serial++;
    model.by_item_id[f.item_id] = index;
    state.csys_handles[f.csys_serial] = {model.serial, f.id};
}

// An offset or constraints read before every feature is known: in the common form, or as
// written, to be read with every check (where says where it stands).
struct Written {
    json j;
    std::string where;
};

struct Pending {   // references resolved once every feature of every model is known
    std::size_t model, feature;
    std::variant<Written, CommonOffset, CommonConstraint, std::vector<CommonConstraint>> value;
};

const char *const move_kinds[] = {"move_x", "move_y", "move_z", "rotate_x", "rotate_y", "rotate_z"};

// What is checked once the whole scene is read: references between models and features,
// containment, positions.
struct Loader {
    ModelState next;

    std::size_t model_index(const std::string &model_name, const std::string &where)
    {
        auto it = next.by_name.find(upper_ascii(model_name));
        if (it == next.by_name.end())
            refuse(where, "unknown model \"" + model_name + "\"");
        return it->second;
    }

    // A path segment: a component of `m` by model name (the first active one) or "#ID".
    int path_component(Names &names, std::size_t m, const std::string &ref,
                       const std::string &where)
    {
        const Model &model = next.models[m];
        if (ref.size() > 1 && ref[0] == '#')
            return feature_ref(names, model, ref, FeatureKind::Component, where);
        auto placed = next.by_name.find(upper_ascii(ref));
        int id = placed == next.by_name.end() ? 0 : names.component(model, placed->second);
        if (!id)
            refuse(where, "no active component \"" + ref + "\" in " + model.name);
        return id;
    }

    void read_offset(Names &names, Feature &f, const Model &model, const json &j,
                     const std::string &where)
    {
        allow_keys(j, where, {"from", "moves"});
        if (!j.contains("from"))
            refuse(where, "\"from\" is missing");
        f.from = feature_ref(names, model, j["from"], FeatureKind::Csys, where + ".from");
        if (!j.contains("moves"))
            return;
        if (!j["moves"].is_array())
            refuse(where + ".moves", "an array is expected");
        const char *const *kinds = move_kinds;
        for (std::size_t k = 0; k < j["moves"].size(); ++k) {
            const json &move = j["moves"][k];
            std::string at = where + ".moves[" + std::to_string(k) + "]";
            if (!move.is_object() || move.size() != 1)
                refuse(at, "one move (e.g. {\"rotate_x\": 30}) is expected");
            int kind = 0;
            while (kind < 6 && move.begin().key() != kinds[kind])
                ++kind;
            if (kind == 6)
                refuse(at, "unknown move \"" + move.begin().key() + "\"");
            f.moves.push_back({static_cast<MoveKind>(kind),
                               number(move.begin().value(), at + "." + kinds[kind])});
        }
    }

    void read_constraints(Names &names, Feature &f, std::size_t m, const json &j,
                          const std::string &where)
    {
        if (!j.is_array())
            refuse(where, "an array is expected");
        for (std::size_t k = 0; k < j.size(); ++k) {
            const json &c = j[k];
            std::string at = where + "[" + std::to_string(k) + "]";
            allow_keys(c, at, {"type", "component_csys", "assembly_csys"});
            if (!c.contains("type") || text(c["type"], at + ".type") != "csys")
                refuse(at, "\"type\": \"csys\" is expected");
            if (!c.contains("component_csys") || !c.contains("assembly_csys"))
                refuse(at, "\"component_csys\" and \"assembly_csys\" are needed");
            Constraint constraint;
            constraint.component_csys =
                feature_ref(names, next.models[f.model], c["component_csys"], FeatureKind::Csys,
                            at + ".component_csys");
            const json &side = c["assembly_csys"];
            std::string side_at = at + ".assembly_csys";
            allow_keys(side, side_at, {"path", "csys"});
            if (!side.contains("csys"))
                refuse(side_at, "\"csys\" is missing");
            std::size_t owner = m;
            if (side.contains("path")) {
                if (!side["path"].is_array() || side["path"].size() > PRO_MAX_ASSEMBLY_LEVEL)
                    refuse(side_at + ".path", "an array of at most 25 components is expected");
                for (std::size_t p = 0; p < side["path"].size(); ++p) {
                    std::string at = side_at + ".path[" + std::to_string(p) + "]";
                    int id = path_component(names, owner, text(side["path"][p], at), at);
                    constraint.assembly_csys.path.push_back(id);
                    owner =
                        next.models[owner].features[feature_index(next.models[owner], id)].model;
                }
            }
            constraint.assembly_csys.csys = feature_ref(names, next.models[owner], side["csys"],
                                                        FeatureKind::Csys, side_at + ".csys");
            f.constraints.push_back(std::move(constraint));
        }
    }

    // The same for an offset in its common form, whose one refusal can be its reference; the
    // refusal says where within the offset (".from"), the caller which feature it is.
    void read_offset(Names &names, Feature &f, const Model &model, CommonOffset &offset)
    {
        f.from = feature_ref(names, model, offset.from, FeatureKind::Csys, ".from");
        f.moves = std::move(offset.moves);
    }

    // The same for constraints in their common form, whose refusals can only be their
    // references, in the same order. A refusal says where within the constraints
    // ("[0].component_csys"), the caller which feature they are: a large scene has a million
    // of them, and the texts are made only for a refusal.
    void read_constraints(Names &names, Feature &f, std::size_t m,
                          const CommonConstraint *constraints, std::size_t count)
    {
        const char *const component_side = ".component_csys";
        const char *const on_path = ".assembly_csys.path";
        const char *const assembly_side = ".assembly_csys.csys";
        std::size_t k = 0, p = 0;
        const char *step = component_side;
        try {
            for (; k < count; ++k) {
                const CommonConstraint &c = constraints[k];
                Constraint constraint;
                step = component_side;
                constraint.component_csys = feature_ref(names, next.models[f.model],
                                                        c.component_csys, FeatureKind::Csys, "");
                step = on_path;
                std::size_t owner = m;
                p = 0;
                for (std::size_t at = 0; at < c.path.size(); ++p) {
                    std::size_t end = c.path.find('\0', at);
                    int id = path_component(names, owner, c.path.substr(at, end - at), "");
                    at = end + 1;
                    constraint.assembly_csys.path.push_back(id);
                    owner =
                        next.models[owner].features[feature_index(next.models[owner], id)].model;
                }
                step = assembly_side;
                constraint.assembly_csys.csys =
                    feature_ref(names, next.models[owner], c.csys, FeatureKind::Csys, "");
                f.constraints.push_back(std::move(constraint));
            }
        } catch (SceneError &e) {
            e.where = "[" + std::to_string(k) + "]" + step +
                      (step == on_path ? "[" + std::to_string(p) + "]" : std::string());
            throw;
        }
    }

    // An assembly may not hold itself, however deep.
    void check_containment()
    {
        std::vector<char> mark(next.models.size(), 0);
        for (std::size_t start = 0; start < next.models.size(); ++start) {
            if (mark[start])
                continue;
            std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
            mark[start] = 1;
            while (!stack.empty()) {
                auto &[m, i] = stack.back();
                const Model &model = next.models[m];
                if (i == model.features.size()) {
                    mark[m] = 2;
                    stack.pop_back();
                    continue;
                }
                const Feature &f = model.features[i++];
                if (f.kind != FeatureKind::Component)
                    continue;
                if (mark[f.model] == 1)
                    refuse("models[" + std::to_string(m) + "]",
                           model.name + " contains itself through " + next.models[f.model].name);
                if (mark[f.model] == 0) {
                    mark[f.model] = 1;
                    stack.push_back({f.model, 0});
                }
            }
        }
    }
};

// The SAX events of a scene, turned into models as they come. Each open array or object is a
// frame on a stack; the frame says what its values are, and where it is for messages. The
// offsets and constraints of features are read in their common form as they come (one frame
// for the whole value) and wait for every feature to be known; one in another form, and keys
// ignored ("resolved"), are taken whole as small documents, the first read once every feature
// is known, the second dropped.
class SceneReader : public nlohmann::json_sax<json> {
public:
    explicit SceneReader(Loader &loader) : loader_(loader), next_(loader.next) {}

    // After a successful parse: the checks that need the whole scene.
    void finish()
    {
        ModelState &state = next_;
        for (const Reference &r : model_refs_) {
            Feature &f = state.models[r.model].features[r.feature];
            f.model = loader_.model_index(r.name, feature_where(r.model, r.feature) + ".model");
        }
        // serials as handed out before: models first, then each csys in model order
        for (Model &model : state.models)
            model.serial = state.next_serial++;
        for (Model &model : state.models)
            for (std::size_t i = 0; i < model.features.size(); ++i)
                if (model.features[i].kind == FeatureKind::Csys)
                    give_item(state, model, model.features[i], i);
                else if (model.features[i].kind == FeatureKind::Component)
                    model.components_of[model.features[i].model].push_back(i);
        Names names(state);
        for (Pending &p : pending_) {
            Feature &f = state.models[p.model].features[p.feature];
            if (auto *written = std::get_if<Written>(&p.value)) {
                if (f.kind == FeatureKind::Csys)
                    loader_.read_offset(names, f, state.models[p.model], written->j,
                                        written->where);
                else
                    loader_.read_constraints(names, f, p.model, written->j, written->where);
            } else {
                // the common form's refusals say where within the value; the feature is
                // named here, only when one is made
                bool offset = std::holds_alternative<CommonOffset>(p.value);
                try {
                    if (offset)
                        loader_.read_offset(names, f, state.models[p.model],
                                            std::get<CommonOffset>(p.value));
                    else if (auto *one = std::get_if<CommonConstraint>(&p.value))
                        loader_.read_constraints(names, f, p.model, one, 1);
                    else if (auto *all = std::get_if<std::vector<CommonConstraint>>(&p.value))
                        loader_.read_constraints(names, f, p.model, all->data(), all->size());
                } catch (SceneError &e) {
                    e.where = feature_where(p.model, p.feature) +
                              (offset ? ".offset" : ".constraints") + e.where;
                    throw;
                }
            }
            p.value = Written{};   // what is read is no longer kept
        }
        loader_.check_containment();
        std::string error;
        if (!resolve_all(state, error))
            throw SceneError{"", error};
        if (has_current_)
            state.current = static_cast<long>(loader_.model_index(current_, "current"));
    }

    // JSON syntax: the library's message after "invalid JSON "; a number out of range has no
    // place in it, so its byte offset is kept for the caller to tell line and column.
    std::string syntax_error;
    long long out_of_range_at = -1;

    bool parse_error(std::size_t position, const std::string &token,
                     const json::exception &e) override
    {
        std::string what = e.what();
        syntax_error = what.substr(what.find("] ") + 2);
        if (syntax_error.rfind("parse error ", 0) == 0)
            syntax_error.erase(0, 12);
        if (e.id == 406)
            out_of_range_at = static_cast<long long>(position - std::min(position, token.size()));
        return false;
    }

    bool null() override { return scalar(Scalar::Null); }
    bool boolean(bool) override { return scalar(Scalar::Boolean); }
    bool number_integer(number_integer_t v) override
    {
        integer_ = v;
        return number(static_cast<double>(v), Scalar::Integer);
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        integer_ =
            v > static_cast<number_unsigned_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(v);
        return number(static_cast<double>(v), Scalar::Integer);
    }
    bool number_float(number_float_t v, const string_t &) override
    {
        return number(v, Scalar::Float);
    }
    bool string(string_t &v) override
    {
        string_ = &v;
        return scalar(Scalar::String);
    }
    bool binary(binary_t &) override { return scalar(Scalar::Null); }

    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &k) override
    {
        if (frames_.back().kind == Kind::Common) {
            if (common_.key(k))
                return true;
            read_whole_instead();
        }
        Frame &top = frames_.back();
        if (top.kind == Kind::Document) {
            json &object = *whole_.documents.back();
            if (object.contains(k))
                refuse(where_of(frames_.size()) + document_where(whole_), twice(k));
            whole_.document_keys.back() = k;
            return true;
        }
        const char *const *keys = keys_of(top.kind);
        int bit = 0;
        while (keys[bit] && (keys[bit][0] != k[0] || k != keys[bit]))   // first letters first
            ++bit;
        if (!keys[bit] && k != "resolved")
            refuse(object_where(), "unknown key \"" + k + "\"");
        top.key = keys[bit] ? keys[bit] : "resolved";
        if (top.seen & (1u << bit))
            refuse(object_where(), twice(k));
        top.seen |= 1u << bit;
        top.bit = bit;
        return true;
    }

private:
    enum class Kind { Top, Scene, Models, Model, Features, Feature, Position, Axis, Common, Document };
    enum class Scalar { Null, Boolean, Integer, Float, String };
    enum SceneKey { SceneCurrent, SceneModels };
    enum ModelKey { ModelName, ModelType, ModelFeatures, ModelBox, ModelShape };
    enum FeatureKey { FType, FId, FName, FStatus, FPosition, FOffset, FModel, FConstraints };
    enum PositionKey { Origin, XAxis, YAxis };

    struct Frame {
        explicit Frame(Kind k) : kind(k) {}
        Kind kind;
        const char *key = "";    // an object's key being read (one of keys_of's, or "resolved")
        std::size_t index = 0;   // an array's next element
        unsigned seen = 0;   // an object's keys given so far (bit per known key; "resolved" last)
        int bit = 0;         // the key being read, as a bit number
        // Axis: the numbers so far, and the first element that is not a number
        Vec3 *axis = nullptr;
        long bad = -1;
    };

    // The value a Document frame takes whole (never more than one at a time: what is inside it
    // goes to it, not to frames of its own), its open arrays and objects, and their keys.
    struct Whole {
        json document;
        std::vector<json *> documents;
        std::vector<std::string> document_keys;
        std::function<void(json &)> done;
    };

    struct Reference {   // a component's model, looked up by name once every model is known
        std::size_t model, feature;
        std::string name;
    };

    // The feature being read, and what is left to check when its object ends.
    struct FeatureRead {
        std::string type;
        bool has_type = false;
        Transform position;
    };

    // The model being read and its features' ids.
    struct ModelRead {
        bool has_name = false, has_type = false;
        long first_component = -1;   // a part may hold none
    };

    Loader &loader_;
    ModelState &next_;
    std::vector<Frame> frames_;
    Whole whole_;
    Blocks<Pending> pending_;   // in blocks: a million of them are not copied as they grow
    CommonForm common_;         // the offset or constraints being read in the common form
    std::vector<Reference> model_refs_;
    FeatureRead feature_;
    ModelRead model_;
    Vec3 axes_[3];
    std::string current_;
    bool has_current_ = false;
    long long integer_ = 0;
    string_t *string_ = nullptr;

    static const char *const *keys_of(Kind kind)
    {
        static const char *const scene[] = {"current", "models", nullptr};
        static const char *const model[] = {"name", "type", "features", "box", "shape", nullptr};
        static const char *const feature[] = {
            "type", "id", "name", "status", "position", "offset", "model", "constraints", nullptr};
        static const char *const position[] = {"origin", "x_axis", "y_axis", nullptr};
        static const char *const none[] = {nullptr};
        switch (kind) {
        case Kind::Scene:
            return scene;
        case Kind::Model:
            return model;
        case Kind::Feature:
            return feature;
        case Kind::Position:
            return position;
        default:
            return none;
        }
    }

    static std::string twice(const std::string &key)
    {
        return "the key \"" + key + "\" is given twice";
    }

    // Where frame n-1 stands: "models[2].features[3].position"; the scene itself "the scene".
    std::string where_of(std::size_t n) const
    {
        std::string where;
        for (std::size_t i = 2; i < n; ++i) {
            const Frame &parent = frames_[i - 1];
            if (parent.kind == Kind::Models || parent.kind == Kind::Features ||
                parent.kind == Kind::Axis)
                where += "[" + std::to_string(parent.index) + "]";
            else
                where += (where.empty() ? "" : ".") + std::string(parent.key);
        }
        return where;
    }

    // Inside a document: the path from its root to its innermost open value.
    static std::string document_where(const Whole &f)
    {
        std::string where;
        for (std::size_t i = 0; i + 1 < f.documents.size(); ++i) {
            if (f.documents[i]->is_array())
                where += "[" + std::to_string(f.documents[i]->size() - 1) + "]";
            else
                where += "." + f.document_keys[i];
        }
        return where;
    }

    std::string object_where() const
    {
        return frames_.size() == 2 ? "the scene" : where_of(frames_.size());
    }

    // Where the value being read stands.
    std::string value_where() const
    {
        const Frame &top = frames_.back();
        std::string where = where_of(frames_.size());
        if (top.kind == Kind::Models || top.kind == Kind::Features || top.kind == Kind::Axis)
            return where + "[" + std::to_string(top.index) + "]";
        return where + (where.empty() ? "" : ".") + std::string(top.key);
    }

    std::string feature_where(std::size_t m, std::size_t i) const
    {
        return "models[" + std::to_string(m) + "].features[" + std::to_string(i) + "]";
    }

    Model &model() { return next_.models.back(); }
    Feature &feature() { return model().features.back(); }

    // A value taken whole: a document frame, done(document) when it closes.
    bool take_whole(bool array, std::function<void(json &)> done)
    {
        frames_.emplace_back(Kind::Document);
        Whole &top = whole_;
        top.document = array ? json::array() : json::object();
        top.documents.push_back(&top.document);
        top.document_keys.emplace_back();
        top.done = std::move(done);
        return true;
    }

    // A value inside a document.
    json *add_to_document(json value)
    {
        Whole &top = whole_;
        json &parent = *top.documents.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        return &(parent[top.document_keys.back()] = std::move(value));
    }

    bool open(bool array)
    {
        if (frames_.empty()) {   // the document: the scene object
            frames_.emplace_back(Kind::Top);
            if (array)
                refuse("the scene", "an object is expected");
            frames_.emplace_back(Kind::Scene);
            return true;
        }
        if (frames_.back().kind == Kind::Common) {
            if (common_.open(array))
                return true;
            read_whole_instead();
        }
        Frame &top = frames_.back();
        if (top.kind == Kind::Document) {
            json *inner = add_to_document(array ? json::array() : json::object());
            whole_.documents.push_back(inner);
            whole_.document_keys.emplace_back();
            return true;
        }
        auto where = [this] { return value_where(); };
        auto ignore = [](json &) {};
        switch (top.kind) {
        case Kind::Scene:
            if (top.bit == SceneModels) {
                if (!array)
                    refuse("models", "an array is expected");
                frames_.emplace_back(Kind::Models);
                return true;
            }
            if (top.bit == SceneCurrent)
                refuse("current", "a string is expected");
            return take_whole(array, ignore);
        case Kind::Models:
            if (array)
                refuse(where(), "an object is expected");
            next_.models.emplace_back();
            model().next_item_id = first_item_id;
            model_ = ModelRead();
            frames_.emplace_back(Kind::Model);
            return true;
        case Kind::Model:
            if (top.bit == ModelFeatures) {
                if (!array)
                    refuse(where(), "an array is expected");
                frames_.emplace_back(Kind::Features);
                return true;
            }
            if (top.bit == ModelName || top.bit == ModelType)
                refuse(where(), "a string is expected");
            if (top.bit == ModelBox) {
                std::string at = where();
                return take_whole(array, [this, at](json &j) { read_box(j, at, model()); });
            }
            if (top.bit == ModelShape) {
                std::string at = where();
                return take_whole(array, [this, at](json &j) { read_shape(j, at, model()); });
            }
            return take_whole(array, ignore);
        case Kind::Features:
            if (array)
                refuse(where(), "an object is expected");
            model().features.emplace_back();
            feature_ = FeatureRead();
            frames_.emplace_back(Kind::Feature);
            return true;
        case Kind::Feature:
            return open_in_feature(array);
        case Kind::Position:
            if (top.bit <= YAxis) {
                if (!array)
                    refuse(where(), "three numbers are expected");
                frames_.emplace_back(Kind::Axis);
                frames_.back().axis = &axes_[top.bit];
                return true;
            }
            return take_whole(array, ignore);
        case Kind::Axis:
            if (top.bad < 0)
                top.bad = static_cast<long>(top.index);
            return take_whole(array, ignore);
        default:
            return take_whole(array, ignore);
        }
    }

    bool open_in_feature(bool array)
    {
        Frame &top = frames_.back();
        switch (top.bit) {
        case FPosition:
            if (array)
                refuse(std::string(), "an object is expected");
            frames_.emplace_back(Kind::Position);
            return true;
        case FOffset:
        case FConstraints:
            if (array == (top.bit == FOffset))   // an offset is an object, constraints an array
                return take_whole(array, pend_written());
            top.bit == FOffset ? common_.begin_offset() : common_.begin_constraints();
            common_.open(array);
            frames_.emplace_back(Kind::Common);
            return true;
        case FId:
            refuse(value_where(), "a positive whole number is expected");
        default:
            if (top.bit < 8)   // type, name, status, model
                refuse(value_where(), "a string is expected");
            return take_whole(array, [](json &) {});
        }
    }

    // What an offset or constraints read whole do when they end: wait, as written, for every
    // feature to be known. The feature's frame is on top.
    std::function<void(json &)> pend_written()
    {
        std::size_t m = next_.models.size() - 1, i = model().features.size() - 1;
        return [this, m, i, where = value_where()](json &j) {
            pending_.push_back({m, i, Written{std::move(j), where}});
        };
    }

    // The offset or constraints read in the common form have ended: they wait, compact.
    bool end_common()
    {
        frames_.pop_back();
        std::size_t m = next_.models.size() - 1, i = model().features.size() - 1;
        if (frames_.back().bit == FOffset)
            pending_.push_back({m, i, common_.take_offset()});
        else if (common_.constraint_count() == 1)
            pending_.push_back({m, i, common_.take_constraint()});
        else
            pending_.push_back({m, i, common_.take_constraints()});
        return after_value();
    }

    // The value read in the common form has left it: it is read whole instead, from its first
    // event, and the event at hand then goes on to the document.
    void read_whole_instead()
    {
        frames_.pop_back();
        SaxEvent *events = common_.events();
        long long integer = integer_;
        string_t *string = string_;
        take_whole(events[0].type == SaxEvent::OpenArray, pend_written());
        for (std::size_t k = 1; k < common_.event_count(); ++k)
            replay(events[k]);
        integer_ = integer;
        string_ = string;
    }

    void replay(SaxEvent &e)
    {
        switch (e.type) {
        case SaxEvent::Open:
        case SaxEvent::OpenArray:
            open(e.type == SaxEvent::OpenArray);
            break;
        case SaxEvent::Close:
            close();
            break;
        case SaxEvent::Key:
            key(e.text);
            break;
        case SaxEvent::String:
            string_ = &e.text;
            scalar(Scalar::String);
            break;
        case SaxEvent::Integer:
            integer_ = e.integer;
            scalar(Scalar::Integer, e.number);
            break;
        case SaxEvent::Float:
            scalar(Scalar::Float, e.number);
            break;
        }
    }

    bool close()
    {
        if (frames_.back().kind == Kind::Common) {
            if (common_.close())
                return common_.done() ? end_common() : true;
            read_whole_instead();
        }
        Frame &top = frames_.back();
        if (top.kind == Kind::Document) {
            whole_.documents.pop_back();
            whole_.document_keys.pop_back();
            if (!whole_.documents.empty())
                return true;
            std::function<void(json &)> done = std::move(whole_.done);
            json document = std::move(whole_.document);
            frames_.pop_back();
            done(document);
            return after_value();
        }
        switch (top.kind) {
        case Kind::Scene:
            if (!(top.seen & (1u << SceneModels)))
                refuse("the scene", "\"models\" is missing");
            break;
        case Kind::Model:
            end_model();
            break;
        case Kind::Features:
            number_features();
            break;
        case Kind::Feature:
            end_feature();
            break;
        case Kind::Position:
            end_position();
            break;
        case Kind::Axis:
            if (top.index != 3)
                refuse(where_of(frames_.size()), "three numbers are expected");
            if (top.bad >= 0)
                refuse(where_of(frames_.size()) + "[" + std::to_string(top.bad) + "]",
                       "a number is expected");
            break;
        default:
            break;
        }
        frames_.pop_back();
        return after_value();
    }

    // A value of the frame below has ended: an array moves on to its next element.
    bool after_value()
    {
        if (frames_.empty())
            return true;
        Frame &top = frames_.back();
        if (top.kind == Kind::Models || top.kind == Kind::Features || top.kind == Kind::Axis)
            ++top.index;
        return true;
    }

    bool number(double v, Scalar kind)
    {
        if (!frames_.empty() && frames_.back().kind == Kind::Axis) {
            Frame &top = frames_.back();
            if (top.index < 3)
                (*top.axis)[top.index] = v;
            if (!std::isfinite(v) && top.bad < 0)
                refuse(value_where(), "the number is not finite");
            return after_value();
        }
        if (!frames_.empty() && frames_.back().kind == Kind::Feature && frames_.back().bit == FId) {
            if (kind != Scalar::Integer || integer_ <= 0 || integer_ > INT_MAX)
                refuse(value_where(), "a positive whole number is expected");
            Feature &f = feature();
            f.id = static_cast<int>(integer_);
            if (!model().by_id.emplace(f.id, model().features.size() - 1).second)
                refuse(value_where(), "a second feature with id " + std::to_string(f.id));
            return after_value();
        }
        return scalar(kind, v);
    }

    bool scalar(Scalar kind, double v = 0)
    {
        if (frames_.empty()) {
            frames_.emplace_back(Kind::Top);
            refuse("the scene", "an object is expected");
        }
        if (frames_.back().kind == Kind::Common) {
            if (common_scalar(kind, v))
                return true;
            read_whole_instead();
        }
        Frame &top = frames_.back();
        if (top.kind == Kind::Document) {
            json value;
            switch (kind) {
            case Scalar::Null:
                break;
            case Scalar::Boolean:
                value = true;
                break;
            case Scalar::Integer:
                value = integer_;
                break;
            case Scalar::Float:
                value = v;
                break;
            case Scalar::String:
                value = std::move(*string_);
                break;
            }
            add_to_document(std::move(value));
            return true;
        }
        std::string *s = kind == Scalar::String ? string_ : nullptr;
        switch (top.kind) {
        case Kind::Scene:
            if (top.bit == SceneModels)
                refuse("models", "an array is expected");
            if (top.bit == SceneCurrent) {
                if (!s)
                    refuse("current", "a string is expected");
                current_ = std::move(*s);
                has_current_ = true;
            }
            break;
        case Kind::Models:
        case Kind::Features:
            refuse(value_where(), "an object is expected");
        case Kind::Model:
            model_string(top, s);
            break;
        case Kind::Feature:
            feature_string(top, s);
            break;
        case Kind::Position:
            if (top.bit <= YAxis)
                refuse(value_where(), "three numbers are expected");
            break;
        case Kind::Axis:
            if (top.bad < 0)
                top.bad = static_cast<long>(top.index);
            break;
        default:
            break;
        }
        return after_value();
    }

    // A string or a number of a value read in the common form: whether it is taken.
    bool common_scalar(Scalar kind, double v)
    {
        switch (kind) {
        case Scalar::String:
            return common_.string(*string_);
        case Scalar::Integer:
            return common_.number(SaxEvent::Integer, integer_, v);
        case Scalar::Float:
            return common_.number(SaxEvent::Float, 0, v);
        default:
            return false;
        }
    }

    void model_string(const Frame &top, std::string *s)
    {
        auto where = [this] { return value_where(); };
        if (top.bit == ModelFeatures)
            refuse(where(), "an array is expected");
        if (top.bit == ModelBox || top.bit == ModelShape)
            refuse(where(), "an object is expected");
        if (top.bit > ModelShape)
            return;
        if (!s)
            refuse(where(), "a string is expected");
        if (top.bit == ModelName) {
            if (const char *why = model_name_problem(*s))
                refuse(where(), why);
            model().name = upper_ascii(std::move(*s));
            model_.has_name = true;
        } else {
            if (*s != "part" && *s != "assembly")
                refuse(where(), "\"part\" or \"assembly\" is expected");
            model().type = *s == "part" ? PRO_PART : PRO_ASSEMBLY;
            model_.has_type = true;
        }
    }

    void feature_string(const Frame &top, std::string *s)
    {
        auto where = [this] { return value_where(); };
        switch (top.bit) {
        case FPosition:
        case FOffset:
            refuse(where(), "an object is expected");
        case FConstraints:
            refuse(where(), "an array is expected");
        case FId:
            refuse(where(), "a positive whole number is expected");
        default:
            break;
        }
        if (top.bit > FConstraints)
            return;
        if (!s)
            refuse(where(), "a string is expected");
        Feature &f = feature();
        switch (top.bit) {
        case FName:
            if (const char *why = name_problem(*s))
                refuse(where(), why);
            f.name = std::move(*s);
            f.has_name = true;
            break;
        case FStatus:
            if (*s != "active" && *s != "suppressed")
                refuse(where(), "\"active\" or \"suppressed\" is expected");
            f.suppressed = *s == "suppressed";
            break;
        case FType:
            feature_.type = std::move(*s);
            feature_.has_type = true;
            break;
        case FModel: {
            auto it = next_.by_name.find(upper_ascii(*s));
            if (it != next_.by_name.end())
                f.model = it->second;
            else
                model_refs_.push_back(
                    {next_.models.size() - 1, model().features.size() - 1, std::move(*s)});
            break;
        }
        default:
            break;
        }
    }

    void end_position()
    {
        const Frame &top = frames_.back();
        for (int key : {Origin, XAxis, YAxis})
            if (!(top.seen & (1u << key)))
                refuse(where_of(frames_.size()),
                       std::string("\"") + keys_of(Kind::Position)[key] + "\" is missing");
        if (!axes_orthonormal(axes_[XAxis], axes_[YAxis]))
            refuse(where_of(frames_.size()), "the axes are not unit length and at right angles");
        feature_.position = frame(axes_[Origin], axes_[XAxis], axes_[YAxis]);
    }

    void end_feature()
    {
        const Frame &top = frames_.back();
        auto at = [this] { return where_of(frames_.size()); };
        Feature &f = feature();
        auto has = [&](int key) { return (top.seen & (1u << key)) != 0; };
        if (!feature_.has_type)
            refuse(at(), "\"type\" is missing");
        const std::string &type = feature_.type;
        auto forbid = [&](std::initializer_list<int> keys) {
            for (int k : keys)
                if (has(k))
                    refuse(at(),
                           "a " + type + " feature has no \"" + keys_of(Kind::Feature)[k] + "\"");
        };
        if (type == "csys") {
            forbid({FModel, FConstraints});
            f.kind = FeatureKind::Csys;
            if (!f.has_name)
                refuse(at(), "a csys needs a name");
            if (has(FPosition) && has(FOffset))
                refuse(at(), "a csys has a position or an offset, not both");
            f.offset = has(FOffset);
        } else if (type == "component") {
            forbid({FOffset});
            f.kind = FeatureKind::Component;
            if (model_.first_component < 0)
                model_.first_component = static_cast<long>(model().features.size() - 1);
            if (model_.has_type && model().type != PRO_ASSEMBLY)
                refuse(at(), "a part holds no components");
            if (!has(FModel))
                refuse(at(), "a component names its \"model\"");
            if (has(FPosition) && has(FConstraints))
                refuse(at(), "a component has a position or constraints, not both");
        } else if (type == "other") {
            forbid({FPosition, FOffset, FModel, FConstraints});
        } else {
            refuse(at() + ".type", "\"csys\", \"component\" or \"other\" is expected");
        }
        if (has(FPosition))
            f.resolved = feature_.position;
    }

    // Features without an id: one more than the id before, passing over ids given anywhere in
    // the model; the largest id is 2147483647.
    void number_features()
    {
        Model &m = model();
        long long counter = 0;
        for (std::size_t i = 0; i < m.features.size(); ++i) {
            Feature &f = m.features[i];
            if (!f.id) {
                do
                    ++counter;
                while (counter <= INT_MAX && !m.by_id.empty() &&
                       m.by_id.count(static_cast<int>(counter)));
                if (counter > INT_MAX)
                    refuse(feature_where(next_.models.size() - 1, i),
                           "no feature id is left after 2147483647");
                f.id = static_cast<int>(counter);
                index_feature(m, f.id, i);
            }
            counter = std::max<long long>(counter, f.id);
            note_feature(m, f);
        }
    }

    void end_model()
    {
        std::string where = where_of(frames_.size());
        if (!model_.has_name || !model_.has_type)
            refuse(where, "\"name\" and \"type\" are needed");
        Model &m = model();
        if (m.shape && !m.has_box)
            refuse(where + ".shape", "a shape needs a \"box\" (the shape of " + m.name + ")");
        if (m.type != PRO_ASSEMBLY && model_.first_component >= 0)
            refuse(where + ".features[" + std::to_string(model_.first_component) + "]",
                   "a part holds no components");
        if (!next_.by_name.emplace(m.name, next_.models.size() - 1).second)
            refuse(where + ".name", "a second model named " + m.name);
    }
};

}   // namespace

namespace {

// Where in the text at offset stands: "at line L, column C: ".
std::string place_at(std::istream &in, long long offset)
{
    long long line = 1, column = 1;
    for (long long i = 0; i < offset; ++i) {
        int c = in.get();
        if (c == std::char_traits<char>::eof())
            break;
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "at line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// Loads the scene the parser reads from in, all or nothing. rewind() gives the same text
// again from its start (to say where a number out of range was); cut, when given, is why the
// input ended before its end (see TextInput), which makes the load fail whatever was parsed.
template <class Input, class Rewind>
bool load_from(ModelState &models, Input &&in, Rewind rewind, const std::string &file_name,
               std::string &error, const std::string *cut = nullptr)
{
    Loader loader;
    loader.next.next_serial = models.next_serial;
    SceneReader reader(loader);
    try {
        bool parsed = json::sax_parse(std::forward<Input>(in), &reader);
        if (cut && !cut->empty()) {
            error = file_name + ": cannot be read: " + *cut;
            return false;
        }
        if (!parsed) {
            std::string reason = reader.syntax_error;
            if (reader.out_of_range_at >= 0)
                reason = place_at(rewind(), reader.out_of_range_at) + reason;
            error = file_name + ": invalid JSON " + reason;
            return false;
        }
        reader.finish();
    } catch (const SceneError &e) {
        error = file_name + ": " + (e.where.empty() ? "" : e.where + ": ") + e.why;
        return false;
    }
    models = std::move(loader.next);
    return true;
}

// A regular file is streamed and read a second time only to place a number out of range; a
// pipe or a device cannot be read again, so its text is read whole first.
bool load_file(ModelState &models, const std::string &path, std::string &error, Env &env)
{
    std::FILE *file = nullptr;
    if (Status opened = open_input(path, file, env); !opened.is_ok()) {
        error = opened.message();
        return false;
    }
    Progress progress("loading", path);
    TextInput input(file, scene_size_cap, &progress);
    std::istream in(&input);
    std::FILE *again_file = nullptr;
    std::unique_ptr<TextInput> again_input;
    std::istream again(nullptr);
    auto rewind = [&]() -> std::istream & {
        if (open_input(path, again_file, env).is_ok()) {
            again_input = std::make_unique<TextInput>(again_file, scene_size_cap);
            again.rdbuf(again_input.get());
        }
        return again;
    };
    bool loaded = load_from(models, in, rewind, path, error, &input.refusal());
    std::fclose(file);
    if (again_file)
        std::fclose(again_file);
    return loaded;
}

}   // namespace

void give_csys_item(ModelState &state, Model &model, Feature &f)
{
    give_item(state, model, f, model.features.size());
}

bool load_scene_text(ModelState &models, const std::string &json_text, const std::string &file_name,
                     std::string &error)
{
    std::istringstream again;
    auto rewind = [&]() -> std::istream & {
        again.str(json_text);
        return again;
    };
    return load_from(models, json_text, rewind, file_name, error);
}

bool load_scene(ModelState &models, const std::string &path, std::string &error, Env &env)
{
    bool regular = false;
    if (Status checked = check_input(path, env, &regular); !checked.is_ok()) {
        error = path + ": cannot be read: " + checked.message();
        return false;
    }
    if (regular)
        return load_file(models, path, error, env);
    std::string text;
    if (Status read = read_input(path, scene_size_cap, text, env); !read.is_ok()) {
        error = read.message();
        return false;
    }
    return load_scene_text(models, text, path, error);
}
