// The user's acts: a session script, standard input or a person at the terminal.
#ifndef STANDIN_SCRIPT_H
#define STANDIN_SCRIPT_H

#include <fstream>
#include <memory>
#include <string>

// What the host waits for: the top (a menubar command), a menu button, a pick, a line of text.
enum class Waiting { Command, Menu, Pick, Text };

// Reads one line a person types after showing them prompt; false at the end of the input.
using LineReader = bool (*)(const std::string &prompt, std::string &line);

struct ScriptState {
    std::unique_ptr<std::ifstream> file;   // null: standard input
    std::string name = "stdin";            // for FILE:LINE in messages
    int line = 0;
    bool ended = false;                    // the acts have run out; every later read ends too
    Waiting waiting = Waiting::Command;    // what the act being read must fit
    LineReader reader = nullptr;           // a person's line editor; null: plain lines
};

#endif
