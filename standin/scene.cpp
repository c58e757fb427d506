// Scene files: the models in session read from and written back to JSON. A scene is checked
// whole before anything in session changes; every refusal names the file and where in it.
#include "session.h"
#include "platform.h"
#include "input.h"
#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <nlohmann/json.hpp>

using nlohmann::json;
using saved_json = nlohmann::ordered_json;   // keys in the order written

namespace {

// Turns JSON text into the session's models and writes them back in the same form. Loading fills a
// separate ModelState in passes: all models, then all features, then the references between them,
// then the containment check and resolve_all. Only when every pass has succeeded does the result
// replace the session's state. A refusal at any depth is thrown as a SceneError and becomes one
// message in load_scene_text. Saving walks the session and uses the same first-match lookups as
// loading to choose between a name and "#ID" for each reference.
const int first_item_id = 1000001;   // csys item ids: apart from feature ids

struct SceneError {
    std::string where, why;
};

// Being noreturn, it may stand as the last statement of a function that returns a value, as in
// feature_ref.
[[noreturn]] void refuse(const std::string &where, const std::string &why)
{
    throw SceneError{where, why};
}

// Call this before reading members of j: it also proves that j is an object. Required keys are the
// caller's job, and must be tested with contains first, since indexing a const json with a missing
// key is undefined.
void allow_keys(const json &j, const std::string &where, std::initializer_list<const char *> keys)
{
    if (!j.is_object())
        refuse(where, "an object is expected");
    for (auto it = j.begin(); it != j.end(); ++it) {
        // This holds for every object checked here, at any level, not just for features.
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

std::string name(const json &j, const std::string &where)
{
    std::string s = text(j, where);
    // The length is counted in the wide characters the name converts to, not in its UTF-8 bytes.
    std::size_t length = utf8_to_wide(s).size();
    if (length == 0 || length > PRO_NAME_SIZE - 1)
        refuse(where, "a name of 1 to 31 characters is expected");
    return s;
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

Transform position(const json &j, const std::string &where)
{
    allow_keys(j, where, {"origin", "x_axis", "y_axis"});
    for (const char *key : {"origin", "x_axis", "y_axis"})
        if (!j.contains(key))
            refuse(where, std::string("\"") + key + "\" is missing");
    // Only two axes are stored; frame gets them after the check that they are unit length and at
    // right angles.
    Vec3 x = vec3(j["x_axis"], where + ".x_axis"), y = vec3(j["y_axis"], where + ".y_axis");
    if (!axes_orthonormal(x, y))
        refuse(where, "the axes are not unit length and at right angles");
    return frame(vec3(j["origin"], where + ".origin"), x, y);
}

// Per model, the first csys of each name and the first active component of each model, made
// when first asked for so that every reference by name is found in constant time.
class Names {
public:
    // Keeps a reference to the state and sizes its tables once, so the state must outlive this
    // object and have all its models by now. A model's table is filled at the first lookup and
    // never refreshed: features added, renamed or suppressed after that are not seen.
    explicit Names(const ModelState &state) : state_(state), tables_(state.models.size()) {}

    // Both lookups return a feature id, or 0 when there is none; the loader hands out ids from 1
    // up, so 0 is free to mean that. Csys names match without regard to ASCII case.
    int csys(const Model &model, const std::string &name) { return find(tables(model).csys, upper_ascii(name)); }
    int component(const Model &model, std::size_t placed) { return find(tables(model).component, placed); }

private:
    struct Tables {
        std::unordered_map<std::string, int> csys;
        std::unordered_map<std::size_t, int> component;
    };
    const ModelState &state_;
    std::vector<std::unique_ptr<Tables>> tables_;

    template <class Map, class Key>
    static int find(const Map &map, const Key &key)
    {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    }

    const Tables &tables(const Model &model)
    {
        std::unique_ptr<Tables> &t = tables_[state_.by_serial.at(model.serial)];
        if (!t) {
            t = std::make_unique<Tables>();
            // emplace leaves an existing entry alone, so walking the features in order keeps the
            // first of several equal names. A suppressed csys is still found by name, while a
            // suppressed component is left out.
            for (const Feature &f : model.features) {
                if (f.kind == FeatureKind::Csys && f.has_name)
                    t->csys.emplace(upper_ascii(f.name), f.id);
                if (f.kind == FeatureKind::Component && !f.suppressed)
                    t->component.emplace(f.model, f.id);
            }
        }
        return *t;
    }
};

// A reference to a feature of a model by name or "#ID".
int feature_ref(Names &names, const Model &model, const json &j, FeatureKind kind,
                const std::string &where)
{
    std::string ref = text(j, where);
    const char *what = kind == FeatureKind::Csys ? "coordinate system" : "component";
    // A lone "#" is too short to be an id and is looked up as a name. With more behind it the text
    // is taken as an id, with no second try as a name.
    if (ref.size() > 1 && ref[0] == '#') {
        char *end = nullptr;
        long id = std::strtol(ref.c_str() + 1, &end, 10);
        auto it = model.by_id.find(static_cast<int>(id));
        // The whole text must be digits strtol accepts, so "#12x" is refused, and the id must
        // belong to a feature of the wanted kind: "#12" does not pass for a csys when feature 12
        // is a component.
        if (*end == 0 && it != model.by_id.end() && model.features[it->second].kind == kind)
            return static_cast<int>(id);
    } else if (kind == FeatureKind::Csys) {
        if (int id = names.csys(model, ref))
            return id;
    }
    refuse(where, std::string("no ") + what + " \"" + ref + "\" in " + model.name);
}

// Model and feature are kept as indices because the feature vectors still grow while these are
// collected. The pointer j leads into the parsed document, which must therefore live until the
// last entry is resolved.
struct Pending {   // references resolved once every feature of every model is known
    std::size_t model, feature;
    const json *j;
    std::string where;
};

struct Loader {
    ModelState next;

    // Works only once read_models has registered every model; that is why a component may name a
    // model that stands later in the file.
    std::size_t model_index(const std::string &model_name, const std::string &where)
    {
        auto it = next.by_name.find(upper_ascii(model_name));
        if (it == next.by_name.end())
            refuse(where, "unknown model \"" + model_name + "\"");
        return it->second;
    }

    // A path segment: a component of `m` by model name (the first active one) or "#ID".
    int path_component(Names &names, std::size_t m, const json &j, const std::string &where)
    {
        const Model &model = next.models[m];
        std::string ref = text(j, where);
        // An "#ID" reaches a suppressed component too, since feature_ref checks only the kind; a
        // model name finds active ones only.
        if (ref.size() > 1 && ref[0] == '#')
            return feature_ref(names, model, j, FeatureKind::Component, where);
        auto placed = next.by_name.find(upper_ascii(ref));
        // A name no model has and a model that is not placed here both give 0, and so the same
        // refusal.
        int id = placed == next.by_name.end() ? 0 : names.component(model, placed->second);
        if (!id)
            refuse(where, "no active component \"" + ref + "\" in " + model.name);
        return id;
    }

    // A model's bounding box in its own frame: finite corners, min not above max. Every
    // refusal also names the model.
    static void read_box(const json &j, const std::string &where, Model &model)
    {
        // The error is caught by reference and rethrown with a bare throw, so the added model name
        // travels on with the original position.
        try {
            allow_keys(j, where, {"min", "max"});
            if (!j.contains("min") || !j.contains("max"))
                refuse(where, "\"min\" and \"max\" are needed");
            model.box_min = vec3(j["min"], where + ".min");
            model.box_max = vec3(j["max"], where + ".max");
            // Equal corners pass, so a box may be flat along an axis.
            for (int i = 0; i < 3; ++i)
                if (model.box_min[i] > model.box_max[i])
                    refuse(where, "min is above max");
        } catch (SceneError &e) {
            e.why += " (the box of " + model.name + ")";
            throw;
        }
        model.has_box = true;
    }

    void read_models(const json &models)
    {
        if (!models.is_array())
            refuse("models", "an array is expected");
        // Each entry adds exactly one model or refuses the scene, so m is both the index in the
        // JSON array and the index in next.models. The read function relies on this when it goes
        // back for the features.
        for (std::size_t m = 0; m < models.size(); ++m) {
            std::string where = "models[" + std::to_string(m) + "]";
            allow_keys(models[m], where, {"name", "type", "box", "features"});
            if (!models[m].contains("name") || !models[m].contains("type"))
                refuse(where, "\"name\" and \"type\" are needed");
            Model model;
            // Upper-cased before the duplicate check below, so "Bolt" and "BOLT" count as the same
            // model.
            model.name = upper_ascii(name(models[m]["name"], where + ".name"));
            std::string type = text(models[m]["type"], where + ".type");
            if (type != "part" && type != "assembly")
                refuse(where + ".type", "\"part\" or \"assembly\" is expected");
            model.type = type == "part" ? PRO_PART : PRO_ASSEMBLY;
            if (next.by_name.count(model.name))
                refuse(where + ".name", "a second model named " + model.name);
            if (models[m].contains("box"))
                read_box(models[m]["box"], where + ".box", model);
            model.serial = next.next_serial++;
            model.next_item_id = first_item_id;
            next.by_name[model.name] = m;
            next.by_serial[model.serial] = m;
            next.models.push_back(std::move(model));
        }
    }

    // The ids the features give themselves, each once and positive; index by id.
    static std::unordered_map<int, std::size_t> given_ids(const json &features,
                                                          const std::string &where)
    {
        std::unordered_map<int, std::size_t> given;
        for (std::size_t i = 0; i < features.size(); ++i) {
            const json &j = features[i];
            // Entries of the wrong shape are passed over here; read_features refuses them when it
            // reaches them, with the fuller check of their keys.
            if (!j.is_object() || !j.contains("id"))
                continue;
            std::string at = where + "[" + std::to_string(i) + "].id";
            // The range is tested as long long before anything is narrowed to int. A value such as
            // 5.0 is not an integer to the library and is refused, and one too large for long long
            // turns negative and fails the first comparison.
            if (!j["id"].is_number_integer() || j["id"].get<long long>() <= 0 ||
                j["id"].get<long long>() > 2147483647)
                refuse(at, "a positive whole number is expected");
            if (!given.emplace(j["id"].get<int>(), i).second)
                refuse(at, "a second feature with id " + std::to_string(j["id"].get<int>()));
        }
        return given;
    }

    // The name and status every feature may have.
    static void read_name_and_status(const json &j, const std::string &at, Feature &f)
    {
        // Must run before read_typed, because read_csys decides by has_name whether the csys may
        // stand.
        if (j.contains("name")) {
            f.name = name(j["name"], at + ".name");
            f.has_name = true;
        }
        if (j.contains("status")) {
            std::string status = text(j["status"], at + ".status");
            if (status != "active" && status != "suppressed")
                refuse(at + ".status", "\"active\" or \"suppressed\" is expected");
            f.suppressed = status == "suppressed";
        }
    }

    // A csys: named, at a position or an offset (resolved once every feature is known).
    void read_csys(std::size_t m, const json &j, const std::string &at, Feature &f,
                   std::vector<Pending> &pending)
    {
        Model &model = next.models[m];
        f.kind = FeatureKind::Csys;
        if (!f.has_name)
            refuse(at, "a csys needs a name");
        if (j.contains("position") && j.contains("offset"))
            refuse(at, "a csys has a position or an offset, not both");
        if (j.contains("position"))
            f.position = position(j["position"], at + ".position");
        if (j.contains("offset")) {
            f.offset = true;
            // The feature is not in the vector yet, so the current size is the index it will get
            // when read_features appends it. Nothing may be appended to this model in between.
            pending.push_back({m, model.features.size(), &j["offset"], at + ".offset"});
        }
        // Offset csys get their item and serial here too, before their position is known; both
        // depend only on the order in the file.
        give_csys_item(next, model, f);
    }

    // A component of an assembly: its model, packaged at a position or constrained (the
    // constraints resolved once every feature is known).
    void read_component(std::size_t m, const json &j, const std::string &at, Feature &f,
                        std::vector<Pending> &pending)
    {
        const Model &model = next.models[m];
        f.kind = FeatureKind::Component;
        if (model.type != PRO_ASSEMBLY)
            refuse(at, "a part holds no components");
        if (!j.contains("model"))
            refuse(at, "a component names its \"model\"");
        // Stores the index of the placed model, not its name; later passes follow it straight into
        // next.models.
        f.model = model_index(text(j["model"], at + ".model"), at + ".model");
        if (j.contains("position") && j.contains("constraints"))
            refuse(at, "a component has a position or constraints, not both");
        if (j.contains("position"))
            f.position = position(j["position"], at + ".position");
        // An empty array is accepted and leaves f.constraints empty, so on saving the component is
        // written with a position.
        if (j.contains("constraints"))
            pending.push_back({m, model.features.size(), &j["constraints"], at + ".constraints"});
    }

    // The keys of its type and what they say; a key of another type is refused.
    void read_typed(std::size_t m, const json &j, const std::string &at, Feature &f,
                    std::vector<Pending> &pending)
    {
        if (!j.contains("type"))
            refuse(at, "\"type\" is missing");
        std::string type = text(j["type"], at + ".type");
        // allow_keys has passed the keys of all types together; this narrows them to the type at
        // hand, so that "offset" on a component is refused, not silently dropped.
        auto forbid = [&](std::initializer_list<const char *> keys) {
            for (const char *k : keys)
                if (j.contains(k))
                    refuse(at, "a " + type + " feature has no \"" + k + "\"");
        };
        if (type == "csys") {
            forbid({"model", "constraints"});
            read_csys(m, j, at, f, pending);
        } else if (type == "component") {
            forbid({"offset"});
            read_component(m, j, at, f, pending);
        } else if (type == "other") {
            forbid({"position", "offset", "model", "constraints"});
        } else {
            refuse(at + ".type", "\"csys\", \"component\" or \"other\" is expected");
        }
    }

    void read_features(std::size_t m, const json &features, const std::string &where,
                       std::vector<Pending> &pending)
    {
        if (!features.is_array())
            refuse(where, "an array is expected");
        // Collected ahead of the loop so that automatic numbering can avoid an id that appears
        // only further down.
        std::unordered_map<int, std::size_t> given = given_ids(features, where);
        int counter = 0;
        for (std::size_t i = 0; i < features.size(); ++i) {
            const json &j = features[i];
            std::string at = where + "[" + std::to_string(i) + "]";
            allow_keys(j, at, {"type", "id", "name", "status", "position", "offset", "model",
                               "constraints"});
            Feature f;
            if (j.contains("id")) {
                f.id = j["id"].get<int>();
            } else {   // one more than the last id, passing over ids given further on
                // With three features of which only the last gives an id, 2, the first gets 1, the
                // second steps over 2 and gets 3, and the third keeps its 2.
                do
                    ++counter;
                while (given.count(counter));
                f.id = counter;
            }
            // An explicit id lifts the counter but never lowers it: after an id of 10 the next
            // automatic one is 11, and a later explicit 4 leaves the counter where it was.
            counter = std::max(counter, f.id);
            read_name_and_status(j, at, f);
            read_typed(m, j, at, f, pending);
            Model &model = next.models[m];
            // The index is taken before the push, matching the slot the feature is about to fill
            // and the one noted in any Pending entry.
            model.by_id[f.id] = model.features.size();
            model.features.push_back(std::move(f));
        }
    }

    void read_offset(Names &names, Feature &f, const Model &model, const json &j,
                     const std::string &where)
    {
        allow_keys(j, where, {"from", "moves"});
        if (!j.contains("from"))
            refuse(where, "\"from\" is missing");
        // The base csys is looked up in the same model only. Without "moves" the list stays empty.
        f.from = feature_ref(names, model, j["from"], FeatureKind::Csys, where + ".from");
        if (!j.contains("moves"))
            return;
        if (!j["moves"].is_array())
            refuse(where + ".moves", "an array is expected");
        // The position in this list is cast to MoveKind below, so the order must follow the enum,
        // and the table in feature_json must agree with it. "rotate_x" stops the search at 3.
        static const char *kinds[] = {"move_x", "move_y", "move_z",
                                      "rotate_x", "rotate_y", "rotate_z"};
        for (std::size_t k = 0; k < j["moves"].size(); ++k) {
            const json &move = j["moves"][k];
            std::string at = where + ".moves[" + std::to_string(k) + "]";
            // One move per object keeps their order in the array. Two keys in one object would
            // come back sorted by name, because this json type does not keep the written order.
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
            // This side is looked up in the model being placed, while the assembly side starts
            // from the assembly that holds the component.
            constraint.component_csys = feature_ref(names, next.models[f.model], c["component_csys"],
                                                    FeatureKind::Csys, at + ".component_csys");
            const json &side = c["assembly_csys"];
            std::string side_at = at + ".assembly_csys";
            allow_keys(side, side_at, {"path", "csys"});
            if (!side.contains("csys"))
                refuse(side_at, "\"csys\" is missing");
            // Owner is the model in which the final csys is sought. A missing or empty path leaves
            // it at the assembly itself; with ["SUB", "#4"] it moves to SUB and then to the model
            // that component 4 of SUB places.
            std::size_t owner = m;
            if (side.contains("path")) {
                if (!side["path"].is_array() || side["path"].size() > PRO_MAX_ASSEMBLY_LEVEL)
                    refuse(side_at + ".path", "an array of at most 25 components is expected");
                // The walk ends with the path, so it is finite even though assemblies that contain
                // themselves have not been ruled out yet.
                for (std::size_t p = 0; p < side["path"].size(); ++p) {
                    int id = path_component(names, owner, side["path"][p],
                                            side_at + ".path[" + std::to_string(p) + "]");
                    constraint.assembly_csys.path.push_back(id);
                    // The id was just found in this owner, so at() finds it; the segment's own
                    // model becomes the owner for the next one.
                    owner = next.models[owner].features[next.models[owner].by_id.at(id)].model;
                }
            }
            constraint.assembly_csys.csys =
                feature_ref(names, next.models[owner], side["csys"], FeatureKind::Csys, side_at + ".csys");
            f.constraints.push_back(std::move(constraint));
        }
    }

    // An assembly may not hold itself, however deep.
    void check_containment()
    {
        // A depth-first walk: 0 is not visited, 1 is on the current path, 2 is finished. It uses
        // its own stack, so deep nesting does not use up the call stack.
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
                // The index is advanced before a child is pushed. A push may move the stack's
                // storage and leave m and i dangling, so neither may be used after it.
                const Feature &f = model.features[i++];
                if (f.kind != FeatureKind::Component)
                    continue;
                // Meeting a model that is still on the path closes a loop. If A holds B and B
                // holds A, starting at A the walk refuses at B with "B contains itself through A".
                // Suppressed components count as well.
                if (mark[f.model] == 1)
                    refuse("models[" + std::to_string(m) + "]",
                           model.name + " contains itself through " + next.models[f.model].name);
                // Finished models are not entered again, so a subassembly used in many places is
                // walked once.
                if (mark[f.model] == 0) {
                    mark[f.model] = 1;
                    stack.push_back({f.model, 0});
                }
            }
        }
    }

    void read(const json &scene)
    {
        allow_keys(scene, "the scene", {"current", "models"});
        if (!scene.contains("models"))
            refuse("the scene", "\"models\" is missing");
        read_models(scene["models"]);
        std::vector<Pending> pending;
        for (std::size_t m = 0; m < next.models.size(); ++m)
            if (scene["models"][m].contains("features"))
                read_features(m, scene["models"][m]["features"],
                              "models[" + std::to_string(m) + "].features", pending);
        // Made only now because its tables are filled once: every name, kind and status must be
        // final. The loop below adds offsets and constraints, which the tables do not depend on.
        Names names(next);
        for (const Pending &p : pending) {
            Feature &f = next.models[p.model].features[p.feature];
            // Only csys with an offset and components with constraints were queued, so two
            // branches cover all entries.
            if (f.kind == FeatureKind::Csys)
                read_offset(names, f, next.models[p.model], *p.j, p.where);
            else
                read_constraints(names, f, p.model, *p.j, p.where);
        }
        // Placed before resolve_all, which thus never gets an assembly that contains itself.
        check_containment();
        std::string error;
        if (!resolve_all(next, error))
            throw SceneError{"", error};
        if (scene.contains("current"))
            next.current = static_cast<long>(
                model_index(text(scene["current"], "current"), "current"));
    }
};

// Where in the text a number that overflowed stands.
std::string place_of(const std::string &json_text, const std::string &what)
{
    // The library quotes the offending number in its message but not its place. The number is cut
    // out between the first and last quote and searched for in the text; an empty result means no
    // place can be given.
    std::size_t a = what.find('\''), b = what.rfind('\'');
    if (a == std::string::npos || b <= a)
        return "";
    std::size_t at = json_text.find(what.substr(a + 1, b - a - 1));
    if (at == std::string::npos)
        return "";
    std::size_t line = 1 + std::count(json_text.begin(), json_text.begin() + at, '\n');
    std::size_t line_start = json_text.rfind('\n', at);
    std::size_t column = at - (line_start == std::string::npos ? 0 : line_start + 1) + 1;
    return "at line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

saved_json position_json(const Transform &t)
{
    saved_json j;
    j["origin"] = t.origin();
    j["x_axis"] = t.axis(0);
    j["y_axis"] = t.axis(1);
    return j;
}

// A feature reference as the loader reads it back: the name when that finds it, else "#ID".
std::string ref_of(Names &names, const Model &model, int id)
{
    const Feature &target = model.features[model.by_id.at(id)];
    // A name is used only if looking it up leads back to this very feature. If csys 3 and 7 are
    // both named CS0, 3 is written as "CS0" and 7 as "#7".
    if (target.has_name && names.csys(model, target.name) == id)
        return target.name;
    return "#" + std::to_string(id);
}

// The same test for a path segment: the model name stands for the first active component of that
// model in the owner, so a second instance or a suppressed one is written as "#ID".
std::string path_ref(Names &names, const ModelState &state, const Model &owner, int id)
{
    std::size_t placed = owner.features[owner.by_id.at(id)].model;
    return names.component(owner, placed) == id ? state.models[placed].name : "#" + std::to_string(id);
}

saved_json feature_json(Names &names, const ModelState &state, const Model &model,
                        const Feature &f)
{
    static const char *moves[] = {"move_x", "move_y", "move_z", "rotate_x", "rotate_y", "rotate_z"};
    saved_json j;
    j["type"] = f.kind == FeatureKind::Csys ? "csys" : f.kind == FeatureKind::Component ? "component" : "other";
    // Written for each feature, so reloading does not renumber and the "#ID" references keep their
    // targets.
    j["id"] = f.id;
    if (f.has_name)
        j["name"] = f.name;
    if (f.suppressed)
        j["status"] = "suppressed";
    if (f.kind == FeatureKind::Csys) {
        if (f.offset) {
            saved_json list = saved_json::array();
            // The double braces make an object with one key; a single pair would become a
            // two-element array, which read_offset refuses.
            for (const Move &m : f.moves)
                list.push_back({{moves[static_cast<int>(m.kind)], m.value}});
            j["offset"] = {{"from", ref_of(names, model, f.from)}, {"moves", list}};
        } else {
            j["position"] = position_json(f.position);
        }
    } else if (f.kind == FeatureKind::Component) {
        j["model"] = state.models[f.model].name;
        if (f.constraints.empty()) {
            j["position"] = position_json(f.position);
        } else {
            saved_json list = saved_json::array();
            for (const Constraint &c : f.constraints) {
                saved_json path = saved_json::array();
                const Model *owner = &model;
                // Follows the path as read_constraints does, changing owner after each segment,
                // because each id belongs to the model reached so far.
                for (int id : c.assembly_csys.path) {
                    path.push_back(path_ref(names, state, *owner, id));
                    owner = &state.models[owner->features[owner->by_id.at(id)].model];
                }
                list.push_back({{"type", "csys"},
                                {"component_csys", ref_of(names, state.models[f.model], c.component_csys)},
                                {"assembly_csys",
                                 {{"path", path}, {"csys", ref_of(names, *owner, c.assembly_csys.csys)}}}});
            }
            j["constraints"] = std::move(list);
        }
    }
    // For readers of the file only: loading skips this key and works the frames out anew.
    if (f.kind != FeatureKind::Other)
        j["resolved"] = position_json(f.resolved);
    return j;
}

// Indented text in which every array or object that fits on one line is kept on one line.
// Each value is written once, its children before it, so the work stays linear.
std::string layout(const saved_json &j, std::size_t indent)
{
    if (!j.is_array() && !j.is_object())
        return j.dump();
    std::vector<std::string> items;
    bool one_line = true;
    // Counts the indent, the two brackets, and each item with two characters for its separator. At
    // indent 8, items of 10 and 20 characters give 10 + 12 + 22 = 44, well under 100, and stay on
    // one line.
    std::size_t width = indent + 2;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Keys go through dump as well, so quotes and control characters in them are escaped.
        std::string item = (j.is_object() ? saved_json(it.key()).dump() + ": " : "") +
                           layout(it.value(), indent + 2);
        // An item that was itself broken over lines forces its parent to break too.
        one_line = one_line && item.find('\n') == std::string::npos;
        width += item.size() + 2;
        items.push_back(std::move(item));
    }
    const char *open = j.is_array() ? "[" : "{", *close = j.is_array() ? "]" : "}";
    std::string out = open;
    if (one_line && width <= 100) {
        for (std::size_t i = 0; i < items.size(); ++i)
            out += (i ? ", " : "") + items[i];
        return out + close;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ",\n" : "\n") + std::string(indent + 2, ' ') + items[i];
    return out + "\n" + std::string(indent, ' ') + close;
}

}  // namespace

// Call it with f.id set and before f is appended to model.features, because the current size is
// recorded as its index. Csys serials come from the same counter as model serials, so the two do
// not overlap. The handle entry holds a model serial and a feature id, which stay valid when the
// vectors grow.
void give_csys_item(ModelState &state, Model &model, Feature &f)
{
    f.item_id = model.next_item_id++;
    f.csys_serial = state.next_serial++;
    model.by_item_id[f.item_id] = model.features.size();
    state.csys_handles[f.csys_serial] = {model.serial, f.id};
}

bool load_scene_text(const std::string &json_text, const std::string &file_name,
                     std::string &error)
{
    Loader loader;
    // Numbering goes on from the session's counter, so serials in the new state do not repeat
    // those of the state it replaces.
    loader.next.next_serial = session().models.next_serial;
    try {
        // The parsed document is a temporary that lives until read returns, which is just as long
        // as the Pending pointers need it.
        loader.read(json::parse(json_text));
    } catch (const json::exception &e) {
        std::string what = e.what();
        // Library messages open with a bracketed tag; only the text after it is kept.
        std::string reason = what.substr(what.find("] ") + 2);
        // 406 is the library's number overflow, whose message has no line or column, so the place
        // is worked out here.
        if (e.id == 406)
            reason = place_of(json_text, what) + reason;
        // Removes 12 characters, the length of the prefix, so that both kinds of message read
        // "invalid JSON at line ...".
        if (reason.rfind("parse error ", 0) == 0)
            reason.erase(0, 12);
        error = file_name + ": invalid JSON " + reason;
        return false;
    } catch (const SceneError &e) {
        error = file_name + ": " + (e.where.empty() ? "" : e.where + ": ") + e.why;
        return false;
    }
    // The only change to the session, reached after every check has passed; on any refusal the
    // earlier return leaves the old models in place.
    session().models = std::move(loader.next);
    return true;
}

bool load_scene(const std::string &path, std::string &error)
{
    std::string text;
    // Parsing is attempted only if reading succeeded; otherwise the session is not touched.
    return read_input(path, scene_size_cap, text, error) && load_scene_text(text, path, error);
}

// Written piece by piece: one feature at a time goes through the JSON library, so a scene of
// any size costs no more than its features.
std::string scene_text()
{
    const ModelState &state = session().models;
    Names names(state);
    std::string out = "{\n";
    // A negative index means no current model, and the key is then left out, which the loader
    // accepts.
    if (state.current >= 0)
        out += "  \"current\": " + saved_json(state.models[state.current].name).dump() + ",\n";
    out += "  \"models\": [";
    for (std::size_t m = 0; m < state.models.size(); ++m) {
        const Model &model = state.models[m];
        out += std::string(m ? "," : "") + "\n    {\n      \"name\": " + saved_json(model.name).dump() +
               ",\n      \"type\": \"" + (model.type == PRO_PART ? "part" : "assembly") + "\",\n";
        if (model.has_box) {
            saved_json box;
            box["min"] = model.box_min;
            box["max"] = model.box_max;
            out += "      \"box\": " + layout(box, 6) + ",\n";
        }
        out += "      \"features\": [";
        // The 8 passed to layout equals the spaces written before each feature, so the lines of a
        // feature that is broken up align with its first.
        for (std::size_t i = 0; i < model.features.size(); ++i)
            out += std::string(i ? "," : "") + "\n        " +
                   layout(feature_json(names, state, model, model.features[i]), 8);
        out += model.features.empty() ? "]\n    }" : "\n      ]\n    }";
    }
    out += state.models.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool save_scene(const std::string &path, std::string &error)
{
    return write_output(
        path,
        [](std::FILE *out) {
            std::string text = scene_text();
            // A short write gives false, which tells write_output that the text did not go out
            // whole.
            return std::fwrite(text.data(), 1, text.size(), out) == text.size();
        },
        error);
}

bool make_current(const std::string &model_name, std::string &error)
{
    // The lookup ignores ASCII case. An unknown name leaves the current model as it was.
    auto it = session().models.by_name.find(upper_ascii(model_name));
    if (it == session().models.by_name.end()) {
        error = "no model " + model_name + " in session";
        return false;
    }
    session().models.current = static_cast<long>(it->second);
    return true;
}
