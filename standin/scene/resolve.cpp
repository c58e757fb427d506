// Resolving positions: every coordinate system in its model's frame and every component in
// its owning assembly's frame, each after what it depends on, with cycles refused. A load
// resolves everything; a redefined component resolves again only itself and the components
// whose constraints reach a csys through it (PositionLinks::dependents). Every position composed
// down the assembly tree stays finite: a load checks them all, a redefinition what moved
// through the assemblies holding it (PositionLinks::placed_by).
#include "resolve.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace {

struct Node {
    std::size_t model;
    std::size_t feature;
};

NodeKey key_of(Node n)
{
    return NodeKey(n.model) << 32 | NodeKey(n.feature);
}

Node node_of(NodeKey key)
{
    return {std::size_t(key >> 32), std::size_t(key & 0xFFFFFFFFu)};
}

// How far things lie along the assembly tree, each model worked out once per question. Turns
// keep lengths, so no position composed down the tree lies farther from the top than these
// distances add up to; an infinite sum is a composition that could leave the numbers.
// Depth first, without recursion: the nesting may be deep.
struct Reach {
    const ModelState &state;
    std::unordered_map<std::size_t, double> inside_, above_;
    long infinite = -1;   // the first model found to reach past the numbers

    explicit Reach(const ModelState &s) : state(s) {}

    static double length(const Transform &t)
    {
        const Vec3 &o = t.origin();
        return std::hypot(o[0], o[1], o[2]);
    }

    // The farthest that model `first` reaches, each model once in `known`: every step of a
    // model (steps(m, step) calls step(to, length) for each; `to` -1 for none) reaches its
    // length beyond what the model `to` reaches, so models come after those they step to.
    // Stops at the first model that reaches past the numbers (noted in `infinite`).
    template <class Steps>
    double farthest(std::unordered_map<std::size_t, double> &known, std::size_t first, Steps steps)
    {
        std::vector<std::size_t> stack{first};
        while (!stack.empty()) {
            std::size_t m = stack.back();
            if (known.count(m)) {
                stack.pop_back();
                continue;
            }
            double reach = 0;
            bool ready = true;
            steps(m, [&](long to, double step) {
                double beyond = 0;
                if (to >= 0) {
                    auto found = known.find(static_cast<std::size_t>(to));
                    if (found == known.end()) {
                        stack.push_back(static_cast<std::size_t>(to));
                        ready = false;
                        return;
                    }
                    beyond = found->second;
                }
                reach = std::max(reach, step + beyond);
            });
            if (!ready)
                continue;
            known[m] = reach;
            if (!std::isfinite(reach)) {
                infinite = static_cast<long>(m);
                return reach;
            }
            stack.pop_back();
        }
        return known[first];
    }

    // How far from model m's origin anything inside it lies: its coordinate systems' origins,
    // and each component's origin plus as far as the component's model reaches.
    double inside(std::size_t m)
    {
        return farthest(inside_, m, [this](std::size_t at, auto step) {
            for (const Feature &f : state.models[at].features)
                if (f.kind == FeatureKind::Csys)
                    step(-1, length(f.resolved()));
                else if (f.kind == FeatureKind::Component)
                    step(static_cast<long>(f.model()), length(f.resolved()));
        });
    }

    // How far from the top of the assembly tree the origin of model m can lie: 0 for a model
    // no component places, else each placing component's origin plus as far as its owner lies.
    double above(std::size_t m)
    {
        return farthest(above_, m, [this](std::size_t at, auto step) {
            assert(at < state.links().placed_by.size());   // kept by resolve_all
            for (NodeKey key : state.links().placed_by[at]) {
                Node c = node_of(key);
                step(static_cast<long>(c.model),
                     length(state.models[c.model].features[c.feature].resolved()));
            }
        });
    }

    // Whether a position in model m's frame, and `below` farther on, stays finite composed
    // through every assembly that holds m.
    bool finite_from_top(std::size_t m, const Transform &position, double below = 0)
    {
        return std::isfinite(above(m) + length(position) + below);
    }

    // The same for feature f of model m and everything a component there places.
    bool finite_from_top(std::size_t m, const Feature &f)
    {
        return finite_from_top(m, f.resolved(),
                               f.kind == FeatureKind::Component ? inside(f.model()) : 0);
    }
};

struct Resolver {
    ModelState &state;
    PositionLinks &links;            // state's, kept up here
    std::vector<std::size_t> base;   // a whole pass: the first node number of each model
    std::vector<char> mark;          // a whole pass: 0 not seen, 1 in progress, 2 resolved
    std::string error;

    Resolver(ModelState &s, PositionLinks &l) : state(s), links(l) {}

    std::size_t number(Node n) const { return base[n.model] + n.feature; }
    Feature &feature(Node n) const { return state.models[n.model].features[n.feature]; }
    const Transform &value(Node n) const { return feature(n).resolved(); }

