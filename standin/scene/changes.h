// What a session changed in an assembly's occurrences, told against the models as they were
// loaded: moved beyond a tolerance, constrained in place (redefined without moving), or no
// change of its own (untouched, or carried along by its sub-assembly); and the features it
// created.
#ifndef STANDIN_CHANGES_H
#define STANDIN_CHANGES_H

#include <cstddef>
#include <vector>

#include "api.h"
#include "model.h"
#include "occurrences.h"

// A change is a move above these: millimetres of the origin, degrees of turn. Below them a
// component stayed where it was.
const double change_length = 1e-6;
const double change_angle = 1e-6;

enum class ChangeKind { None, Moved, InPlace };

struct OccurrenceChange {
    bool known = false;       // every component on its path existed at load
    Transform before;         // its position then, composed as now (when known)
    bool elsewhere = false;   // known, and before is not exactly where it is now
    ChangeKind kind = ChangeKind::None;
    double distance = 0;      // how far its origin moved, when elsewhere
    double angle = 0;         // how far it turned (degrees), when elsewhere
    bool redefined = false;   // its constraints, or a packaged position, differ from the loaded
};

// How o, an occurrence of top (a model of now), changed since `loaded`, the models as they
// were loaded (indexed as now's); nothing is known when loaded is empty.
STANDIN_API OccurrenceChange occurrence_change(const ModelState &now,
                                               const std::vector<Model> &loaded, const Model &top,
                                               const Occurrence &o);

// Whether feature `id` of now's model `model` is new since `loaded` (false when loaded is empty).
STANDIN_API bool created_since(const std::vector<Model> &loaded, std::size_t model, int id);

#endif
