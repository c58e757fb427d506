// A person at the terminal: the banner, and line editing with history and completion where the
// build has a line editor (libedit on Linux; the Windows build reads plain lines).
#ifndef HOSTSIM_TERMINAL_H
#define HOSTSIM_TERMINAL_H

#include <string>

// Takes the terminal for the session: a UTF-8 character type, the line editor reading acts on
// standard input and drawing on standard error, the history from the user's history file.
void start_terminal(const char *program);
// Saves the history and gives the terminal back.
void stop_terminal();
// What the session is about, on standard error, before the first act: the scene, the add-in,
// and where a save goes (save: the --save file; empty: nothing unless the act save is typed).
void show_banner(const std::string &scene, const std::string &addin, const std::string &save);

#endif
