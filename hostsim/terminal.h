// A person at the terminal: the banner, and line editing with history and completion where the
// build has a line editor (libedit on Linux; the Windows build reads plain lines).
#ifndef HOSTSIM_TERMINAL_H
#define HOSTSIM_TERMINAL_H

#include <string>

// The files the line editor keeps for the person: the history (~/.hostsim_history), read at the
// start and written at the end, and the start-up file ($EDITRC, else ~/.editrc), read; each
// empty where there is none (no home folder, a build without the line editor).
struct TerminalFiles {
    std::string history, settings;
};
TerminalFiles terminal_files();

// Takes the terminal for the session: a UTF-8 character type, the line editor reading acts on
// standard input and drawing on standard error, the history from the user's history file.
void start_terminal(const char *program);
// Saves the history and gives the terminal back.
void stop_terminal();
// What the session is about, on standard error, before the first act.
void show_banner(const std::string &scene, const std::string &addin);

#endif
