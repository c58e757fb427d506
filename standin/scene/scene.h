// Scene files: a ModelState read from and written back to the scene format (JSON, see
// docs/formats.md). A load is all or nothing: it checks the whole scene before models changes.
#ifndef STANDIN_SCENE_H
#define STANDIN_SCENE_H

#include <cstdio>
#include <string>

#include "api.h"
#include "env.h"
#include "model.h"
#include "status.h"

// Loads the scene at path ("-": standard input) into models, replacing what they held; a
// failed load leaves them as they were, and its message names the file and where in it. The
// file is read through env (env.h).
STANDIN_API Status load_scene(ModelState &models, const std::string &path, Env &env = system_env());
// The same from text in memory; file_name is what refusals call it.
STANDIN_API Status load_scene_text(ModelState &models, const std::string &json,
                                   const std::string &file_name);
// Saves models to path through the safe writer (output.h), on env.
STANDIN_API Status save_scene(const ModelState &models, const std::string &path,
                              Env &env = system_env());
// The models in the scene format, written straight to out as save_scene writes them; false on
// a write error.
STANDIN_API bool write_scene(const ModelState &models, std::FILE *out);
STANDIN_API std::string scene_text(const ModelState &models);   // the same text in memory

#endif
