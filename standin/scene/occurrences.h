// The component occurrences of an assembly, as a host lists them for a person: depth first,
// each with its position in the assembly's frame, sub-assembly contents expanded only down to a
// small depth and up to a small count, the rest counted. Models may share sub-assemblies, so an
// assembly of a few features can hold more occurrences than could ever be listed; counting them
// costs one pass over the models.
#ifndef STANDIN_OCCURRENCES_H
#define STANDIN_OCCURRENCES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api.h"
#include "model.h"

// Counts that saturate: too_many stands for this many or more.
const std::uint64_t too_many = UINT64_MAX;

struct Occurrence {
    std::string path;         // as a pick names it: "SUB/BOLT[2]"; "#ID" for a suppressed one
    std::string name;         // its own name (occurrence_name), empty when it shows none
    std::vector<int> ids;     // component feature ids from the assembly down
    const Model *model;       // the model the component places
    const Feature *feature;   // the component feature, in its owning assembly
    Transform position;       // in the walked assembly's frame
    int depth;                // 1: directly in the walked assembly
    bool suppressed;          // suppressed itself (the contents of one are not walked)
    bool packaged;            // placed without any constraint
    std::uint64_t inside;     // occurrences inside it that were not walked (not expanded)
};

struct OccurrenceBounds {
    int depth = 3;             // sub-assemblies at this depth are counted, not expanded
    std::size_t count = 100;   // at most this many occurrences are visited
    bool top_first = false;    // the walked assembly's own components first, then depth first
                               // inside each of them in turn
};

// Calls visit for each occurrence of top's components within bounds, depth first in feature
// order (top's own first with top_first); answers how many occurrences were left out beyond the count bound (not counted in any
// visited occurrence's `inside`), too_many when there are too many to count.
STANDIN_API std::uint64_t walk_occurrences(const ModelState &state, const Model &top,
                                           const OccurrenceBounds &bounds,
                                           const std::function<void(const Occurrence &)> &visit);

// The name a component has of its own (a STEP occurrence's, kept as its feature's name), as a
// person is shown it beside its model: empty when it has none or it is its model's name (ASCII
// case ignored).
STANDIN_API std::string occurrence_name(const Feature &component, const Model &placed);

// The assembly that owns o's component: top, or the model at the end of o's path's parents.
STANDIN_API const Model &owner_of(const ModelState &state, const Model &top, const Occurrence &o);

// Every occurrence inside model (its components, theirs, and so on; suppressed ones counted,
// not their contents), too_many when there are too many to count.
STANDIN_API std::uint64_t count_occurrences(const ModelState &state, const Model &model);

// "1,099,511,627,774", or "more than 18,446,744,073,709,551,614" for too_many.
STANDIN_API std::string format_count(std::uint64_t count);

#endif
