// The assembly structure of one parsed STEP file, taken from the parser's entities: its products,
// the occurrences that place one product in another, and the file a product names for its
// shape. Every reference is checked before it is followed, so nothing the file holds can make
// the reading fail later; what does not hold stops the reading, or with `lenient` is taken in a
// stated way and told as a warning.
#ifndef IMPORT_STEP_STRUCTURE_H
#define IMPORT_STEP_STRUCTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <StepBasic_ProductDefinition.hxx>
#include <StepData_StepModel.hxx>

#include "geometry.h"

// What the reading doubts: each doubt stops it, or with lenient is one warning.
struct Doubts {
    bool lenient = false;
    std::string file;                    // the file being read, as messages show it
    std::vector<std::string> warnings;   // "FILE: what"
    std::string error;                   // why the reading stopped: "FILE: what"

    // With lenient, what becomes a warning and the reading goes on (true); else it stops.
    bool doubt(const std::string &what);
    bool fail(const std::string &what);
};

struct FileProduct {
    std::string name;    // the product's name (UTF-8), else its id; may be empty
    std::string label;   // "#21"
    Handle(StepBasic_ProductDefinition) definition;
    std::string document, document_label;   // the file it names for its shape, as written
};

struct FileOccurrence {
    std::size_t parent, child;   // into FileStructure::products
    std::string name;            // the occurrence's name, else its id
    std::string label;           // "#751"
    Transform position;          // in the parent's frame, millimetres
};

struct FileStructure {
    std::vector<FileProduct> products;         // in the file's order
    std::vector<FileOccurrence> occurrences;   // in the file's order
    // The surface colour each styled item gives its item (a solid, a shell, a face), 0xRRGGBB:
    // an over-riding style before a plain one, else the first in the file's order.
    std::unordered_map<const Standard_Transient *, std::uint32_t> colours;
};

// A name as messages quote it: control characters escaped, long ones cut.
std::string quoted_name(const std::string &name);

// The entity as messages name it: "#412".
std::string entity_label(const Handle(StepData_StepModel) & model,
                         const Handle(Standard_Transient) & entity);

// Reads the structure of the parsed model; messages name the entity they are about
// ("FILE: #749: ...").
bool read_structure(const Handle(StepData_StepModel) & model, Doubts &doubts, FileStructure &out);

#endif
