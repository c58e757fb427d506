// Narrow and wide text, message files and line input.
#ifndef STANDIN_TEXT_H
#define STANDIN_TEXT_H

struct TextState {
};

#endif
