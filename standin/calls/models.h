// Look-ups in the session's models, for the toolkit calls, the session's acts and the tests.
#ifndef STANDIN_MODELS_H
#define STANDIN_MODELS_H

#include <string>

#include "toolkit.h"
#include "api.h"
#include "model.h"

STANDIN_API Model *find_model(const std::string &name);   // ASCII case ignored
STANDIN_API Model *model_of(ProMdl handle);               // null for a stale or foreign handle
STANDIN_API ProMdl model_handle(const Model &model);
// A component's resolved position in its owning assembly, by feature id.
STANDIN_API bool component_position(const std::string &assembly, int feature_id,
                                    Transform &position);
// A csys's resolved position in its model, by feature name (the first in feature order, ASCII
// case ignored as in scene references).
STANDIN_API bool csys_position(const std::string &model, const std::string &csys,
                               Transform &position);

#endif
