// What the host shows a person and lets them look at without changing anything: the acts and
// what each is for, prompts, the look acts (help, models, tree, where) and completion of the
// act being typed. All of it goes to standard error, never into the transcript.
#ifndef STANDIN_LOOK_H
#define STANDIN_LOOK_H

#include <cstddef>
#include <string>
#include <vector>

#include "session.h"

// One act of the script language (script.cpp): its verb, when it fits, how it is written and
// what it does; look acts fit whenever an act is read.
struct ActForm {
    const char *verb;
    Waiting when;
    bool look;
    const char *form;
    const char *what;
};
const std::vector<ActForm> &act_forms();
// "a menu button (menu BUTTON, leave)"
const char *waiting_for(Waiting what);

// Runs act when it is a look act and answers true; false for any other act.
bool look(const Act &act);

// The prompt before a person's act: the current model, and the menu or what is asked.
std::string prompt_text(Waiting what);

// The buttons of the menu being processed innermost ("1 名前設定. 2 四捨五入. ..."; * marks an
// inactive one), for a person to pick by name or number; empty when no menu is processed
// (ui.cpp).
std::string numbered_buttons();

// Completion of the act being typed: complete() (standin.h).

#endif
