// Narrow/wide conversion, message files, the message line and line input.
#include "toolkit.h"
#include "session.h"
#include "platform.h"
#include "input.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// Only blanks, tabs and carriage returns at the ends go. Text made of nothing else gives an empty
// string, and the check is needed because substr at npos would throw.
std::string trim(const std::string &s)
{
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

}   // namespace

// Lines are read in pairs, and key itself is the state: while it is empty the next line is a key,
// otherwise the line is that key's text. "GREET" followed by "Hello %s" stores file["GREET"] =
// "Hello %s". On failure, file keeps the pairs read so far.
bool parse_message_file(const std::string &content, MessageFile &file, std::string &error)
{
    std::istringstream in(content);
    in.exceptions(std::ios::badbit);   // memory that runs out ends hostsim, not the file
    std::string line, key;
    int number = 0, key_line = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and # lines are skipped only where a key is due. The line after a key is
        // stored untrimmed, so a text may be empty, start with # or keep its leading blanks.
        if (key.empty()) {
            line = trim(line);
            if (line.empty() || line[0] == '#')
                continue;
            if (file.count(line)) {
                error = "line " + std::to_string(number) + ": key " + line + " given twice";
                return false;
            }
            key = line;
            key_line = number;
        } else {
            file[key] = line;
            key.clear();
        }
    }
    // A key still waiting here was the last thing in the file, so the error names the key's own
    // line, not the end.
    if (!key.empty()) {
        error = "line " + std::to_string(key_line) + ": key " + key + " has no text";
        return false;
    }
    return true;
}

