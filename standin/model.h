// Models in session: parts, assemblies, features, coordinate systems and components.
#ifndef STANDIN_MODEL_H
#define STANDIN_MODEL_H

struct ModelState {
};

#endif
