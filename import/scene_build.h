// A STEP assembly as a scene: every product a model, every occurrence a packaged component,
// one coordinate system in every model, a layout part first in the top assembly.
#ifndef IMPORT_SCENE_BUILD_H
#define IMPORT_SCENE_BUILD_H

#include <string>
#include <vector>

#include "model.h"   // ModelState
#include "step_reader.h"

struct ImportNames {
    std::string layout = "LAYOUT";   // the layout part, first component of the top assembly
    std::string csys = "CS0";        // the one coordinate system of every model
    std::string top;                 // a top assembly made to hold several roots or a lone part
};

// The assembly loaded into models as a scene, its top assembly current; file_name is what the
// loader's errors call it. Each product whose name had to change says so in notes, one line
// each; own_top: the top assembly is a new one, made to hold the file's roots. The loader checks
// the scene made of everything but the parts' meshes; those are then moved from step into their
// models as they are (a mesh can take tens of megabytes of text, and mesh_part makes them
// well formed), so step is left without shapes. False, with error, when the loader refuses.
bool load_assembly(StepAssembly &step, const ImportNames &names, const std::string &file_name,
                   ModelState &models, std::vector<std::string> &notes, bool &own_top,
                   std::string &error);

#endif
