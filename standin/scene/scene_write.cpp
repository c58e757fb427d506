// Writing scene files: the models in the scene format, one feature at a time, so a scene of
// any size costs one feature's memory besides its text.
#include "scene.h"
#include "feature_names.h"
#include "json_writer.h"
#include "output.h"
#include "progress.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A model's colours as one line: {"model": "#rrggbb", "runs": [[first, count, "#rrggbb"], ...]}.
std::string colours_text(const Colours &colours)
{
    std::string text = "{";
    if (colours.has_model)
        text += "\"model\": \"" + colour_text(colours.model) + "\"";
    if (!colours.runs.empty()) {
        text += colours.has_model ? ", \"runs\": [" : "\"runs\": [";
        for (std::size_t i = 0; i < colours.runs.size(); ++i) {
            const ColourRun &run = colours.runs[i];
            text += (i ? ", [" : "[") + std::to_string(run.first) + ", " +
                    std::to_string(run.count) + ", \"" + colour_text(run.rgb) + "\"]";
        }
        text += "]";
    }
    return text + "}";
}

// One feature's values as a small tree, printed as the JSON library prints each value and
// indented so that every array or object that fits in `width` columns stays on one line. The tree's
// storage is kept from one feature to the next, so a scene of any size costs one feature's.
class FeatureText {
public:
    void clear()
    {
        nodes_.clear();
        scalars_.clear();
    }
    // Containers and values under parent (-1: the root); key is a plain key in an object.
    int open(int parent, const char *key, bool array)
    {
        return add(parent, key, array ? Array : Object, 0, 0);
    }
    void number(int parent, const char *key, double v)
    {
        std::size_t at = scalars_.size();
        append_json_number(scalars_, v);
        add(parent, key, Scalar, at, scalars_.size() - at);
    }
    void integer(int parent, const char *key, long long v)
    {
        std::size_t at = scalars_.size();
        scalars_ += std::to_string(v);
        add(parent, key, Scalar, at, scalars_.size() - at);
    }
    void string(int parent, const char *key, const std::string &v)
    {
        std::size_t at = scalars_.size();
        append_json_string(scalars_, v, JsonDialect::Scene);
        add(parent, key, Scalar, at, scalars_.size() - at);
    }
    void vec3(int parent, const char *key, const Vec3 &v)
    {
        int list = open(parent, key, true);
        for (double x : v)
            number(list, nullptr, x);
    }
    // The tree from the root, at the given indent, onto out.
    void print(std::string &out, std::size_t indent, std::size_t width)
    {
        for (std::size_t i = nodes_.size(); i-- > 0;)
            measure(i);
        width_ = width;
        print_node(out, 0, indent);
    }

private:
    enum Kind { Scalar, Array, Object };
    struct Node {
        Kind kind;
        const char *key;
        std::size_t at;       // a scalar's text in scalars_; a container's items' width
        std::size_t length;   // one-line length
        int first = -1, last = -1, next = -1;   // children, the next sibling
    };
    std::vector<Node> nodes_;
    std::string scalars_;
    std::size_t width_ = 0;

    int add(int parent, const char *key, Kind kind, std::size_t at, std::size_t length)
    {
        nodes_.push_back({kind, key, at, length});
        int n = static_cast<int>(nodes_.size() - 1);
        if (parent >= 0) {
            Node &p = nodes_[parent];
            (p.last < 0 ? p.first : nodes_[p.last].next) = n;
            p.last = n;
        }
        return n;
    }
    static std::size_t key_length(const Node &n) { return n.key ? std::strlen(n.key) + 4 : 0; }

    // Children come after their parent, so measuring from the last node up finds every
    // child's length first: a container's one-line length, and the width of its items each with
    // its separator, to which its indent is added when it is printed.
    void measure(std::size_t i)
    {
        Node &n = nodes_[i];
        if (n.kind == Scalar)
            return;
        std::size_t items = 0, length = 2;
        for (int c = n.first; c >= 0; c = nodes_[c].next, ++items)
            length += key_length(nodes_[c]) + nodes_[c].length + (items ? 2 : 0);
        n.length = length;
        n.at = length + (items ? 2 : 0);
    }

