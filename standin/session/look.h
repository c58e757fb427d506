// What the host shows a person and lets them look at without changing anything: the acts and
// what each is for, prompts, the look acts (help, models, tree, where) and completion of the
// act being typed. All of it goes to standard error, never into the transcript.
#ifndef STANDIN_LOOK_H
#define STANDIN_LOOK_H

#include <cstddef>
#include <string>
#include <vector>

#include "session.h"

// One act of the script language, a row of the act table (look.cpp): its verb, when it fits,
// whether it is a look act (which fits whenever an act is read), how it is written and what it
// does (for help), how the word after the verb completes, and for a look act what runs it.
// The other acts answer what the host waits for, and the call that waits reads them.
struct Completion;
struct ActForm {
    const char *verb;
    Waiting when;
    bool look;
    const char *form;
    const char *what;
    void (*complete)(const std::string &text, Completion &c);   // null: nothing to complete
    void (*run)(const std::string &text);                       // a look act's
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
