// A STEP assembly as a scene: every product a model, every occurrence a packaged component,
// one coordinate system in every model, a layout part first in the top assembly.
#ifndef IMPORT_SCENE_BUILD_H
#define IMPORT_SCENE_BUILD_H

#include <string>
#include <vector>

#include "model.h"   // ModelState
#include "status.h"
#include "step_reader.h"

struct ImportNames {
    std::string layout = "LAYOUT";   // the layout part, first component of the top assembly
    std::string csys = "CS0";        // the one coordinate system of every model
    std::string top;                 // a top assembly made to hold several roots or a lone part
};

// The assembly built into models as a scene, its top assembly current; file_name is what a
// refusal calls it. Each product whose name had to change says so in notes, one line each;
// own_top: the top assembly is a new one, made to hold the file's roots. The models are built
// through the model builder, as the loader builds them, with its checks; the parts' meshes
// move from step into their models as they are (a mesh can take tens of megabytes of text, and
// mesh_part makes them well formed), so step is left without shapes. Refused as a load would
// refuse the scene, models then as they were.
Status load_assembly(StepAssembly &step, const ImportNames &names, const std::string &file_name,
                     ModelState &models, std::vector<std::string> &notes, bool &own_top);

#endif