    void print_node(std::string &out, int i, std::size_t indent)
    {
        const Node &n = nodes_[i];
        if (n.kind == Scalar) {
            out.append(scalars_, n.at, n.length);
            return;
        }
        bool one_line = fits(i, indent);
        out += n.kind == Array ? '[' : '{';
        bool first = true;
        for (int c = n.first; c >= 0; c = nodes_[c].next) {
            const Node &child = nodes_[c];
            if (one_line)
                out += first ? "" : ", ";
            else
                (out += first ? "\n" : ",\n").append(indent + 2, ' ');
            first = false;
            if (child.key)
                ((out += '"') += child.key) += "\": ";
            print_node(out, c, indent + 2);
        }
        if (!one_line)
            (out += '\n').append(indent, ' ');
        out += n.kind == Array ? ']' : '}';
    }

    // Whether node i printed at this indent stays on one line.
    bool fits(int i, std::size_t indent) const
    {
        const Node &n = nodes_[i];
        if (n.kind == Scalar)
            return true;
        if (indent + n.at > width_)
            return false;
        for (int c = n.first; c >= 0; c = nodes_[c].next)
            if (!fits(c, indent + 2))
                return false;
        return true;
    }
};

void position_text(FeatureText &t, int parent, const char *key, const Transform &p)
{
    int object = t.open(parent, key, false);
    t.vec3(object, "origin", p.origin());
    t.vec3(object, "x_axis", p.axis(0));
    t.vec3(object, "y_axis", p.axis(1));
}

// A feature reference as the loader reads it back: the name when that finds it, else "#ID".
std::string ref_of(Names &names, const Model &model, int id)
{
    const Feature &target = model.features[feature_index(model, id)];
    if (target.has_name() && names.csys(model, target.name()) == id)
        return target.name();
    return "#" + std::to_string(id);
}

std::string path_ref(Names &names, const ModelState &state, const Model &owner, int id)
{
    std::size_t placed = owner.features[feature_index(owner, id)].model();
    return names.component(owner, placed) == id ? state.models[placed].name
                                                : "#" + std::to_string(id);
}

// The feature's values and, for a csys or a component, its resolved position.
void feature_text(FeatureText &t, Names &names, const ModelState &state, const Model &model,
                  const Feature &f)
{
    t.clear();
    int root = t.open(-1, nullptr, false);
    t.string(root, "type",
             f.kind == FeatureKind::Csys        ? "csys"
             : f.kind == FeatureKind::Component ? "component"
                                                : "other");
    t.integer(root, "id", f.id);
    if (f.has_name())
        t.string(root, "name", f.name());
    if (f.suppressed)
        t.string(root, "status", "suppressed");
    if (f.kind == FeatureKind::Csys) {
        if (f.offset()) {
            int offset = t.open(root, "offset", false);
            t.string(offset, "from", ref_of(names, model, f.from()));
            int list = t.open(offset, "moves", true);
            for (const Move &m : f.moves())
                t.number(t.open(list, nullptr, false), move_names[static_cast<int>(m.kind)],
                         m.value);
        } else {
            position_text(t, root, "position", f.resolved());
        }
    } else if (f.kind == FeatureKind::Component) {
        t.string(root, "model", state.models[f.model()].name);
        if (f.constraints().empty()) {
            position_text(t, root, "position", f.resolved());
        } else {
            int list = t.open(root, "constraints", true);
            for (const Constraint &c : f.constraints()) {
                int one = t.open(list, nullptr, false);
                t.string(one, "type", "csys");
                t.string(one, "component_csys",
                         ref_of(names, state.models[f.model()], c.component_csys));
                int side = t.open(one, "assembly_csys", false);
                int path = t.open(side, "path", true);
                const Model *owner = &model;
                for (int id : c.assembly_csys.path) {
                    t.string(path, nullptr, path_ref(names, state, *owner, id));
                    owner = &state.models[owner->features[feature_index(*owner, id)].model()];
                }
                t.string(side, "csys", ref_of(names, *owner, c.assembly_csys.csys));
            }
        }
    }
    if (f.kind != FeatureKind::Other)
        position_text(t, root, "resolved", f.resolved());
}

