// A person at the terminal: the banner, and on builds with libedit the line editor: emacs-style
// editing, the history kept in ~/.hostsim_history as shells keep theirs, and Tab completing
// from what the host offers at the moment (standin/standin.h). The editor draws on standard error,
// so the transcript on standard output holds only the session.
#include "terminal.h"
#include "standin.h"
#include "output.h"
#include "platform.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#ifdef HOSTSIM_LINE_EDITING
#  include <histedit.h>
#  include <langinfo.h>
#  include <sys/select.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#  include <csignal>
#  include <cwchar>

#  include <algorithm>
#endif

namespace {

#ifdef HOSTSIM_LINE_EDITING

EditLine *editor = nullptr;
History *recalled = nullptr;   // the acts typed, this session and before
std::string history_file;
std::string prompt;

// A file of the person's settings (the history, ~/.editrc) is read only when it is a regular
// file of at most 16 MiB. Anything else (a device that never ends, a pipe that would wait) is
// told once and left alone; a missing file is simply not there yet.
enum class Settings { Missing, Readable, Refused };

Settings settings_file(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return Settings::Missing;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (16 << 20))
        return Settings::Readable;
    std::fprintf(stderr, "hostsim: %s is not read: not a regular file of at most 16 MiB\n",
                 path.c_str());
    return Settings::Refused;
}

const char *prompt_of(EditLine *)
{
    return prompt.c_str();
}

// The longest start the words share, cut at a character's first byte.
std::string shared_start(const std::vector<std::string> &words)
{
    std::string common = words.front();
    for (const std::string &word : words) {
        auto differ = std::mismatch(common.begin(), common.end(), word.begin(), word.end());
        common.erase(differ.first, common.end());
    }
    while (!common.empty() && (static_cast<unsigned char>(common.back()) & 0xC0) == 0x80)
        common.pop_back();
    if (!common.empty() && static_cast<unsigned char>(common.back()) >= 0xC0)
        common.pop_back();   // a lead byte whose continuation differs
    return common;
}

// The words below the line being edited, as many to a row as the terminal is wide.
void list_words(const std::vector<std::string> &words)
{
    const std::size_t most = 100;
    int columns = 80;
    el_get(editor, EL_GETTC, "co", &columns);
    std::size_t width = 0;
    for (const std::string &word : words)
        width = std::max(width, utf8_length(word) + 2);
    std::size_t per_row = std::max<std::size_t>(1, std::size_t(std::max(columns, 1)) / width);
    std::fputc('\n', stderr);
    std::size_t shown = std::min(words.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        bool row_ends = (i + 1) % per_row == 0 || i + 1 == shown;
        std::fprintf(stderr, "%s%*s", words[i].c_str(),
                     row_ends ? 0 : int(width - utf8_length(words[i])), "");
        if (row_ends)
            std::fputc('\n', stderr);
    }
    if (words.size() > shown)
        std::fprintf(stderr, "\u2026 %zu more\n", words.size() - shown);
}

// Tab: the word before the cursor completed as far as the words that may stand there agree;
// when they agree no further, they are listed.
unsigned char complete_word(EditLine *el, int)
{
    const LineInfo *line = el_line(el);
    std::string before(line->buffer, line->cursor);
    Completion found = complete(before);
    if (found.words.empty())
        return CC_REFRESH_BEEP;
    std::string typed = before.substr(found.start);
    std::string common = shared_start(found.words);
    if (found.words.size() == 1)
        common += ' ';
    if (utf8_length(common) > utf8_length(typed) ||
        (utf8_length(common) == utf8_length(typed) && common != typed)) {
        el_deletestr(el, int(utf8_length(typed)));
        el_insertstr(el, common.c_str());
        return CC_REFRESH;
    }
    list_words(found.words);
    return CC_REDISPLAY;
}

// Waits until a byte can be read from standard input: true then, false once an interrupt
// (SIGINT, SIGTERM, SIGHUP) has come, before the wait or during it. The interrupts are held
// back from the check to the wait, which lets them in (pselect): one that comes in between is
// not lost behind a read that would wait for the next key.
bool wait_for_key()
{
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &before);
    int ready = 0;
    while (!interrupted() && ready <= 0) {
        fd_set input;
        FD_ZERO(&input);
        FD_SET(STDIN_FILENO, &input);
        ready = pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &before);
        if (ready < 0 && errno != EINTR)
            break;   // no terminal to wait on: the read that follows tells
    }
    bool key = !interrupted();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return key;
}

// The editor's reading of a character (in place of its own read, which a signal that came
// just before it would not end): 1 with the character, 0 at the end of the input, -1 (EINTR)
// when an interrupt came. The bytes are UTF-8 (use_utf8); a byte that cannot start or go on a
// character is dropped, and a broken sequence's last byte starts the next one.
int read_key(EditLine *, wchar_t *key)
{
    static std::mbstate_t state{};
    for (;;) {
        if (!wait_for_key()) {
            state = {};
            errno = EINTR;
            return -1;
        }
        char byte;
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 0)
            return 0;
        if (got < 0 && errno == EINTR)
            continue;   // the wait tells whether it was an interrupt
        if (got < 0)
            return -1;
        std::size_t used = std::mbrtowc(key, &byte, 1, &state);
        if (used == std::size_t(-2))
            continue;   // the character goes on
        if (used == std::size_t(-1)) {   // a broken sequence: its last byte tried afresh
            state = {};
            used = std::mbrtowc(key, &byte, 1, &state);
            if (used == std::size_t(-1))
                state = {};
            if (used == std::size_t(-1) || used == std::size_t(-2))
                continue;
        }
        return 1;
    }
}

