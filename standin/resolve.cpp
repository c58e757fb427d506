// Resolving positions: every coordinate system in its model's frame and every component in
// its owning assembly's frame, each after what it depends on, with cycles refused.
#include "session.h"

#include <utility>

namespace {

// Both members are positions in the vectors, not feature ids; lookup() turns an id into a Node.
struct Node {
    std::size_t model;
    std::size_t feature;
};

// Resolves depth first over one flat numbering of all features. The vectors are sized once from
// the models, so no model or feature may be added or removed while a Resolver is in use.
struct Resolver {
    ModelState &state;
    std::vector<std::size_t> base;   // first node number of each model
    std::vector<char> mark;          // 0 not seen, 1 in progress, 2 resolved
    std::vector<Transform> resolved;
    std::string error;

    explicit Resolver(ModelState &s) : state(s)
    {
        // With models of 3 and 2 features, base is {0, 3}, and feature 1 of model 1 is node 4.
        std::size_t n = 0;
        for (const Model &m : s.models) {
            base.push_back(n);
            n += m.features.size();
        }
        mark.assign(n, 0);
        resolved.resize(n);
    }

    std::size_t number(Node n) const { return base[n.model] + n.feature; }
    const Feature &feature(Node n) const { return state.models[n.model].features[n.feature]; }

    // Returns false so that callers can record the reason and give up in one statement. n is the
    // feature to blame, which need not be the one that was looked up.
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
        auto it = model.by_id.find(id);
        // An id that exists but names another kind of feature is reported as not found too.
        if (it == model.by_id.end() || model.features[it->second].kind != kind)
            return fail(at, std::string(what) + " #" + std::to_string(id) + " not found in " +
                                model.name);
        if (active && model.features[it->second].suppressed)
            return fail(at, std::string(what) + " #" + std::to_string(id) + " of " + model.name +
                                " is suppressed");
        out = {m, it->second};
        return true;
    }

    // What node n needs resolved first; for a constraint: its csys, the path, the target.
    bool dependencies(Node n, std::vector<Node> &deps)
    {
        const Feature &f = feature(n);
        Node d{};
        // The base may be suppressed, as active is false here; what a constraint refers to may not
        // be.
        if (f.kind == FeatureKind::Csys && f.offset) {
            if (!lookup(n.model, f.from, FeatureKind::Csys, false, d, n, "offset base csys"))
                return false;
            deps.push_back(d);
        }
        if (f.kind != FeatureKind::Component)
            return true;
        // compute() finds dependencies by position, so this order must hold: component csys, path
        // components from the outside in, target csys. The path {5, 8} gives four entries, with
        // the target at index 3.
        for (const Constraint &c : f.constraints) {
            if (!lookup(f.model, c.component_csys, FeatureKind::Csys, true, d, n,
                        "component csys"))
                return false;
            deps.push_back(d);
            std::size_t m = n.model;
            for (int id : c.assembly_csys.path) {
                if (!lookup(m, id, FeatureKind::Component, true, d, n, "path component"))
                    return false;
                deps.push_back(d);
                // The next id belongs to the model this component places, so the search moves down
                // one level. With an empty path the target csys is looked up in the assembly
                // itself.
                m = feature(d).model;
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
        if (f.kind == FeatureKind::Csys && f.offset)
            return compose(from_moves(f.moves), resolved[number(deps[0])]);
        // Features with nothing to derive from keep their own position.
        if (f.kind != FeatureKind::Component || f.constraints.empty())
            return f.position;
        // The first constraint places it: component csys onto the assembly-side one.
        std::size_t path_length = f.constraints[0].assembly_csys.path.size();
        Transform target = resolved[number(deps[1 + path_length])];
        // Carries the target csys outward, from the innermost component's frame to the assembly's.
        // For the path {5, 8} it starts from deps[3], then applies component 8 (deps[2]) and
        // component 5 (deps[1]). Later constraints do not affect the position, but their
        // references were still checked and resolved.
        for (std::size_t k = path_length; k > 0; --k)
            target = compose(target, resolved[number(deps[k])]);
        return compose(inverse(resolved[number(deps[0])]), target);
    }

    // Walks with its own stack instead of recursion, so a long chain of dependencies cannot
    // exhaust the call stack. A node is computed once all its dependencies are resolved.
    bool run()
    {
        struct Frame {
            Node node;
            std::vector<Node> deps;
            std::size_t next;
        };
        for (std::size_t m = 0; m < state.models.size(); ++m)
            for (std::size_t i = 0; i < state.models[m].features.size(); ++i) {
                // Already resolved as a dependency of an earlier feature.
                if (mark[number({m, i})] == 2)
                    continue;
                std::vector<Frame> stack;
                auto enter = [&](Node n) {
                    // Marked before its dependencies are visited, so that a path leading back to
                    // it, even a csys offset from itself, is seen as a cycle.
                    mark[number(n)] = 1;
                    stack.push_back({n, {}, 0});
                    return dependencies(n, stack.back().deps);
                };
                if (!enter({m, i}))
                    return false;
                while (!stack.empty()) {
                    // Fetched anew each round: enter() pushes onto the vector and may move the
                    // frames, so top must not be used after that call.
                    Frame &top = stack.back();
                    if (top.next < top.deps.size()) {
                        Node d = top.deps[top.next++];
                        char seen = mark[number(d)];
                        // In progress means d is still on the stack, so top depends on something
                        // that waits for top. The error names the feature that closes the cycle:
                        // for A on B on A, started at A, that is B.
                        if (seen == 1)
                            return fail(top.node, feature(top.node).kind == FeatureKind::Csys
                                                      ? "offset forms a cycle"
                                                      : "constraint forms a cycle");
                        if (seen == 0 && !enter(d))
                            return false;
                        continue;
                    }
                    Transform t = compute(top.node, top.deps);
                    // Checked before storing, so the error names the feature where the overflow or
                    // NaN first appears and not one that builds on it.
                    if (!is_finite(t))
                        return fail(top.node, "position is not finite");
                    resolved[number(top.node)] = t;
                    mark[number(top.node)] = 2;
                    stack.pop_back();
                }
            }
        return true;
    }
};

}  // namespace

// Copies the results into the features only after the whole run succeeds; on failure each
// feature's resolved value stays as it was and error names the culprit.
bool resolve_all(ModelState &state, std::string &error)
{
    Resolver r(state);
    if (!r.run()) {
        error = r.error;
        return false;
    }
    for (std::size_t m = 0; m < state.models.size(); ++m)
        for (std::size_t i = 0; i < state.models[m].features.size(); ++i)
            state.models[m].features[i].resolved = r.resolved[r.base[m] + i];
    return true;
}