    bool fail(Node n, const std::string &why)
    {
        error = "models[" + std::to_string(n.model) + "].features[" + std::to_string(n.feature) +
                "]: " + why;
        return false;
    }

    // The feature `id` of model m that must be of `kind` (and active when `active`).
    bool lookup(std::size_t m, int id, FeatureKind kind, bool active, Node &out, Node at,
                const char *what)
    {
        const Model &model = state.models[m];
        std::size_t i = feature_index(model, id);
        if (i == no_feature || model.features[i].kind != kind)
            return fail(at, std::string(what) + " #" + std::to_string(id) + " not found in " +
                                model.name);
        if (active && model.features[i].suppressed)
            return fail(at, std::string(what) + " #" + std::to_string(id) + " of " + model.name +
                                " is suppressed");
        out = {m, i};
        return true;
    }

    // What node n needs resolved first; for a constraint: its csys, the path, the target.
    bool dependencies(Node n, std::vector<Node> &deps)
    {
        const Feature &f = feature(n);
        Node d{};
        if (f.kind == FeatureKind::Csys && f.offset()) {
            if (!lookup(n.model, f.from(), FeatureKind::Csys, false, d, n, "offset base csys"))
                return false;
            deps.push_back(d);
        }
        if (f.kind != FeatureKind::Component)
            return true;
        for (const Constraint &c : f.constraints()) {
            if (!lookup(f.model(), c.component_csys, FeatureKind::Csys, true, d, n, "component csys"))
                return false;
            deps.push_back(d);
            std::size_t m = n.model;
            for (int id : c.assembly_csys.path) {
                if (!lookup(m, id, FeatureKind::Component, true, d, n, "path component"))
                    return false;
                deps.push_back(d);
                m = feature(d).model();
            }
            if (!lookup(m, c.assembly_csys.csys, FeatureKind::Csys, true, d, n, "assembly csys"))
                return false;
            deps.push_back(d);
        }
        return true;
    }

    // The position of n from its resolved dependencies (in the order dependencies() gave).
    Transform compute(Node n, const std::vector<Node> &deps)
    {
        const Feature &f = feature(n);
        if (f.kind == FeatureKind::Csys && f.offset())
            return compose(from_moves(f.moves()), value(deps[0]));
        if (f.kind != FeatureKind::Component || f.constraints().empty())
            return f.resolved();   // as given
        // The first constraint places it: component csys onto the assembly-side one.
        std::size_t path_length = f.constraints()[0].assembly_csys.path.size();
        Transform target = value(deps[1 + path_length]);
        for (std::size_t k = path_length; k > 0; --k)
            target = compose(target, value(deps[k]));
        return compose(inverse(value(deps[0])), target);
    }

    // Every feature of every model, each after what it depends on.
    bool run()
    {
        struct Frame {
            Node node{};
            std::vector<Node> deps;
            std::size_t next = 0;
        };
        std::size_t nodes = 0;
        for (const Model &m : state.models) {
            base.push_back(nodes);
            nodes += m.features.size();
        }
        mark.assign(nodes, 0);
        // the frames above depth are kept, their deps' room reused: a million features are
        // not a million vectors allocated and freed
        std::vector<Frame> stack;
        std::size_t depth = 0;
        auto enter = [&](Node n) {
            mark[number(n)] = 1;
            if (depth == stack.size())
                stack.emplace_back();
            Frame &f = stack[depth++];
            f.node = n;
            f.deps.clear();
            f.next = 0;
            return dependencies(n, f.deps);
        };
        for (std::size_t m = 0; m < state.models.size(); ++m)
            for (std::size_t i = 0; i < state.models[m].features.size(); ++i) {
                if (mark[number({m, i})] == 2)
                    continue;
                if (!enter({m, i}))
                    return false;
                while (depth > 0) {
                    Frame &top = stack[depth - 1];
                    if (top.next < top.deps.size()) {
                        Node d = top.deps[top.next++];
                        char seen = mark[number(d)];
                        if (seen == 1)
                            return fail(top.node, feature(top.node).kind == FeatureKind::Csys
                                                      ? "offset forms a cycle"
                                                      : "constraint forms a cycle");
                        if (seen == 0 && !enter(d))
                            return false;
                        continue;
                    }
                    Transform t = compute(top.node, top.deps);
                    if (!is_finite(t))
                        return fail(top.node, "position is not finite");
                    if (feature(top.node).kind != FeatureKind::Other)   // an other has no detail to hold it
                        feature(top.node).edit().resolved = t;
                    mark[number(top.node)] = 2;
                    note_dependent(top.node, top.deps);
                    --depth;
                }
            }
        return true;
    }

    // Notes n as a dependent of each component on its constraints' paths: only components
    // move after a load, so only they need their dependents known.
    void note_dependent(Node n, const std::vector<Node> &deps)
    {
        for (Node d : deps)
            if (feature(d).kind == FeatureKind::Component)
                links.dependents[key_of(d)].insert(key_of(n));
    }

