// Walking an assembly's component occurrences within bounds, and counting the rest once per
// model rather than once per occurrence.
#include "occurrences.h"

#include <cassert>
#include <deque>
#include <unordered_map>

namespace {

std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    return a > too_many - b ? too_many : a + b;
}

// Occurrences inside each model, each model counted once (post order, no recursion, so any
// depth of nesting is fine); a model met again while it is being counted adds nothing.
class Counter {
public:
    explicit Counter(const ModelState &state)
        : state_(state), counts_(state.models.size(), 0), mark_(state.models.size(), 0)
    {
    }

    std::uint64_t inside(std::size_t model)
    {
        if (mark_[model] != done)
            count(model);
        return counts_[model];
    }

private:
    enum : char { unseen, counting, done };
    struct Frame {
        std::size_t model, next;
    };

    void count(std::size_t root)
    {
        std::vector<Frame> stack{{root, 0}};
        mark_[root] = counting;
        while (!stack.empty()) {
            Frame &top = stack.back();
            const auto &features = state_.models[top.model].features;
            if (top.next == features.size()) {
                mark_[top.model] = done;
                std::uint64_t sum = counts_[top.model];
                stack.pop_back();
                if (!stack.empty())
                    add_child(stack.back().model, sum);
                continue;
            }
            const Feature &f = features[top.next++];
            if (f.kind != FeatureKind::Component)
                continue;
            counts_[top.model] = add(counts_[top.model], 1);
            if (f.suppressed || mark_[f.model()] == counting)
                continue;
            if (mark_[f.model()] == done) {
                add_child(top.model, counts_[f.model()]);
                continue;
            }
            mark_[f.model()] = counting;
            stack.push_back({f.model(), 0});
        }
    }

    void add_child(std::size_t parent, std::uint64_t child)
    {
        counts_[parent] = add(counts_[parent], child);
    }

    const ModelState &state_;
    std::vector<std::uint64_t> counts_;
    std::vector<char> mark_;
};

std::size_t index_of(const ModelState &state, const Model &model)
{
    assert(&model >= state.models.data() && &model < state.models.data() + state.models.size());
    return static_cast<std::size_t>(&model - state.models.data());
}

// A component's segment of a pick path: its model's name, with [k] for the k-th active
// component of that model in its assembly, or #ID when it is suppressed.
std::string segment(const Feature &f, const std::string &model_name,
                    std::unordered_map<std::string, int> &seen)
{
    if (f.suppressed)
        return "#" + std::to_string(f.id);
    int k = ++seen[model_name];
    return k == 1 ? model_name : model_name + "[" + std::to_string(k) + "]";
}

}   // namespace

std::uint64_t count_occurrences(const ModelState &state, const Model &model)
{
    return Counter(state).inside(index_of(state, model));
}

namespace {

// One walk of the occurrences below a top, as walk_occurrences describes.
class OccurrenceWalk {
public:
    OccurrenceWalk(const ModelState &state, const OccurrenceBounds &bounds,
                   const std::function<void(const Occurrence &)> &visit)
        : state_(state), bounds_(bounds), visit_(visit), counter_(state)
    {
    }

    std::uint64_t walk(const Model &top)
    {
        if (!bounds_.top_first)
            walk_from({&top, 0, nullptr, {}}, 0);
        else
            walk_top_first(top);
        std::uint64_t total = counter_.inside(index_of(state_, top));
        if (total == too_many || counted_ == too_many)
            return too_many;
        return total - visited_ - counted_;
    }

private:
    struct Level {
        const Model *model;
        std::size_t next;
        const Occurrence *at;   // the occurrence expanded here; null at the top
        std::unordered_map<std::string, int> seen;
    };

    // The level's next component as an occurrence, visited; answers whether to expand it.
    bool visit_next(Level &level, const Feature &f, int depth, Occurrence &o)
    {
        const Model &m = state_.models[f.model()];
        o = Occurrence{};
        o.path = (level.at ? level.at->path + "/" : "") + segment(f, m.name, level.seen);
        o.name = occurrence_name(f, m);
        if (level.at)
            o.ids = level.at->ids;
        o.ids.push_back(f.id);
        o.model = &m;
        o.feature = &f;
        o.position = level.at ? compose(f.resolved(), level.at->position) : f.resolved();
        o.depth = depth;
        o.suppressed = f.suppressed;
        o.packaged = f.constraints().empty();
        bool expand = !f.suppressed && o.depth < bounds_.depth;
        o.inside = f.suppressed || expand ? 0 : counter_.inside(f.model());
        visit_(o);
        ++visited_;
        counted_ = add(counted_, o.inside);
        return expand && counter_.inside(f.model()) > 0;
    }

    // Depth first from the level start, whose own occurrence (if any) lies at depth `above`.
    void walk_from(Level start, int above)
    {
        std::vector<Level> stack{std::move(start)};
        while (!stack.empty() && visited_ < bounds_.count) {
            Level &level = stack.back();
            if (level.next == level.model->features.size()) {
                if (stack.size() > 1)
                    expanded_.pop_back();
                stack.pop_back();
                continue;
            }
            const Feature &f = level.model->features[level.next++];
            if (f.kind != FeatureKind::Component)
                continue;
            Occurrence o;
            if (visit_next(level, f, above + static_cast<int>(stack.size()), o)) {
                expanded_.push_back(std::move(o));
                stack.push_back({expanded_.back().model, 0, &expanded_.back(), {}});
            }
        }
    }

    // top's own components, then what each of them holds in turn.
    void walk_top_first(const Model &top)
    {
        Level level{&top, 0, nullptr, {}};
        std::deque<Occurrence> firsts;
        for (const Feature &f : top.features) {
            if (visited_ == bounds_.count)
                break;
            Occurrence o;
            if (f.kind == FeatureKind::Component && visit_next(level, f, 1, o))
                firsts.push_back(std::move(o));
        }
        for (const Occurrence &o : firsts)
            walk_from({o.model, 0, &o, {}}, 1);
    }

    const ModelState &state_;
    const OccurrenceBounds &bounds_;
    const std::function<void(const Occurrence &)> &visit_;
    Counter counter_;
    std::uint64_t visited_ = 0, counted_ = 0;
    std::deque<Occurrence> expanded_;   // stay put while their contents are walked
};

}   // namespace

std::uint64_t walk_occurrences(const ModelState &state, const Model &top,
                               const OccurrenceBounds &bounds,
                               const std::function<void(const Occurrence &)> &visit)
{
    return OccurrenceWalk(state, bounds, visit).walk(top);
}

std::string format_count(std::uint64_t count)
{
    if (count == too_many)
        return "more than " + format_count(too_many - 1);
    std::string digits = std::to_string(count), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string occurrence_name(const Feature &component, const Model &placed)
{
    bool own = component.has_name() && upper_ascii(component.name()) != upper_ascii(placed.name);
    return own ? component.name() : "";
}

const Model &owner_of(const ModelState &state, const Model &top, const Occurrence &o)
{
    const Model *at = &top;
    for (std::size_t i = 0; i + 1 < o.ids.size(); ++i)
        at = &state.models[at->features[feature_index(*at, o.ids[i])].model()];
    return *at;
}
