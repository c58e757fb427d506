// The batch's count of the packaged components inside sub-assemblies, on generated chains of
// shared sub-assemblies: once for each occurrence, capped at the largest int, and a chain far
// deeper than any assembly counted only so far down, without running out of stack.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "placement.h"
#include "session.h"
#include "model_fixture.h"

namespace {

// The packaged components inside A1, each assembly model visited once.
TEST(BatchNestedAtScale, EachOccurrenceCountedEachModelVisitedOnce)
{
    const struct {
        int levels, copies;
        int counted;
        long visits;
    } cases[] = {
        {10, 2, 2046, 10},      // 2^11 - 2 occurrences
        {40, 2, INT_MAX, 40},   // 2^41 - 2: more than an int holds
        // A chain of 100,000: counted 100 levels of sub-assemblies down (A2 to A101) and no
        // further, without running out of stack.
        {100000, 1, 100, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, " << c.copies << " copies");
        load_nested(c.levels, c.copies);
        session().faults = FaultPlan();
        session().faults.logging = true;
        NestedCounts counts = {};
        EXPECT_EQ(packaged_inside(&counts, mdl("A1")), c.counted);
        free(counts.models);
        long visits = 0;
        for (const CallRecord &call : session().faults.log)
            visits += std::string(call.name) == "ProSolidFeatVisit";
        EXPECT_EQ(visits, c.visits);
        session().faults = FaultPlan();
    }
}

}   // namespace