    void forget_dependent(Node n, const std::vector<Node> &deps)
    {
        for (Node d : deps) {
            auto it = links.dependents.find(key_of(d));
            if (it != links.dependents.end() && it->second.erase(key_of(n)) && it->second.empty())
                links.dependents.erase(it);
        }
    }

    // What follows from n, in an order where each comes after everything it depends on (the
    // reverse of a depth-first post-order over the dependents).
    std::vector<Node> followers(Node n) const
    {
        std::vector<Node> post;
        std::unordered_set<NodeKey> seen{key_of(n)};
        std::vector<std::pair<Node, std::vector<NodeKey>>> stack;
        auto enter = [&](Node at) {
            auto it = links.dependents.find(key_of(at));
            stack.push_back({at, it == links.dependents.end()
                                     ? std::vector<NodeKey>()
                                     : std::vector<NodeKey>(it->second.begin(), it->second.end())});
        };
        enter(n);
        while (!stack.empty()) {
            auto &top = stack.back();
            if (top.second.empty()) {
                post.push_back(top.first);
                stack.pop_back();
                continue;
            }
            NodeKey next = top.second.back();
            top.second.pop_back();
            if (seen.insert(next).second)
                enter(node_of(next));
        }
        std::reverse(post.begin(), post.end());
        return post;   // n first
    }

    // n's new position after its constraints changed, then its followers'; on failure nothing
    // changes. deps_before: what n depended on before the change.
    bool run_from(Node n, const std::vector<Node> &deps_before)
    {
        std::vector<Node> deps;
        if (!dependencies(n, deps))
            return false;
        std::vector<Node> order = followers(n);
        std::unordered_set<NodeKey> moved;
        for (Node f : order)
            moved.insert(key_of(f));
        for (Node d : deps)
            if (moved.count(key_of(d)))
                return fail(n, "constraint forms a cycle");
        std::vector<Transform> was;   // each position replaced so far, to put back
        auto put_back = [&] {
            for (std::size_t k = 0; k < was.size(); ++k)
                feature(order[k]).edit().resolved = was[k];
        };
        for (Node f : order) {
            std::vector<Node> follower_deps;
            bool is_n = f.model == n.model && f.feature == n.feature;
            if (!is_n)
                dependencies(f, follower_deps);   // unchanged, so found as before
            Transform t = compute(f, is_n ? deps : follower_deps);
            if (!is_finite(t)) {
                put_back();
                return fail(f, "position is not finite");
            }
            was.push_back(feature(f).resolved());
            feature(f).edit().resolved = t;
        }
        // what moved, and what its components hold, composed through the assemblies above
        Reach reach(state);
        for (Node f : order)
            if (!reach.finite_from_top(f.model, feature(f))) {
                put_back();
                return fail(f, "a position composed through the assemblies holding " +
                                   state.models[f.model].name + " is not finite");
            }
        forget_dependent(n, deps_before);
        note_dependent(n, deps);
        return true;
    }
};

// Every position composed down the assembly tree stays finite.
Status reach_is_finite(const ModelState &state)
{
    Reach reach(state);
    for (std::size_t m = 0; m < state.models.size() && reach.infinite < 0; ++m)
        reach.inside(m);
    if (reach.infinite < 0)
        return Status::ok();
    return Status::error("models[" + std::to_string(reach.infinite) +
                         "]: a position composed through the sub-assemblies of " +
                         state.models[reach.infinite].name + " is not finite");
}

// For each model, the components that place it.
void note_placements(const ModelState &state, PositionLinks &links)
{
    links.placed_by.assign(state.models.size(), {});
    for (std::size_t m = 0; m < state.models.size(); ++m)
        for (std::size_t i = 0; i < state.models[m].features.size(); ++i) {
            const Feature &f = state.models[m].features[i];
            if (f.kind == FeatureKind::Component)
                links.placed_by[f.model()].push_back(key_of({m, i}));
        }
}

}   // namespace

Status resolve_all(ModelState &state, PositionLinks &links)
{
    assert(&links == &state.links());
    links.dependents.clear();
    note_placements(state, links);
    Resolver r(state, links);
    if (!r.run())
        return Status::error(r.error);
    return reach_is_finite(state);
}

bool finite_from_top(const ModelState &state, std::size_t model, const Transform &position)
{
    return Reach(state).finite_from_top(model, position);
}

Status resolve_component(ModelState &state, PositionLinks &links, std::size_t model,
                         std::size_t feature, std::vector<Constraint> before)
{
    assert(&links == &state.links());
    Resolver r(state, links);
    Node n{model, feature};
    std::vector<Node> deps_before;
    std::swap(r.feature(n).edit().constraints, before);
    r.dependencies(n, deps_before);   // they resolved before, so they are found
    std::swap(r.feature(n).edit().constraints, before);
    if (!r.run_from(n, deps_before))
        return Status::error(r.error);
    return Status::ok();
}
