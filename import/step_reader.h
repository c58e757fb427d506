// A STEP assembly read with OpenCASCADE: its structure from the parsed files (step_structure.h),
// the files it names read relative to the file naming them, each distinct part's shape
// transferred once; every product once, every occurrence with its placement in its parent's
// frame, lengths in millimetres.
#ifndef IMPORT_STEP_READER_H
#define IMPORT_STEP_READER_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geometry.h"
#include "model.h"   // Shape
#include "part_mesh.h"

class STEPControl_Reader;

struct StepOccurrence {
    std::size_t product;   // index into StepAssembly::products
    std::string name;      // the occurrence's own name (UTF-8), may be empty
    Transform position;    // in the parent product's frame
};

struct StepProduct {
    std::string name;                          // as the file has it (UTF-8), may be empty
    std::vector<StepOccurrence> occurrences;   // none: a part
    bool has_box = false;                      // its shape's bounding box in its own frame
    Vec3 box_min{}, box_max{};
    std::optional<Shape> shape;   // a part's mesh, within its box
    // A part's colours from the file (part_mesh.h, Meshed::colours); runs only with its shape.
    std::optional<Colours> colours;
};

// What reading a part's shape gives, done here or in a worker process (ReadOptions::jobs); it is
// applied to the part's StepProduct and to the assembly in part order, so the assembly is the
// same whoever read it. write_part and read_part carry every field, a worker's record.
struct PartRead {
    bool has_box = false;          // its shape's bounding box in its own frame
    Vec3 box_min{}, box_max{};
    std::optional<Shape> shape;    // its mesh, within its box
    std::optional<Colours> colours;   // its colours from the file (part_mesh.h, Meshed::colours)
    std::string note;              // a line of its own: meshed coarser than asked, or not at all
    bool too_fine = false;         // its mesh alone would pass max_triangles: its box alone
    std::string error;             // the reading stops at this part: "FILE: what"
};

void write_part(const PartRead &part, std::string &out);   // appended to out
bool read_part(const std::string &in, std::size_t &at, PartRead &part);   // false when malformed

struct StepAssembly {
    std::vector<StepProduct> products;   // each after every product it holds
    std::vector<StepOccurrence> roots;   // the file's free products, at their placements
    std::vector<std::string> files;      // every file read, the one named first
    std::vector<std::string> warnings;   // what a lenient reading took in a stated way
    std::vector<std::string> notes;      // a part meshed coarser than asked, or not at all
    std::size_t too_fine = 0;   // parts whose mesh alone would pass max_triangles: box alone
};

const unsigned most_jobs = 64;

struct ReadOptions {
    bool lenient = false;   // doubts become warnings instead of stopping the reading
    bool shapes = true;     // each part's shape meshed (part_mesh.h); else its box alone
    Detail detail = Detail::Normal;
    // The most triangles the shapes hold together; a part whose mesh alone would hold more keeps
    // its box alone, its meshing stopped as soon as that is known (part_mesh.h).
    long long max_triangles = 5000000;
    // The most a part's mesh holds (part_mesh.h): above it, coarser.
    long long part_triangles = part_triangles_most;
    // The processes that transfer and mesh the parts' shapes, forked once the files are parsed
    // (contained.h), each taking the next part not yet taken; 1: none, the parts done here. A
    // worker that dies ends the others at once and the reading with a message naming its part
    // and stage (died()); a signal that stops this process stops them and then ends it.
    unsigned jobs = 1;
    // false: the parsed files and the parts' transfers are left standing at the end, for a
    // process that ends as soon as the scene is written (freeing them took a thirtieth of a
    // plant's import).
    bool free_at_end = true;
    // Told before each file is parsed ("FILE"), and, here and not in a worker, before each
    // part's shape is transferred and meshed ("FILE: #742 (product "nut")"): where the import
    // was, should it die there.
    std::function<void(const std::string &)> parsing, transferring, meshing;
    // Told at each stage, for a person waiting: "parsing FILE", "shapes: 12 of 1000 parts" (the
    // parts done).
    std::function<void(const std::string &)> stage;
};

// The box that holds the products placed by occurrences, where they sit; false when none of
// them has a box.
bool placed_box(const StepAssembly &step, const std::vector<StepOccurrence> &occurrences,
                Vec3 &box_min, Vec3 &box_max);

// The occurrences below the given ones, counted through every level, themselves included.
double occurrences_below(const StepAssembly &step, const std::vector<StepOccurrence> &occurrences);

// OpenCASCADE's parse of one file into reader, its messages collected instead of printed; on
// failure why holds them (or that the reader gave no reason). The importer and its benchmark
// both read through it.
bool parse_step(STEPControl_Reader &reader, const std::string &path, std::string &why);

// The triangles of the parts' shapes, each distinct part once.
long long shape_triangles(const StepAssembly &step);

// Drops the shapes of the largest parts (most triangles first) until the shapes left hold at
// most max_triangles; says how many parts were left with their boxes alone, those the reading
// left so (too_fine) included.
std::size_t keep_triangles_within(StepAssembly &step, long long max_triangles);

// Reads the file and every file it names. On failure error holds one line, "FILE: what" (the
// reader's own message, or the entity and what is wrong with it), and out is left partly
// filled.
bool read_step(const std::string &path, const ReadOptions &options, StepAssembly &out,
               std::string &error);

#endif
