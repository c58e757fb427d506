// The user's acts: a session script, standard input or a person at the terminal, and the act
// tables that say which acts the host takes while it waits, and what runs each.
#ifndef STANDIN_SCRIPT_H
#define STANDIN_SCRIPT_H

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "standin.h"   // LineReader, Completion
#include "status.h"

// What the host waits for: the top (a menubar command), a menu button, a pick, a line of text;
// Any for the acts that fit whenever an act is read (the look acts, save and view).
enum class Waiting { Command, Menu, Pick, Text, Any };

struct Act;

// One act, a row of an act table: its verb, how it is written and what it does (for help), how
// the word after the verb completes, and what runs it. run is handed the act and the data of
// the call waiting for it, and answers whether that wait is over.
struct ActRow {
    const char *verb;
    const char *form;
    const char *what;
    void (*complete)(const std::string &text, Completion &c);   // null: nothing to complete
    bool (*run)(const Act &act, void *data);
};

// The acts the host takes while it waits for one thing, kept by the call that waits (a menu's
// by ProMenuProcess, a pick's by ProSelect, ...). Each table makes itself known when the
// library is loaded, so that help, completion and the nearest names see every act.
struct ActTable {
    ActTable(Waiting when, const char *asked, const char *bare, const char *cancel,
             std::initializer_list<ActRow> rows);
    Waiting when;
    const char *asked;    // "a menu button (menu BUTTON, leave)"
    const char *bare;     // at the terminal, the act a line that is no act answers; null: none
    const char *cancel;   // the act a Ctrl-C at the terminal stands for; null: none
    std::vector<ActRow> rows;
};
// Every act table, in the order of Waiting.
const std::vector<const ActTable *> &act_tables();
// The row of verb in any table, or null.
const ActRow *act_row(const std::string &verb);

// Whether word starts with prefix, ASCII case ignored; and so, word added to what completes it.
bool begins_with(const std::string &word, const std::string &prefix);
void offer(Completion &c, const std::string &word, const std::string &prefix);

// Reads acts while the host waits for what `acts` takes, and runs each with data: an act that
// fits whenever, or one of `acts`, until one answers that the wait is over (true); false at the
// end of the acts. place names the wait in a person's prompt (a menu's name, "pick").
bool wait_for(const ActTable &acts, void *data, const std::string &place);

// A script file's bytes, read a block at a time; closed when it goes.
struct ScriptFile {
    explicit ScriptFile(std::FILE *stream) : file(stream) {}
    ~ScriptFile() { std::fclose(file); }
    ScriptFile(const ScriptFile &) = delete;
    ScriptFile &operator=(const ScriptFile &) = delete;
    // The next byte, or EOF at the end. A read that fails stops the reading: the bytes it
    // brought are handed out, then EOF with failed() (error holds errno). A read an interrupt
    // broke off is no failure (the session sees the interrupt) and can go on.
    int next()
    {
        if (at == end) {
            if (error) {
                stopped = true;
                return EOF;
            }
            at = 0;
            errno = 0;
            end = std::fread(buffer, 1, sizeof buffer, file);
            if (std::ferror(file)) {
                int why = errno;
                std::clearerr(file);
                error = why == EINTR ? 0 : why ? why : EIO;
            }
            if (end == 0) {
                stopped = error != 0;
                return EOF;
            }
        }
        return static_cast<unsigned char>(buffer[at++]);
    }
    // Whether the reading stopped at a failed read.
    bool failed() const { return stopped; }

    std::FILE *file;
    char buffer[4096];
    std::size_t at = 0, end = 0;
    int error = 0;
    bool stopped = false;
};

struct ScriptState {
    std::unique_ptr<ScriptFile> file;   // null: standard input
    std::string name = "stdin";         // for FILE:LINE in messages
    int line = 0;
    std::size_t bytes = 0;    // read so far, against the cap on a text file
    bool ended = false;       // the acts have run out; every later read ends too
    Status failure;           // why they could not go on (acts_status): the transcript ends there
    bool cancelled = false;   // a Ctrl-C at the terminal came with the line read
    const ActTable *waiting = nullptr;   // what the act being read must fit; null: none yet
    std::string place;                   // and its name in the prompt
    LineReader reader = nullptr;         // a person's line editor; null: plain lines
};

#endif
