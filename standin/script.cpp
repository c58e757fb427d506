// Reading the user's acts one a line, checking that each fits what the host is waiting for.
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// Feeds the host one act at a time from a script file or standard input. The source, its name, the
// line count and the end mark are kept in the session, set by open_script before next_act reads.
// Each line is read, split into verb and text, and matched against what the host waits for; a
// misfit ends the process or is reported and passed over.
const char *waiting_for(Waiting what)
{
    switch (what) {
    case Waiting::Command: return "a menubar command (menubar MENU BUTTON, current MODEL)";
    case Waiting::Menu: return "a menu button (menu BUTTON, leave)";
    case Waiting::Pick: return "a pick (pick PATH, pick-quit)";
    case Waiting::Text: return "a line of text (type TEXT, type, cancel)";
    }
    return "";
}

// Only the verb is checked, not its text. The verbs match those waiting_for shows, so a change to
// one belongs in both.
bool fits(Waiting what, const std::string &verb)
{
    switch (what) {
    case Waiting::Command: return verb == "menubar" || verb == "current";
    case Waiting::Menu: return verb == "menu" || verb == "leave";
    case Waiting::Pick: return verb == "pick" || verb == "pick-quit";
    case Waiting::Text: return verb == "type" || verb == "cancel";
    }
    return false;
}

// The end is remembered, so later calls return false without reading the source again until
// open_script resets it.
bool read_line(std::string &line)
{
    ScriptState &script = session().script;
    if (script.ended)
        return false;
    std::istream &in = script.file ? static_cast<std::istream &>(*script.file) : std::cin;
    if (!std::getline(in, line)) {
        script.ended = true;
        return false;
    }
    // Blank and comment lines count too, so the place in a message matches the file.
    ++script.line;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Splits "verb rest": the rest keeps its inner blanks, loses those around it; a '#' starts a
// comment only at the beginning of a line, so typed texts may hold one.
bool parse(const std::string &line, Act &act)
{
    size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || line[begin] == '#')
        return false;
    size_t verb_end = line.find_first_of(" \t", begin);
    // Without a blank after the verb, verb_end is npos and substr runs to the end of the line.
    act.verb = line.substr(begin, verb_end - begin);
    act.text.clear();
    if (verb_end != std::string::npos) {
        size_t text_begin = line.find_first_not_of(" \t", verb_end);
        // In "type  a b " the text begins at 6 and its last non-blank is at 8, so 3 characters, "a
        // b", are kept.
        if (text_begin != std::string::npos)
            act.text = line.substr(text_begin, line.find_last_not_of(" \t") - text_begin + 1);
    }
    act.line = line.substr(begin);
    act.where = session().script.name + ":" + std::to_string(session().script.line);
    return true;
}

}  // namespace

bool open_script(const std::string &path, std::string &error)
{
    ScriptState &script = session().script;
    script.line = 0;
    script.ended = false;
    if (path == "-") {
        // A null file is what makes read_line use std::cin.
        script.file.reset();
        script.name = "stdin";
        return true;
    }
    script.file = std::make_unique<std::ifstream>(path);
    if (!*script.file) {
        error = "cannot read script " + path;
        return false;
    }
    script.name = path;
    return true;
}

// False means the input has ended, never that an act was refused.
bool next_act(Waiting what, Act &act)
{
    bool interactive = session().interactive;
    for (;;) {
        if (interactive) {
            std::fprintf(stderr, "[%s] > ", waiting_for(what));
            std::fflush(stderr);
        }
        std::string line;
        if (!read_line(line))
            return false;
        if (!parse(line, act))
            continue;
        if (fits(what, act.verb))
            return true;
        std::string why = "the host is waiting for " + std::string(waiting_for(what));
        // script_error does not return, so the lines below run only when misfits are passed over.
        if (!misfits_passed_over())
            script_error(act, why);
        std::fprintf(stderr, "%s\n", why.c_str());
    }
}

void script_error(const Act &act, const std::string &why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", act.where.c_str(), act.line.c_str(), why.c_str());
    std::exit(2);
}
