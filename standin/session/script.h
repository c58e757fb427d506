// The user's acts: a session script, standard input or a person at the terminal.
#ifndef STANDIN_SCRIPT_H
#define STANDIN_SCRIPT_H

#include <fstream>
#include <memory>
#include <string>

#include "standin.h"   // LineReader

// What the host waits for: the top (a menubar command), a menu button, a pick, a line of text.
enum class Waiting { Command, Menu, Pick, Text };

struct ScriptState {
    std::unique_ptr<std::ifstream> file;   // null: standard input
    std::string name = "stdin";            // for FILE:LINE in messages
    int line = 0;
    std::size_t bytes = 0;                // read so far, against the cap on a text file
    bool ended = false;                   // the acts have run out; every later read ends too
    bool cancelled = false;               // a Ctrl-C at the terminal came with the line read
    Waiting waiting = Waiting::Command;   // what the act being read must fit
    LineReader reader = nullptr;          // a person's line editor; null: plain lines
};

#endif
