// What the look acts share with the acts at the top (face.cpp): completing a model's name.
#ifndef STANDIN_LOOK_H
#define STANDIN_LOOK_H

#include <string>

#include "standin.h"   // Completion

// The models whose names start with text, ASCII case ignored.
void complete_model(const std::string &text, Completion &c);

#endif
