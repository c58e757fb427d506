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

bool SceneReader::take_current(std::string &s)
{
    current_ = std::move(s);
    has_current_ = true;
    return true;
}

bool SceneReader::take_model_name(std::string &s)
{
    if (const char *why = model_name_problem(s))
        return refuse(value_where(), why);
    model().name = upper_ascii(std::move(s));
    model_.has_name = true;
    return true;
}

bool SceneReader::take_model_type(std::string &s)
{
    if (s != "part" && s != "assembly")
        return refuse(value_where(), "\"part\" or \"assembly\" is expected");
    model().type = s == "part" ? PRO_PART : PRO_ASSEMBLY;
    model_.has_type = true;
    return true;
}

bool SceneReader::take_feature_type(std::string &s)
{
    feature_.type = std::move(s);
    feature_.has_type = true;
    return true;
}

bool SceneReader::take_feature_name(std::string &s)
{
    if (const char *why = name_problem(s))
        return refuse(value_where(), why);
    FeatureDetail &d = feature().edit();
    d.name = std::move(s);
    d.has_name = true;
    return true;
}

bool SceneReader::take_status(std::string &s)
{
    if (s != "active" && s != "suppressed")
        return refuse(value_where(), "\"active\" or \"suppressed\" is expected");
    feature().suppressed = s == "suppressed";
    return true;
}

// A component's model: known by now when the scene lists it first, as saved scenes do.
bool SceneReader::take_placed_model(std::string &s)
{
    long placed = next_.model_index(s);
    if (placed >= 0)
        feature().edit().model = static_cast<std::size_t>(placed);
    else
        links_.model_refs.push_back({model_at(), feature_at(), std::move(s)});
    return true;
}

bool SceneReader::take_box(json &j)
{
    return check(read_box(j, value_where(), links_.build, model_at(), model()));
}

bool SceneReader::take_shape(json &j)
{
    return check(read_shape(j, value_where(), model()));
}

bool SceneReader::take_colours(json &j)
{
    return check(read_colours(j, value_where(), links_.build, model_at(), model()));
}

// ---- what an object's end checks ------------------------------------------------------

// Every key of the object's rows that is needed is there, in the rows' order.
bool SceneReader::needed_keys(const Frame &top)
{
    KeySpan span = span_of(top.kind);
    for (const KeyRow *row = span.begin; row != span.end; ++row)
        if (row->needed && !(top.seen & bit_of(row)))
            return refuse(object_where(), std::string("\"") + row->name + "\" is missing");
    return true;
}

bool SceneReader::end_position()
{
    const Frame &top = frames_.back();
    assert(top.kind == Kind::Position);
    return needed_keys(top) &&
           check(links_.build.set_position(model_at(), feature_at(), axes_[0], axes_[1], axes_[2]));
}

// No key of the feature that its type may not have, in the rows' order.
bool SceneReader::forbid_keys(const Frame &top, unsigned type)
{
    KeySpan span = span_of(Kind::Feature);
    for (const KeyRow *row = span.begin; row != span.end; ++row)
        if (!(row->feature_types & type) && (top.seen & bit_of(row)))
            return refuse(object_where(),
                          "a " + feature_.type + " feature has no \"" + row->name + "\"");
    return true;
}

bool SceneReader::end_feature()
{
    const Frame &top = frames_.back();
    assert(top.kind == Kind::Feature);
    if (!feature_.has_type)
        return refuse(object_where(), "\"type\" is missing");
    const std::string &type = feature_.type;
    if (type == "csys")
        return forbid_keys(top, csys_type) && end_csys(top);
    if (type == "component")
        return forbid_keys(top, component_type) && end_component(top);
    if (type == "other")
        return forbid_keys(top, other_type);
    return refuse(object_where() + ".type", "\"csys\", \"component\" or \"other\" is expected");
}

