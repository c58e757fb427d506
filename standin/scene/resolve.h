// Resolving positions (resolve.cpp), for the builder, which hands in the links it keeps of the
// same state: every csys in its model's frame and every component in its owning assembly's,
// each after what it follows from, cycles refused, every position composed down the assembly
// tree finite.
#ifndef STANDIN_RESOLVE_H
#define STANDIN_RESOLVE_H

#include <cstddef>
#include <vector>

#include "model.h"
#include "status.h"

// Every position of models being loaded; refused for a reference that cannot be resolved, a
// cycle, or a position composed down the assembly tree that is not finite, the models then
// partly resolved, to be thrown away as the load does.
Status resolve_all(ModelState &state, PositionLinks &links);
// A component whose constraints or position changed (they were `before`) again, and every
// component whose position follows from it; when refused (a reference that cannot be resolved,
// a cycle, a position that is not finite, there or composed through the assemblies above)
// nothing changes.
Status resolve_component(ModelState &state, PositionLinks &links, std::size_t model,
                         std::size_t feature, std::vector<Constraint> before);

#endif