// A line typed at the terminal; false at end-of-file (Ctrl-D on an empty line) or when a
// signal broke the read off, with what was typed before it in text (a Ctrl-C cancels it).
bool read_edited_line(const std::string &shown, std::string &text)
{
    prompt = shown;
    int count = 0;
    const char *got = el_gets(editor, &count);
    if (!got || count <= 0) {
        const LineInfo *line = el_line(editor);
        text.assign(line->buffer, line->lastchar);
        std::fputc('\n', stderr);   // the prompt's line ends
        return false;
    }
    text.assign(got, count);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    HistEvent event;
    if (text.find_first_not_of(" \t") != std::string::npos)
        history(recalled, &event, H_ENTER, text.c_str());
    return true;
}

// The history written as every output is (standin/scene/output.h): whole or not at all, a link
// kept. Not keeping it fails nothing: the session is over and was played.
void save_history()
{
    if (history_file.empty())
        return;
    auto body = [](std::FILE *file) {
        HistEvent event;
        return history(recalled, &event, H_SAVE_FP, file) >= 0;
    };
    Status written = write_output(history_file, body);
    if (!written.is_ok())
        std::fprintf(stderr, "hostsim: the history is not kept: %s\n", written.message().c_str());
}

// Everything the session shows is UTF-8, and so is what a person types: the character type
// is the environment's when it is UTF-8, else C.UTF-8.
void use_utf8()
{
    std::setlocale(LC_CTYPE, "");
    std::string codeset = nl_langinfo(CODESET);
    if (codeset != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

#endif

}   // namespace

TerminalFiles terminal_files()
{
    TerminalFiles files;
#ifdef HOSTSIM_LINE_EDITING
    const char *home = std::getenv("HOME");
    const char *editrc = std::getenv("EDITRC");
    if (home && *home)
        files.history = std::string(home) + "/.hostsim_history";
    // where other programs with libedit find it
    files.settings = editrc && *editrc ? editrc
                     : home && *home   ? std::string(home) + "/.editrc"
                                       : "";
#endif
    return files;
}

void start_terminal(const char *program)
{
#ifdef HOSTSIM_LINE_EDITING
    use_utf8();
    HistEvent event;
    recalled = history_init();
    history(recalled, &event, H_SETSIZE, 1000);
    history(recalled, &event, H_SETUNIQUE, 1);
    TerminalFiles files = terminal_files();
    if (!files.history.empty()) {
        history_file = files.history;
        Settings kept = settings_file(history_file);
        if (kept == Settings::Readable)
            history(recalled, &event, H_LOAD, history_file.c_str());
        if (kept == Settings::Refused)
            history_file.clear();   // nor written at the end
    }
    editor = el_init(program, stdin, stderr, stderr);
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_PROMPT, prompt_of);
    el_set(editor, EL_GETCFN, read_key);
    el_set(editor, EL_HIST, history, recalled);
    el_set(editor, EL_ADDFN, "hostsim-complete", "complete the act", complete_word);
    el_set(editor, EL_BIND, "^I", "hostsim-complete", nullptr);
    // the user's settings
    if (!files.settings.empty() && settings_file(files.settings) == Settings::Readable)
        el_source(editor, files.settings.c_str());
    set_line_reader(read_edited_line);
#else
    (void)program;
#endif
}

void stop_terminal()
{
#ifdef HOSTSIM_LINE_EDITING
    if (!editor)
        return;
    set_line_reader(nullptr);
    save_history();
    el_end(editor);
    history_end(recalled);
    editor = nullptr;
#endif
}

void show_banner(const std::string &scene, const std::string &addin, const std::string &save)
{
    const ModelState &models = session_models();
    std::string names;
    const std::size_t most = 12;
    for (std::size_t i = 0; i < models.models.size() && i < most; ++i)
        names += (i ? ", " : "") + models.models[i].name;
    if (models.models.size() > most)
        names += ", \u2026 " + std::to_string(models.models.size() - most) + " more";
    std::string buttons = menubar_buttons();
    const Model *current = models.current < 0 ? nullptr : &models.models[models.current];
    std::string saving = save.empty()
                             ? "nothing is saved unless you type save FILE; a session that changed "
                               "the models asks where to save them before it ends"
                             : "the models are saved to " + save + " when the session ends";
    std::fprintf(stderr,
                 "hostsim, the stand-in host, with the add-in %s\n"
                 "scene %s: %s models (%s); current model %s\n"
                 "menubar buttons: %s\n"
                 "Saving: %s.\n"
                 "Type help for the acts; %s ends the session.\n",
                 addin.c_str(), scene.c_str(), std::to_string(models.models.size()).c_str(),
                 names.c_str(), current ? current->name.c_str() : "none",
                 buttons.empty() ? "none" : buttons.c_str(), saving.c_str(),
#ifdef HOSTSIM_LINE_EDITING
                 "Tab completes, the up arrow recalls earlier acts; Ctrl-C cancels the line, a "
                 "pick or a line input; quit leaves a menu, a pick or a line input; Ctrl-D, or "
                 "quit at the top,"
#elif defined(_WIN32)
                 "quit leaves a menu, a pick or a line input; Ctrl-Z and Enter, or quit at the "
                 "top,"
#else
                 "quit leaves a menu, a pick or a line input; Ctrl-D, or quit at the top,"
#endif
    );
}
