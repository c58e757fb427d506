// The user's acts: a session script, standard input or a person at the terminal.
#ifndef STANDIN_SCRIPT_H
#define STANDIN_SCRIPT_H

#include <fstream>
#include <memory>
#include <string>

struct ScriptState {
    std::unique_ptr<std::ifstream> file;   // null: standard input
    std::string name = "stdin";            // for FILE:LINE in messages
    int line = 0;
    bool ended = false;                    // the acts have run out; every later read ends too
};

#endif
