// Loading a scene file: the reader's handlers of the scene's keys and the checks as an object
// ends (scene_reader.h), then the load itself, all or nothing, every refusal naming the file and
// where in it.
#include "scene.h"
#include "scene_reader.h"
#include "input.h"
#include "progress.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <istream>
#include <sstream>

namespace scene_file {

// ---- what the keys' rows call ------------------------------------------------------------

void SceneReader::take_current(std::string &s)
{
    current_ = std::move(s);
    has_current_ = true;
}

void SceneReader::take_model_name(std::string &s)
{
    if (const char *why = model_name_problem(s))
        refuse(value_where(), why);
    model().name = upper_ascii(std::move(s));
    model_.has_name = true;
}

void SceneReader::take_model_type(std::string &s)
{
    if (s != "part" && s != "assembly")
        refuse(value_where(), "\"part\" or \"assembly\" is expected");
    model().type = s == "part" ? PRO_PART : PRO_ASSEMBLY;
    model_.has_type = true;
}

void SceneReader::take_feature_type(std::string &s)
{
    feature_.type = std::move(s);
    feature_.has_type = true;
}

void SceneReader::take_feature_name(std::string &s)
{
    if (const char *why = name_problem(s))
        refuse(value_where(), why);
    feature().name = std::move(s);
    feature().has_name = true;
}

void SceneReader::take_status(std::string &s)
{
    if (s != "active" && s != "suppressed")
        refuse(value_where(), "\"active\" or \"suppressed\" is expected");
    feature().suppressed = s == "suppressed";
}

// A component's model: known by now when the scene lists it first, as saved scenes do.
void SceneReader::take_placed_model(std::string &s)
{
    long placed = next_.model_index(s);
    if (placed >= 0)
        feature().model = static_cast<std::size_t>(placed);
    else
        links_.model_refs.push_back({model_at(), feature_at(), std::move(s)});
}

void SceneReader::take_box(json &j)
{
    read_box(j, value_where(), links_.build, model_at(), model());
}

void SceneReader::take_shape(json &j)
{
    read_shape(j, value_where(), model());
}

void SceneReader::take_colours(json &j)
{
    read_colours(j, value_where(), links_.build, model_at(), model());
}

// ---- what an object's end checks ------------------------------------------------------

// Every key of the object's rows that is needed is there, in the rows' order.
void SceneReader::needed_keys(const Frame &top)
{
    KeySpan span = span_of(top.kind);
    for (const KeyRow *row = span.begin; row != span.end; ++row)
        if (row->needed && !(top.seen & bit_of(row)))
            refuse(object_where(), std::string("\"") + row->name + "\" is missing");
}

void SceneReader::end_position()
{
    const Frame &top = frames_.back();
    assert(top.kind == Kind::Position);
    needed_keys(top);
    check(links_.build.set_position(model_at(), feature_at(), axes_[0], axes_[1], axes_[2]));
}

// No key of the feature that its type may not have, in the rows' order.
void SceneReader::forbid_keys(const Frame &top, unsigned type)
{
    KeySpan span = span_of(Kind::Feature);
    for (const KeyRow *row = span.begin; row != span.end; ++row)
        if (!(row->feature_types & type) && (top.seen & bit_of(row)))
            refuse(object_where(), "a " + feature_.type + " feature has no \"" + row->name + "\"");
}

void SceneReader::end_feature()
{
    const Frame &top = frames_.back();
    assert(top.kind == Kind::Feature);
    static const unsigned position = bit_of(find_key(Kind::Feature, "position")),
                          offset = bit_of(find_key(Kind::Feature, "offset")),
                          placed = bit_of(find_key(Kind::Feature, "model")),
                          constraints = bit_of(find_key(Kind::Feature, "constraints"));
    auto has = [&top](unsigned key) { return (top.seen & key) != 0; };
    Feature &f = feature();
    if (!feature_.has_type)
        refuse(object_where(), "\"type\" is missing");
    const std::string &type = feature_.type;
    if (type == "csys") {
        forbid_keys(top, csys_type);
        f.kind = FeatureKind::Csys;
        if (!f.has_name)
            refuse(object_where(), "a csys needs a name");
        if (has(position) && has(offset))
            refuse(object_where(), "a csys has a position or an offset, not both");
        f.offset = has(offset);
    } else if (type == "component") {
        forbid_keys(top, component_type);
        f.kind = FeatureKind::Component;
        if (model_.first_component < 0)
            model_.first_component = static_cast<long>(feature_at());
        if (model_.has_type && model().type != PRO_ASSEMBLY)
            refuse(object_where(), "a part holds no components");
        if (!has(placed))
            refuse(object_where(), "a component names its \"model\"");
        if (has(position) && has(constraints))
            refuse(object_where(), "a component has a position or constraints, not both");
    } else if (type == "other") {
        forbid_keys(top, other_type);
    } else {
        refuse(object_where() + ".type", "\"csys\", \"component\" or \"other\" is expected");
    }
}

void SceneReader::end_model()
{
    std::string where = object_where();
    if (!model_.has_name || !model_.has_type)
        refuse(where, "\"name\" and \"type\" are needed");
    Model &m = model();
    if (m.shape && !m.has_box)
        refuse(where + ".shape", "a shape needs a \"box\" (the shape of " + m.name + ")");
    if (m.type != PRO_ASSEMBLY && model_.first_component >= 0)
        refuse(where + ".features[" + std::to_string(model_.first_component) + "]",
               "a part holds no components");
    check(links_.build.name_model(model_at()));
}

}   // namespace scene_file

using namespace scene_file;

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
    SceneLinks links;
    links.build.continue_handles(models);
    SceneReader reader(links);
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
    models = std::move(links.next);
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
