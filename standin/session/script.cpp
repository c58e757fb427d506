// Reading the user's acts one a line, checking that each fits what the host is waiting for,
// and the interrupts (Ctrl-C, a termination or hang-up signal) that end them early.
#include "session.h"
#include "input.h"
#include "nearest.h"
#include "platform.h"
#include "process.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// The signal that asked the session to end, 0 until one did. Set by the handler alone.
volatile std::sig_atomic_t interrupting_signal = 0;

extern "C" void note_interrupt(int signal_number)
{
    interrupting_signal = signal_number;
}

const char *signal_name(int signal_number)
{
    switch (signal_number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

// A Ctrl-C at the terminal cancels what is under way instead (person_cancelled).
bool cancel_at_terminal()
{
    return interrupting_signal == SIGINT && session().interactive;
}

// The acts end early: said once on standard error.
bool end_on_interrupt()
{
    ScriptState &script = session().script;
    if (!interrupted() || cancel_at_terminal())
        return false;
    if (!script.ended)
        std::fprintf(stderr, "hostsim: %s: the session ends here, as at the end of the acts\n",
                     signal_name(interrupting_signal));
    script.ended = true;
    return true;
}

void unreadable_acts(const std::string &why)
{
    const ScriptState &script = session().script;
    fail_acts(script.name + ":" + std::to_string(script.line + 1) + ": " + why);
}

// One line of acts without its line feed, its bytes from next() (EOF at their end); false at
// their end. Read a byte at a time so that neither a line that never ends nor endless zeros grow
// the memory: a NUL byte (unless a person typed it) and more than a text file's bytes in all
// end hostsim at once.
template <class Next>
bool read_bounded_line(Next next, std::string &line, bool typed)
{
    ScriptState &script = session().script;
    line.clear();
    for (bool any = false;; any = true) {
        int c = next();
        if (c == EOF)
            return any;
        if (++script.bytes > text_size_cap) {
            unreadable_acts("the acts hold more than " + std::to_string(text_size_cap) +
                            " bytes, the most a text file may hold");
            return false;
        }
        if (c == '\n')
            return true;
        if (c == '\0' && !typed) {
            unreadable_acts("the line holds a NUL byte; a script is text");
            return false;
        }
        line += static_cast<char>(c);
    }
}

// A line of standard input.
bool read_standard_input(std::string &line, bool typed)
{
    std::streambuf *buffer = std::cin.rdbuf();
    return read_bounded_line([buffer] { return buffer->sbumpc(); }, line, typed);
}

// A line of the script file; a read that fails ends the acts, told.
bool read_script_line(ScriptFile &file, std::string &line)
{
    bool got = read_bounded_line([&file] { return file.next(); }, line, false);
    if (file.failed()) {   // never the script's end, nor a line cut short
        unreadable_acts(std::string("the script cannot be read: ") + std::strerror(file.error));
        return false;
    }
    return got;
}

// A person's line from standard input, after a prompt on standard error.
bool read_plain_line(const std::string &prompt, std::string &line)
{
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    return read_standard_input(line, true);
}

// A Ctrl-C at the terminal, while a line was read or since the last one: taken (the next one
// is caught again) and noted; the line holds what was typed before it.
bool person_cancelled()
{
    if (!cancel_at_terminal())
        return false;
    interrupting_signal = 0;
    end_acts_on_interrupts();
    std::cin.clear();   // a plain read the signal broke off
    session().script.cancelled = true;
    return true;
}

// The prompt before a person's act: the current model, and the menu or what is asked.
std::string prompt()
{
    const ModelState &models = session().models;
    const ScriptState &script = session().script;
    std::string text = models.current < 0 ? "(no model)" : models.models[models.current].name;
    return text + (script.place.empty() ? "" : " " + script.place) + "> ";
}

// At the terminal, the end of the session (Ctrl-D, quit at the top) when it would lose changed
// models: asks where to save them, through the same checks and writer as `save FILE`. An empty
// answer or Ctrl-D ends without saving; false for a Ctrl-C, which goes back to the session.
bool end_confirmed()
{
    Session &host = session();
    ScriptState &script = host.script;
    if (!host.interactive || !host.unsaved || host.saves_at_end || script.file)
        return true;
    for (;;) {
        std::string answer;
        bool got = (script.reader ? script.reader : read_plain_line)(
            "The models changed and are not saved. Save them to: ", answer);
        if (person_cancelled()) {
            script.cancelled = false;
            return false;
        }
        std::size_t begin = answer.find_first_not_of(" \t");
        if (!got || interrupted() || begin == std::string::npos)
            return true;
        answer = answer.substr(begin, answer.find_last_not_of(" \t") - begin + 1);
        std::string error = "save is not offered by this runner";
        if (host.writers.save && host.writers.save(answer, error))
            return true;
        std::fprintf(stderr, "%s\n", shown_input(error, 400).c_str());
    }
}

bool read_line(std::string &line)
{
    Session &host = session();
    ScriptState &script = host.script;
    line.clear();
    if (script.ended || end_on_interrupt())
        return false;
    if (person_cancelled())
        return true;
    // an interrupt makes a read that waits return with nothing
    bool got;
    do {
        if (script.file)
            got = read_script_line(*script.file, line);
        else if (host.interactive)
            got = (script.reader ? script.reader : read_plain_line)(prompt(), line);
        else
            got = read_standard_input(line, false);
        if (person_cancelled())
            return true;
    } while (!got && !interrupted() && !end_confirmed());   // Ctrl-C at the question: read on
    if (end_on_interrupt() || !got) {
        script.ended = true;
        return false;
    }
    ++script.line;
    if (script.line == 1)
        drop_byte_order_mark(line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Splits "verb rest": the rest keeps its inner blanks, loses those around it. A '#' starts a
// comment only at the beginning of a line, so typed texts may hold one.
bool parse(const std::string &line, Act &act)
{
    size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || line[begin] == '#')
        return false;
    size_t verb_end = line.find_first_of(" \t", begin);
    act.verb = line.substr(begin, verb_end - begin);
    act.text.clear();
    if (verb_end != std::string::npos) {
        size_t text_begin = line.find_first_not_of(" \t", verb_end);
        if (text_begin != std::string::npos)
            act.text = line.substr(text_begin, line.find_last_not_of(" \t") - text_begin + 1);
    }
    act.line = line.substr(begin);
    act.where = session().script.name + ":" + std::to_string(session().script.line);
    return true;
}

// At the terminal, a line that is no act answers what the host asks, as its bare act with the
// whole line, blanks around it left out: `y` at a line input is `type y`, `3` or a button's
// name at a menu is `menu ...`, a path (`#7` too) at a pick is `pick ...`. `quit` alone leaves
// what is asked as a person means it: a menu's button of that name (`menu quit`, ASCII case
// ignored there), the pick (pick-quit), the line input (cancel); at the top it ends the session.
bool bare_answer(const ActTable &acts, const std::string &line, Act &act)
{
    size_t begin = line.find_first_not_of(" \t");
    if (!session().interactive || !acts.bare || begin == std::string::npos)
        return false;
    bool comment = line[begin] == '#';
    bool quit = !comment && act.verb == "quit" && act.text.empty();
    if (!comment && act_row(act.verb))
        return false;
    act.text = line.substr(begin, line.find_last_not_of(" \t") - begin + 1);
    act.verb = acts.bare;
    if (quit && acts.cancel) {   // pick-quit, cancel
        act.verb = acts.cancel;
        act.text.clear();
    }
    act.line = act.text;
    act.where = session().script.name + ":" + std::to_string(session().script.line);
    return true;
}

// At the terminal, Enter on an empty line: at a line input the empty answer (as `type` alone);
// at a menu its numbered buttons again, at a pick the pick list again (on standard error, never
// in the transcript). false where it answers nothing, and in scripts (a blank line is skipped).
bool empty_answer(const ActTable &acts, const std::string &line, Act &act)
{
    if (!session().interactive || line.find_first_not_of(" \t") != std::string::npos)
        return false;
    const Model *top =
        session().models.current < 0 ? nullptr : &session().models.models[session().models.current];
    if (acts.when == Waiting::Menu)
        std::fprintf(stderr, "buttons: %s\n", numbered_buttons().c_str());
    if (acts.when == Waiting::Pick && top)
        show_pick_list(*top, pick_filters());
    if (acts.when != Waiting::Text)
        return false;
    act = Act{};
    act.verb = acts.bare;
    act.where = session().script.name + ":" + std::to_string(session().script.line);
    return true;
}

// "; did you mean pick?": the acts nearest a verb that is no act.
std::string nearest_act(const std::string &verb)
{
    std::vector<std::string> verbs;
    for (const ActTable *table : act_tables())
        for (const ActRow &row : table->rows)
            verbs.push_back(row.verb);
    return did_you_mean(verb, verbs);
}

// The row of verb among the acts the host takes now: those of acts, and those that fit
// whenever; null for any other.
const ActRow *fitting(const ActTable &acts, const std::string &verb)
{
    for (const ActTable *table : act_tables())
        if (table == &acts || table->when == Waiting::Any)
            for (const ActRow &row : table->rows)
                if (verb == row.verb)
                    return &row;
    return nullptr;
}

// What a Ctrl-C at the terminal cancels: a pick (as pick-quit) or a line input (as cancel),
// answered in act; otherwise the line being typed, or at an empty prompt nothing, which is told
// how the session ends.
bool cancelled(const ActTable &acts, const std::string &typed, Act &act)
{
    ScriptState &script = session().script;
    script.cancelled = false;
    if (acts.cancel) {
        act = Act{};
        act.verb = act.line = acts.cancel;
        act.where = script.name + ":" + std::to_string(script.line);
        return true;
    }
    if (typed.find_first_not_of(" \t") == std::string::npos)
        std::fputs("Ctrl-C cancels the line being typed, a pick or a line input; Ctrl-D, or quit "
                   "at the top, ends the session.\n",
                   stderr);
    return false;
}

}   // namespace

Status open_script(const std::string &path, Env &env)
{
    ScriptState &script = session().script;
    script.line = 0;
    script.bytes = 0;
    script.ended = false;
    script.file.reset();
    if (path == "-") {
        script.name = "stdin";
        return Status();
    }
    Status checked = check_input(path, env);
    std::FILE *file = nullptr;
    if (checked.is_ok())
        checked = env.open_input(path, file);
    if (!checked.is_ok())
        return Status::error("cannot read script " + path + ": " + checked.message());
    script.file = std::make_unique<ScriptFile>(file);
    script.name = path;
    return Status();
}

void set_line_reader(LineReader reader)
{
    session().script.reader = reader;
}

bool wait_for(const ActTable &acts, void *data, const std::string &place)
{
    Session &host = session();
    for (;;) {
        host.script.waiting = &acts;
        host.script.place = place;
        std::string line;
        Act act;
        if (!read_line(line))
            return false;
        if (host.script.cancelled) {   // a Ctrl-C at the terminal
            if (!cancelled(acts, line, act))
                continue;
        } else if (!empty_answer(acts, line, act)) {
            bool written = parse(line, act);
            if (!bare_answer(acts, line, act) && !written)
                continue;   // blank, or a comment
            if (host.interactive && act.verb == "quit" && act.text.empty()) {
                if (!end_confirmed())
                    continue;               // a Ctrl-C at the question: back to the session
                host.script.ended = true;   // as Ctrl-D
                return false;
            }
        }
        const ActRow *row = fitting(acts, act.verb);
        if (!row)
            refuse_act(act, "the host is waiting for " + std::string(acts.asked) +
                                nearest_act(act.verb));
        else if (row->run(act, data))
            return true;
    }
}

// The runner tells why and ends with status 2 (acts_status).
void fail_acts(const std::string &why)
{
    ScriptState &script = session().script;
    if (script.failure.is_ok())
        script.failure = Status::error(why);
    script.ended = true;
}

void script_error(const Act &act, const std::string &why)
{
    fail_acts(act.where + ": " + shown_input(act.line) + ": " + shown_input(why, 400));
}

Status acts_status()
{
    return session().script.failure;
}

void refuse_act(const Act &act, const std::string &why)
{
    if (!misfits_passed_over())
        script_error(act, why);
    else
        std::fprintf(stderr, "%s\n", shown_input(why, 400).c_str());
}

bool has_control_character(const std::string &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool interrupted()
{
    return interrupting_signal != 0;
}

int interrupt_status()
{
    return interrupting_signal ? 128 + interrupting_signal : 0;
}

void end_acts_on_interrupts()
{
    catch_interrupts(note_interrupt);
}
