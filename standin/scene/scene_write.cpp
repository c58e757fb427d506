// Writing scene files: the models in the scene format, one feature at a time, so a scene of
// any size costs one feature's memory besides its text.
#include "scene.h"
#include "feature_names.h"
#include "json_number.h"
#include "output.h"
#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// One feature's values as a small tree, printed as the JSON library prints each value and
// indented so that every array or object that fits in 100 columns stays on one line. The tree's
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
        std::string text;
        append_json_number(text, v);
        scalar(parent, key, text.data(), text.size());
    }
    void integer(int parent, const char *key, long long v)
    {
        std::string text = std::to_string(v);
        scalar(parent, key, text.data(), text.size());
    }
    void string(int parent, const char *key, const std::string &v)
    {
        bool plain = std::all_of(v.begin(), v.end(), [](unsigned char c) {
            return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
        });
        if (plain) {
            std::size_t at = scalars_.size();
            scalars_ += '"';
            scalars_ += v;
            scalars_ += '"';
            add(parent, key, Scalar, at, v.size() + 2);
        } else {
            std::string text = json(v).dump();
            scalar(parent, key, text.data(), text.size());
        }
    }
    void vec3(int parent, const char *key, const Vec3 &v)
    {
        int list = open(parent, key, true);
        for (double x : v)
            number(list, nullptr, x);
    }
    // The tree from the root, at the given indent, onto out.
    void print(std::string &out, std::size_t indent)
    {
        for (std::size_t i = nodes_.size(); i-- > 0;)
            measure(i);
        print(out, 0, indent);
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
    void scalar(int parent, const char *key, const char *text, std::size_t length)
    {
        std::size_t at = scalars_.size();
        scalars_.append(text, length);
        add(parent, key, Scalar, at, length);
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

    void print(std::string &out, int i, std::size_t indent)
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
            print(out, c, indent + 2);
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
        if (indent + n.at > 100)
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
    const Feature &target = model.features[model.by_id.at(id)];
    if (target.has_name && names.csys(model, target.name) == id)
        return target.name;
    return "#" + std::to_string(id);
}

std::string path_ref(Names &names, const ModelState &state, const Model &owner, int id)
{
    std::size_t placed = owner.features[owner.by_id.at(id)].model;
    return names.component(owner, placed) == id ? state.models[placed].name
                                                : "#" + std::to_string(id);
}

void feature_text(FeatureText &t, Names &names, const ModelState &state, const Model &model,
                  const Feature &f)
{
    static const char *moves[] = {"move_x", "move_y", "move_z", "rotate_x", "rotate_y", "rotate_z"};
    t.clear();
    int root = t.open(-1, nullptr, false);
    t.string(root, "type",
             f.kind == FeatureKind::Csys        ? "csys"
             : f.kind == FeatureKind::Component ? "component"
                                                : "other");
    t.integer(root, "id", f.id);
    if (f.has_name)
        t.string(root, "name", f.name);
    if (f.suppressed)
        t.string(root, "status", "suppressed");
    if (f.kind == FeatureKind::Csys) {
        if (f.offset) {
            int offset = t.open(root, "offset", false);
            t.string(offset, "from", ref_of(names, model, f.from));
            int list = t.open(offset, "moves", true);
            for (const Move &m : f.moves)
                t.number(t.open(list, nullptr, false), moves[static_cast<int>(m.kind)], m.value);
        } else {
            position_text(t, root, "position", f.position);
        }
    } else if (f.kind == FeatureKind::Component) {
        t.string(root, "model", state.models[f.model].name);
        if (f.constraints.empty()) {
            position_text(t, root, "position", f.position);
        } else {
            int list = t.open(root, "constraints", true);
            for (const Constraint &c : f.constraints) {
                int one = t.open(list, nullptr, false);
                t.string(one, "type", "csys");
                t.string(one, "component_csys",
                         ref_of(names, state.models[f.model], c.component_csys));
                int side = t.open(one, "assembly_csys", false);
                int path = t.open(side, "path", true);
                const Model *owner = &model;
                for (int id : c.assembly_csys.path) {
                    t.string(path, nullptr, path_ref(names, state, *owner, id));
                    owner = &state.models[owner->features[owner->by_id.at(id)].model];
                }
                t.string(side, "csys", ref_of(names, *owner, c.assembly_csys.csys));
            }
        }
    }
    if (f.kind != FeatureKind::Other)
        position_text(t, root, "resolved", f.resolved);
}

std::string quoted(const std::string &s)
{
    return json(s).dump();
}

// The models in the scene format, handed to write piece by piece: a line or one feature at a
// time. False as soon as write answers false.
template <class Write>
bool write_models(const ModelState &state, Write write, Progress *progress)
{
    Names names(state);
    std::size_t total = 0, done = 0;
    for (const Model &model : state.models)
        total += model.features.size();
    std::string out = "{\n";
    if (state.current >= 0)
        out += "  \"current\": " + quoted(state.models[state.current].name) + ",\n";
    out += "  \"models\": [";
    FeatureText text;
    for (std::size_t m = 0; m < state.models.size(); ++m) {
        const Model &model = state.models[m];
        out += std::string(m ? "," : "") + "\n    {\n      \"name\": " + quoted(model.name) +
               ",\n      \"type\": \"" + (model.type == PRO_PART ? "part" : "assembly") + "\",\n";
        if (model.has_box) {
            text.clear();
            int box = text.open(-1, nullptr, false);
            text.vec3(box, "min", model.box_min);
            text.vec3(box, "max", model.box_max);
            out += "      \"box\": ";
            text.print(out, 6);
            out += ",\n";
        }
        if (model.shape) {   // on one line, the base64 texts written as they were read
            const Shape &shape = *model.shape;
            out += "      \"shape\": {\"vertices\": " + std::to_string(shape.vertices) +
                   ", \"triangles\": " + std::to_string(shape.triangles) + ", \"positions\": \"";
            if (!write(out) || !write(shape.positions) || !write("\", \"indices\": \"") ||
                !write(shape.indices))
                return false;
            out = "\"},\n";
        }
        out += "      \"features\": [";
        for (std::size_t i = 0; i < model.features.size(); ++i) {
            out += i ? ",\n        " : "\n        ";
            feature_text(text, names, state, model, model.features[i]);
            text.print(out, 8);
            if (out.size() >= 1 << 16) {
                if (!write(out))
                    return false;
                out.clear();
                if (progress)
                    progress->at(static_cast<double>(done + i), static_cast<double>(total));
            }
        }
        done += model.features.size();
        out += model.features.empty() ? "]\n    }" : "\n      ]\n    }";
    }
    out += state.models.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return write(out);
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

bool save_scene(const ModelState &models, const std::string &path, std::string &error)
{
    return write_output(
        path, [&models](std::FILE *out) { return write_scene(models, out); }, error);
}
