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

// Completing the last word of `before` (the line up to the cursor): the words that may stand
// in its place, from byte `start` on. Verbs that fit now and look verbs; the menu's buttons;
// menubar menus and buttons; model names; pick paths the pick may take (the add-in's filter is
// asked), and any component path for `where`. ASCII case is ignored; words come spelt as the
// host spells them.
struct Completion {
    std::size_t start = 0;
    std::vector<std::string> words;
};
STANDIN_API Completion complete(const std::string &before);

#endif