// Only files that were read and parsed are kept. After a failure nothing is stored, so the next
// call with that name tries again. The pointer stays good while other files are added, since a
// std::map does not move its entries.
const MessageFile *message_file(const std::string &name, std::string &error)
{
    TextState &text = session().text;
    auto known = text.files.find(name);
    if (known != text.files.end())
        return &known->second;
    // The name is joined to text_dir below, so a slash or ".." would lead out of that folder, and
    // an empty name would mean the folder itself.
    if (name.empty() || name.find('/') != std::string::npos || name == "..") {
        error = "not a file name: " + name;
        return nullptr;
    }
    std::string path = session().text_dir + "/" + name;
    std::string content;
    if (Status read = read_input(path, text_size_cap, content); !read.is_ok()) {
        error = read.message();
        return nullptr;
    }
    // Parsing goes into a local, so a file that fails halfway leaves no partial entry to be found
    // next time.
    MessageFile file;
    if (!parse_message_file(content, file, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return &(text.files[name] = std::move(file));
}

// Reads each file under the same size cap as message_file and drops the content. Nothing is parsed
// here, so a mistake in a file's format shows only when that file is first used.
Status check_text_dir(const std::string &dir, Env &env)
{
    if (!env.is_folder(dir)) {
        Status checked = check_input(dir, env);   // the system's reason when there is nothing there
        return Status::error("text folder " + dir + ": cannot be read: " +
                             (checked.is_ok() ? "not a folder" : checked.message()));
    }
    // the message files, then the menu files (a text folder may have no menus/)
    std::vector<FolderEntry> entries;
    for (const std::string &folder : {dir, dir + "/menus"}) {
        if (folder != dir && !env.exists(folder))
            continue;
        if (Status listed = env.list_folder(folder, entries); !listed.is_ok())
            return Status::error("text folder " + folder + ": cannot be read: " + listed.message());
        for (const FolderEntry &entry : entries) {
            std::string content;
            if (entry.folder)   // menus/, read next; any other is not the host's
                continue;
            if (Status read = read_input(entry.path, text_size_cap, content, env); !read.is_ok())
                return read;
        }
    }
    return Status();
}

// One pass from left to right, with arg added straight to the output. "%s is 100%% of %s" with arg
// "A%s" gives "A%s is 100% of %s": the second %s finds used set and is copied as it stands. A null
// arg makes the first %s vanish. Going byte by byte works because the bytes of a multibyte EUC-JP
// character all have the high bit set.
std::string expand_message(const std::string &text, const char *arg)
{
    std::string out;
    bool used = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            // Stepping over the second % keeps it from starting a mark of its own: "%%s" comes out
            // as "%s", without arg.
            ++i;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && !used) {
            if (arg)
                out += arg;
            used = true;
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// No size is passed, so dest must have room for the whole text and its terminating zero. A null
// src is taken as an empty text.
extern "C" PRO_API wchar_t *ProStringToWstring(wchar_t *dest, const char *src)
{
    src = src ? src : "";
    long ascii = ascii_length(src);
    if (ascii >= 0) {
        std::copy(src, src + ascii + 1, dest);
        return dest;
    }
    std::wstring wide = euc_to_wide(src);
    std::wmemcpy(dest, wide.c_str(), wide.size() + 1);
    return dest;
}

// narrow-backslash: a host whose narrow encoding holds the yen sign at 0x5C narrows a
// backslash, which it cannot encode, to '?'. In EUC-JP the byte 0x5C is only ever a backslash.
static char *narrowed_as_the_host_does(char *dest)
{
    if (session().variants.narrow_backslash)
        std::replace(dest, dest + std::strlen(dest), '\\', '?');
    return dest;
}

// dest must hold the converted text and its zero. The test for > 0 matters where wchar_t is
// signed: a negative value stops the quick copy and goes to the converter.
extern "C" PRO_API char *ProWstringToString(char *dest, const wchar_t *src)
{
    src = src ? src : L"";
    std::size_t i = 0;
    for (; src[i] > 0 && src[i] < 0x80; ++i)   // ASCII is the same in EUC-JP: copied as it comes
        dest[i] = static_cast<char>(src[i]);
    if (src[i] == 0) {
        dest[i] = 0;
        return narrowed_as_the_host_does(dest);
    }
    // Converts from the start of src again, so the ASCII part already copied is overwritten, not
    // added to.
    std::string euc = wide_to_euc(src);
    std::memcpy(dest, euc.c_str(), euc.size() + 1);
    return narrowed_as_the_host_does(dest);
}

extern "C" PRO_API ProError ProMessageDisplay(const wchar_t *file, const char *key, const char *arg)
{
    TOOLKIT_CALL("ProMessageDisplay");
    if (!file || !key)
        return PRO_TK_BAD_INPUTS;
    std::string error;
    const MessageFile *messages = message_file(wide_to_utf8(file), error);
    if (!messages) {
        // The reason for an unreadable file goes out as a host line; a key that is missing returns
        // the same error without one.
        host_line("message file: " + error);
        return PRO_TK_E_NOT_FOUND;
    }
    auto entry = messages->find(key);
    if (entry == messages->end())
        return PRO_TK_E_NOT_FOUND;
    // The mark is filled in while the text is still EUC-JP, so arg must be in that encoding too;
    // the whole is then converted once.
    std::string shown = euc_to_utf8(expand_message(entry->second, arg));
    // One newline at most is dropped: a text ending in two keeps the first.
    if (!shown.empty() && shown.back() == '\n')
        shown.pop_back();
    transcript_line("message: " + shown);
    return PRO_TK_NO_ERROR;
}

namespace {

// `type TEXT` and `cancel` answer the line input with themselves.
bool answer_with(const Act &act, void *answer)
{
    *static_cast<Act *>(answer) = act;
    return true;
}

const ActTable text_acts(Waiting::Text, "a line of text (type TEXT, type, cancel)", "type",
                         "cancel",
                         {{"type", "type TEXT",
                           "answer the line input; alone: an empty answer (at the terminal a "
                           "line that is no act answers too)",
                           nullptr, answer_with},
                          {"cancel", "cancel", "cancel the line input", nullptr, answer_with}});

}   // namespace

extern "C" PRO_API ProError ProMessageStringRead(int max_len, wchar_t *buffer)
{
    TOOLKIT_CALL("ProMessageStringRead");
    if (!buffer || max_len < 1)
        return PRO_TK_BAD_INPUTS;
    Act act;
    // wait_for answers false when no act is left, which counts as a cancel. The buffer is not
    // touched on this path.
    if (!wait_for(text_acts, &act, "answer") || act.verb == "cancel")
        return PRO_TK_USER_ABORT;
    // A wide text ends at its first zero: an answer that starts with one is an empty answer.
    std::wstring answer = utf8_to_wide(act.text);
    // Without a zero, find gives npos and the smaller value is the full size, so the answer keeps
    // its length.
    answer.resize(std::min(answer.find(L'\0'), answer.size()));
    if (answer.empty())
        return PRO_TK_GENERAL_ERROR;
    // long-input: the length asked is not looked at, and up to 200 characters come back.
    std::size_t most = session().variants.long_input ? 200 : std::size_t(max_len - 1);
    // One place is kept for the terminating zero: max_len 10 keeps 9 characters. With max_len 1 a
    // non-empty answer is cut to nothing and still returns PRO_TK_NO_ERROR.
    if (answer.size() > most)
        answer.resize(most);
    std::wmemcpy(buffer, answer.c_str(), answer.size() + 1);
    return PRO_TK_NO_ERROR;
}