// A saved scene reads as a page of at most 100 columns: every array or object that fits stays
// on one line, the others have an item a line. A large model, of more features than
// large_model, has a feature a line instead, as generated scenes have: a person reads so many
// features by searching, not by paging, and the indentation would make most of the file.
// Every csys and component keeps its resolved position, in every model: readers of a saved
// scene take the positions from there.
const std::size_t page_width = 100, large_model = 10000;

// The models in the scene format, handed to write piece by piece: a line or one feature at a
// time. False as soon as write answers false.
template <class Write>
bool write_models(const ModelState &state, Write write, Progress *progress)
{
    Names names(state);
    std::size_t total = 0, done = 0;
    for (const Model &model : state.models)
        total += model.features.size();
    JsonWriter out(JsonDialect::Scene);
    out.raw("{\n");
    if (state.current >= 0) {
        out.raw("  \"current\": ");
        out.string(state.models[state.current].name);
        out.raw(",\n");
    }
    out.raw("  \"models\": [");
    FeatureText text;
    for (std::size_t m = 0; m < state.models.size(); ++m) {
        const Model &model = state.models[m];
        out.raw(m ? ",\n    {\n      \"name\": " : "\n    {\n      \"name\": ");
        out.string(model.name);
        out.raw(model.type == PRO_PART ? ",\n      \"type\": \"part\",\n"
                                       : ",\n      \"type\": \"assembly\",\n");
        if (model.has_box) {
            text.clear();
            int box = text.open(-1, nullptr, false);
            text.vec3(box, "min", model.box_min);
            text.vec3(box, "max", model.box_max);
            out.raw("      \"box\": ");
            text.print(out.text, 6, page_width);
            out.raw(",\n");
        }
        if (model.shape) {   // on one line, the base64 texts written as they were read
            const Shape &shape = *model.shape;
            out.raw("      \"shape\": {\"vertices\": " + std::to_string(shape.vertices) +
                    ", \"triangles\": " + std::to_string(shape.triangles) + ", \"positions\": \"");
            if (!out.hand_on(write) || !write(shape.positions) || !write("\", \"indices\": \"") ||
                !write(shape.indices))
                return false;
            out.raw("\"},\n");
        }
        if (model.colours)   // on one line, after the shape
            out.raw("      \"colours\": " + colours_text(*model.colours) + ",\n");
        bool large = model.features.size() > large_model;
        out.raw("      \"features\": [");
        for (std::size_t i = 0; i < model.features.size(); ++i) {
            out.raw(i ? ",\n        " : "\n        ");
            feature_text(text, names, state, model, model.features[i]);
            text.print(out.text, 8, large ? SIZE_MAX : page_width);
            if (out.text.size() >= 1 << 16) {
                if (!out.hand_on(write))
                    return false;
                if (progress)
                    progress->at(static_cast<double>(done + i), static_cast<double>(total));
            }
        }
        done += model.features.size();
        out.raw(model.features.empty() ? "]\n    }" : "\n      ]\n    }");
    }
    out.raw(state.models.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out.hand_on(write);
}

}   // namespace

bool write_scene(const ModelState &models, std::FILE *out)
{
    Progress progress("saving", "the scene");
    return write_models(
        models,
        [out](const std::string &text) {
            return std::fwrite(text.data(), 1, text.size(), out) == text.size();
        },
        &progress);
}

std::string scene_text(const ModelState &models)
{
    std::string text;
    write_models(
        models,
        [&text](const std::string &piece) {
            text += piece;
            return true;
        },
        nullptr);
    return text;
}

Status save_scene(const ModelState &models, const std::string &path, Env &env)
{
    return write_output(
        path, [&models](std::FILE *out) { return write_scene(models, out); }, env);
}
