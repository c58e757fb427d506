// Any bytes typed as the four names, one answer a line: each stored name field holds at most
// 31 bytes and its terminator, never splits an EUC-JP character (two-byte, 0x8E half-width
// and 0x8F three-byte ones alike), has no lower-case ASCII letter, and is either the value it
// had or the whole answer as the host hands it over, upper-cased.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell.h"
#include "fuzz_support.h"
#include "platform.h"

namespace {

const char *const scene = R"({ "current": "TOP", "models": [
  { "name": "TOP", "type": "assembly", "features": [] } ] })";

[[noreturn]] void fault(int field, const char *what, const std::string &value)
{
    std::fprintf(stderr, "name %d: %s:", field, what);
    for (unsigned char c : value)
        std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

// Whole EUC-JP characters: ASCII and the C1 controls (80-8D, 90-9F) alone, 0x8E + one byte
// A1-DF, 0x8F + two bytes A1-FE, or two bytes A1-FE.
bool whole_characters(const std::string &text)
{
    auto in = [&text](size_t i, unsigned lo, unsigned hi) {
        return i < text.size() && (unsigned char)text[i] >= lo && (unsigned char)text[i] <= hi;
    };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        if (c < 0x8E || (c >= 0x90 && c <= 0x9F))
            i += 1;
        else if (c == 0x8E && in(i + 1, 0xA1, 0xDF))
            i += 2;
        else if (c == 0x8F && in(i + 1, 0xA1, 0xFE) && in(i + 2, 0xA1, 0xFE))
            i += 3;
        else if (in(i, 0xA1, 0xFE) && in(i + 1, 0xA1, 0xFE))
            i += 2;
        else
            return false;
    }
    return true;
}

// What the field must hold after the answer `line` (the rest of a "type" act's line): the
// answer the host hands over (a final '\r' and the blanks around it dropped, at most 31
// characters, up to a zero), in EUC-JP and upper-cased when it fits 31 bytes; otherwise, or
// for an empty answer, the value it had.
std::string expected_field(std::string line, const std::string &old)
{
    if (!line.empty() && line.back() == '\r')   // a script line may end in "\r\n"
        line.pop_back();
    size_t begin = line.find_first_not_of(" \t");
    line = begin == std::string::npos
               ? ""
               : line.substr(begin, line.find_last_not_of(" \t") - begin + 1);
    std::wstring wide = utf8_to_wide(line);
    wide = wide.substr(0, wide.find(L'\0')).substr(0, PRO_NAME_SIZE - 1);
    std::string narrow = wide_to_euc(wide);
    if (wide.empty() || narrow.size() >= NAME_FIELD_SIZE)
        return old;
    return upper_ascii(narrow);
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quiet_transcript();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    // Up to four answers, one a line.
    std::string input(reinterpret_cast<const char *>(data), size), acts;
    std::string lines[4];
    size_t at = 0;
    for (std::string &line : lines) {
        size_t end = std::min(input.find('\n', at), input.size());
        line = input.substr(std::min(at, input.size()), end - std::min(at, input.size()));
        acts += "type " + line + "\n";
        at = end + 1;
    }

    fresh_session(scene);
    char *fields[4] = {name_settings.layout_part_name, name_settings.layout_csys_name,
                       name_settings.subasm_csys_name, name_settings.part_csys_name};
    std::string old[4];
    for (int i = 0; i < 4; ++i)
        old[i] = fields[i];
    {
        // The answers are typed at the terminal, where a zero byte is kept (the answer ends
        // there), not read from a script file, which refuses one.
        ActsFrom typed(acts);
        session().interactive = true;
        session().script.reader = [](const std::string &, std::string &line) {
            return static_cast<bool>(std::getline(std::cin, line));
        };
        edit_names(nullptr, 0);
    }
    for (int i = 0; i < 4; ++i) {
        const char *end = static_cast<const char *>(std::memchr(fields[i], 0, NAME_FIELD_SIZE));
        if (!end)
            fault(i, "not terminated within its field", std::string(fields[i], NAME_FIELD_SIZE));
        std::string value(fields[i], end - fields[i]);
        if (!whole_characters(value))
            fault(i, "splits an EUC-JP character", value);
        for (char c : value)
            if (c >= 'a' && c <= 'z')
                fault(i, "holds a lower-case letter", value);
        if (value != expected_field(lines[i], old[i]))
            fault(i, "is neither its old value nor the answer", value);
    }
    return 0;
}
