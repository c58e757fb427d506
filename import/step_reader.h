// A STEP file's assembly structure as OpenCASCADE's XCAF document gives it: every product once,
// every occurrence with its placement in its parent's frame, lengths in millimetres.
#ifndef IMPORT_STEP_READER_H
#define IMPORT_STEP_READER_H

#include <cstddef>
#include <string>
#include <vector>

#include "geometry.h"

struct StepOccurrence {
    std::size_t product;    // index into StepAssembly::products
    std::string name;       // the occurrence's own name (UTF-8), may be empty
    Transform position;     // in the parent product's frame
};

struct StepProduct {
    std::string name;       // as the file has it (UTF-8), may be empty
    std::vector<StepOccurrence> occurrences;   // none: a part
    bool has_box = false;   // its shape's bounding box in its own frame
    Vec3 box_min{}, box_max{};
};

struct StepAssembly {
    std::vector<StepProduct> products;   // each after every product it holds
    std::vector<StepOccurrence> roots;   // the file's free products, at their placements
};

// The box that holds the products placed by occurrences, where they sit; false when none of
// them has a box.
bool placed_box(const StepAssembly &step, const std::vector<StepOccurrence> &occurrences,
                Vec3 &box_min, Vec3 &box_max);

// Reads and transfers the file. On failure error holds the reader's own message (or why the
// file holds nothing that can be imported) and out is left partly filled.
bool read_step(const std::string &path, StepAssembly &out, std::string &error);

#endif
