// A STEP assembly as a scene: every product a model, every occurrence a packaged component,
// one coordinate system in every model, a layout part first in the top assembly.
#ifndef IMPORT_SCENE_BUILD_H
#define IMPORT_SCENE_BUILD_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "step_reader.h"

struct ImportNames {
    std::string layout = "LAYOUT";   // the layout part, first component of the top assembly
    std::string csys = "CS0";        // the one coordinate system of every model
    std::string top;                 // a top assembly made to hold several roots or a lone part
};

// The scene text for the assembly, its top assembly current. Each product whose name had to
// change says so in notes, one line each; own_top: the top assembly is a new one, made to hold
// the file's roots.
nlohmann::ordered_json scene_of(const StepAssembly &step, const ImportNames &names,
                                std::vector<std::string> &notes, bool &own_top);

#endif