bool SceneReader::end_csys(const Frame &top)
{
    static const unsigned position = bit_of(find_key(Kind::Feature, "position")),
                          offset = bit_of(find_key(Kind::Feature, "offset"));
    Feature &f = feature();
    f.kind = FeatureKind::Csys;
    if (!f.has_name())
        return refuse(object_where(), "a csys needs a name");
    if ((top.seen & position) && (top.seen & offset))
        return refuse(object_where(), "a csys has a position or an offset, not both");
    f.edit().offset = (top.seen & offset) != 0;
    return true;
}

bool SceneReader::end_component(const Frame &top)
{
    static const unsigned position = bit_of(find_key(Kind::Feature, "position")),
                          placed = bit_of(find_key(Kind::Feature, "model")),
                          constraints = bit_of(find_key(Kind::Feature, "constraints"));
    feature().kind = FeatureKind::Component;
    if (model_.first_component < 0)
        model_.first_component = static_cast<long>(feature_at());
    if (model_.has_type && model().type != PRO_ASSEMBLY)
        return refuse(object_where(), "a part holds no components");
    if (!(top.seen & placed))
        return refuse(object_where(), "a component names its \"model\"");
    if ((top.seen & position) && (top.seen & constraints))
        return refuse(object_where(), "a component has a position or constraints, not both");
    return true;
}

bool SceneReader::end_model()
{
    std::string where = object_where();
    if (!model_.has_name || !model_.has_type)
        return refuse(where, "\"name\" and \"type\" are needed");
    Model &m = model();
    if (m.shape && !m.has_box)
        return refuse(where + ".shape", "a shape needs a \"box\" (the shape of " + m.name + ")");
    if (m.type != PRO_ASSEMBLY && model_.first_component >= 0)
        return refuse(where + ".features[" + std::to_string(model_.first_component) + "]",
                      "a part holds no components");
    return check(links_.build.name_model(model_at()));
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
Status load_from(ModelState &models, Input &&in, Rewind rewind, const std::string &file_name,
                 const std::string *cut = nullptr)
{
    SceneLinks links;
    links.build.continue_handles(models);
    SceneReader reader(links);
    bool parsed = json::sax_parse(std::forward<Input>(in), &reader);
    Status read = reader.status();
    if (read.is_ok() && cut && !cut->empty())
        return Status::error(file_name + ": cannot be read: " + *cut);
    if (read.is_ok() && !parsed) {
        std::string reason = reader.syntax_error;
        if (reader.out_of_range_at >= 0)
            reason = place_at(rewind(), reader.out_of_range_at) + reason;
        return Status::error(file_name + ": invalid JSON " + reason);
    }
    if (read.is_ok())
        read = reader.finish();
    if (!read.is_ok())
        return Status::error(file_name + ": " + read.message());
    models = std::move(links.next);
    return Status();
}

// A regular file is streamed and read a second time only to place a number out of range; a
// pipe or a device cannot be read again, so its text is read whole first.
Status load_file(ModelState &models, const std::string &path, Env &env)
{
    std::FILE *file = nullptr;
    if (Status opened = open_input(path, file, env); !opened.is_ok())
        return opened;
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
    Status loaded = load_from(models, in, rewind, path, &input.refusal());
    std::fclose(file);
    if (again_file)
        std::fclose(again_file);
    return loaded;
}

}   // namespace

Status load_scene_text(ModelState &models, const std::string &json_text,
                       const std::string &file_name)
{
    std::istringstream again;
    auto rewind = [&]() -> std::istream & {
        again.str(json_text);
        return again;
    };
    return load_from(models, json_text, rewind, file_name);
}

Status load_scene(ModelState &models, const std::string &path, Env &env)
{
    bool regular = false;
    if (Status checked = check_input(path, env, &regular); !checked.is_ok())
        return Status::error(path + ": cannot be read: " + checked.message());
    if (regular)
        return load_file(models, path, env);
    std::string text;
    if (Status read = read_input(path, scene_size_cap, text, env); !read.is_ok())
        return read;
    return load_scene_text(models, text, path);
}
