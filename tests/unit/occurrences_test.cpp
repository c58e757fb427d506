// The bounded walk over an assembly's occurrences: paths as picks name them, positions in the
// top frame, the markers, and bounded work and output on scenes whose occurrences cannot all
// be listed (shared sub-assemblies, deep nesting).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model_fixture.h"
#include "occurrences.h"

namespace {

struct Listed {
    std::vector<Occurrence> visited;
    std::uint64_t left;
};

Listed walk(const std::string &top, OccurrenceBounds bounds = {})
{
    Listed out;
    out.left = walk_occurrences(session().models, *find_model(top), bounds,
                                [&](const Occurrence &o) { out.visited.push_back(o); });
    return out;
}

TEST(Occurrences, PathsMarkersAndPositionsInTheTopFrame)
{
    load(R"({"current": "TOP", "models": [
      {"name": "P", "type": "part", "features": [{"type": "csys", "name": "CS0"}]},
      {"name": "SUB", "type": "assembly", "features": [
        {"type": "csys", "name": "CS0"},
        {"type": "component", "model": "P", "position": {"origin": [1, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "TOP", "type": "assembly", "features": [
        {"type": "csys", "name": "CS0"},
        {"type": "component", "model": "P", "constraints": [{"type": "csys", "component_csys": "CS0", "assembly_csys": {"csys": "CS0"}}]},
        {"type": "component", "model": "P", "status": "suppressed"},
        {"type": "component", "model": "P"},
        {"type": "component", "model": "SUB", "position": {"origin": [0, 0, 5], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0]}}]}]})");
    Listed l = walk("TOP");
    ASSERT_EQ(l.visited.size(), 5u);
    EXPECT_EQ(l.left, 0u);
    struct {
        const char *path;
        int depth;
        bool suppressed, packaged;
        std::uint64_t inside;
        std::vector<int> ids;
    } expected[] = {
        {"P", 1, false, false, 0, {2}},       {"#3", 1, true, true, 0, {3}},
        {"P[2]", 1, false, true, 0, {4}},     {"SUB", 1, false, true, 0, {5}},
        {"SUB/P", 2, false, true, 0, {5, 2}},
    };
    for (size_t i = 0; i < l.visited.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        const Occurrence &o = l.visited[i];
        EXPECT_EQ(o.path, expected[i].path);
        EXPECT_EQ(o.depth, expected[i].depth);
        EXPECT_EQ(o.suppressed, expected[i].suppressed);
        EXPECT_EQ(o.packaged, expected[i].packaged);
        EXPECT_EQ(o.inside, expected[i].inside);
        EXPECT_EQ(o.ids, expected[i].ids);
        EXPECT_EQ(o.model->name, o.path[0] == 'S' && o.depth == 1 ? "SUB" : "P");
    }
    // SUB is turned a quarter about z and raised by 5: its P at x = 1 lands at y = 1.
    expect_near(l.visited[4].position, frame({0, 1, 5}, {0, 1, 0}, {-1, 0, 0}));

    // One level only: SUB is counted, not expanded.
    l = walk("TOP", {1, 100});
    ASSERT_EQ(l.visited.size(), 4u);
    EXPECT_EQ(l.visited[3].inside, 1u);
    EXPECT_EQ(l.left, 0u);
    // Two occurrences only: the other three are left out.
    l = walk("TOP", {3, 2});
    ASSERT_EQ(l.visited.size(), 2u);
    EXPECT_EQ(l.left, 3u);
    EXPECT_EQ(count_occurrences(session().models, *find_model("TOP")), 5u);
}

// The top's own components first (the pick list's order), then depth first inside each in
// turn: the same occurrences, paths and positions as the depth-first walk, in another order;
// the count bound spent on the top level first, the rest left out; own names kept.
TEST(Occurrences, TopFirstListsTheTopLevelBeforeWhatItHolds)
{
    load(R"({"current": "TOP", "models": [
      {"name": "P", "type": "part", "features": [{"type": "csys", "name": "CS0"}]},
      {"name": "SUB", "type": "assembly", "features": [
        {"type": "csys", "name": "CS0"},
        {"type": "component", "name": "inner", "model": "P"},
        {"type": "component", "model": "P", "position": {"origin": [1, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
      {"name": "TOP", "type": "assembly", "features": [
        {"type": "csys", "name": "CS0"},
        {"type": "component", "name": "first", "model": "SUB", "position": {"origin": [0, 0, 5], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0]}},
        {"type": "component", "model": "P"},
        {"type": "component", "name": "sub", "model": "SUB"},
        {"type": "component", "name": "p", "model": "P", "status": "suppressed"}]}]})");
    OccurrenceBounds top_first;
    top_first.top_first = true;
    Listed l = walk("TOP", top_first), depth_first = walk("TOP");
    std::vector<std::string> paths, names;
    for (const Occurrence &o : l.visited) {
        paths.push_back(o.path);
        names.push_back(o.name);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"SUB", "P", "SUB[2]", "#5", "SUB/P", "SUB/P[2]",
                                               "SUB[2]/P", "SUB[2]/P[2]"}));
    // "sub" is SUB's own name, and "p" P's, ASCII case ignored: nothing of their own to show
    EXPECT_EQ(names, (std::vector<std::string>{"first", "", "", "", "inner", "", "inner", ""}));
    EXPECT_EQ(l.left, 0u);
    ASSERT_EQ(depth_first.visited.size(), l.visited.size());
    for (const Occurrence &o : depth_first.visited) {
        SCOPED_TRACE(o.path);
        auto same = std::find_if(l.visited.begin(), l.visited.end(),
                                 [&](const Occurrence &t) { return t.path == o.path; });
        ASSERT_NE(same, l.visited.end());
        EXPECT_EQ(same->depth, o.depth);
        EXPECT_EQ(same->ids, o.ids);
        expect_near(same->position, o.position);
    }
    // five lines: the top level and the first sub-assembly's first part; three left out
    top_first.count = 5;
    l = walk("TOP", top_first);
    ASSERT_EQ(l.visited.size(), 5u);
    EXPECT_EQ(l.visited[4].path, "SUB/P");
    EXPECT_EQ(l.left, 3u);
    // one level: the sub-assemblies counted, not expanded
    top_first = {1, 100, true};
    l = walk("TOP", top_first);
    ASSERT_EQ(l.visited.size(), 4u);
    EXPECT_EQ(l.visited[0].inside, 2u);
    EXPECT_EQ(l.left, 0u);
}

// 80 features, each sub-assembly holding the next one twice: 2^41 - 2 occurrences, of which
// the walk visits its bound and counts the rest without going through them.
TEST(Occurrences, SharedSubAssembliesAreCountedNotExpanded)
{
    load_nested(40, 2);
    EXPECT_EQ(count_occurrences(session().models, *find_model("A1")), (std::uint64_t(1) << 41) - 2);
    const std::uint64_t total = (std::uint64_t(1) << 41) - 2;
    for (OccurrenceBounds bounds : {OccurrenceBounds{}, OccurrenceBounds{10, 100}}) {
        SCOPED_TRACE(bounds.depth);
        Listed l = walk("A1", bounds);
        // three levels: 2 + 4 + 8; ten levels: far more than the count bound
        ASSERT_EQ(l.visited.size(), bounds.depth == 3 ? 14u : 100u);
        std::uint64_t inside = 0;
        for (const Occurrence &o : l.visited) {
            EXPECT_LE(o.depth, bounds.depth);
            inside += o.inside;
        }
        EXPECT_EQ(l.visited.size() + inside + l.left, total);
        EXPECT_EQ(l.left > 0, bounds.depth == 10);
        EXPECT_EQ(l.visited[2].path, "A2/A3/A4");
        EXPECT_EQ(l.visited[2].inside, bounds.depth == 3 ? (std::uint64_t(1) << 38) - 2 : 0);
    }

    load_nested(70, 2);   // 2^71 - 2 occurrences: too many to count
    EXPECT_EQ(count_occurrences(session().models, *find_model("A1")), too_many);
    EXPECT_EQ(walk("A1").left, too_many);
}

TEST(Occurrences, TenThousandLevelsOfNesting)
{
    load_nested(10000, 1);
    EXPECT_EQ(count_occurrences(session().models, *find_model("A1")), 10000u);
    Listed l = walk("A1");
    ASSERT_EQ(l.visited.size(), 3u);
    EXPECT_EQ(l.visited[2].path, "A2/A3/A4");
    EXPECT_EQ(l.visited[2].inside, 9997u);
    EXPECT_EQ(l.left, 0u);
    // the positions add up down the chain: each level moves by (0, 1, 0)
    expect_near(l.visited[2].position, frame({0, 3, 0}, {1, 0, 0}, {0, 1, 0}));
}

TEST(Occurrences, CountsAreWrittenWithThousandsSeparators)
{
    EXPECT_EQ(format_count(0), "0");
    EXPECT_EQ(format_count(999), "999");
    EXPECT_EQ(format_count(1000), "1,000");
    EXPECT_EQ(format_count((std::uint64_t(1) << 41) - 2), "2,199,023,255,550");
    EXPECT_EQ(format_count(too_many), "more than 18,446,744,073,709,551,614");
}

}   // namespace
