// docs/messages.md gives every text the add-in shows an English line. The texts are read from
// the add-in's own sources and menu files, so a text added anywhere in shell/ or placement/, or
// a button added to a menu file, fails here until the page explains it.
#include "test_support.h"
#include "platform.h"
#include "ui.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A C string literal's text, its escapes read.
std::string literal_text(const std::string &body)
{
    std::string text;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            text += body[i];
            continue;
        }
        char c = body[++i];
        text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return text;
}

// A text as the page writes it: its final line breaks left out.
std::string as_listed(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A source with its comments made blanks, its string and character literals kept whole.
std::string without_comments(const std::string &source)
{
    std::string code;
    for (std::size_t i = 0; i < source.size();) {
        if (source.compare(i, 2, "//") == 0) {
            i = std::min(source.find('\n', i), source.size());
            code += ' ';
        } else if (source.compare(i, 2, "/*") == 0) {
            i = std::min(source.find("*/", i + 2), source.size() - 2) + 2;
            code += ' ';
        } else if (source[i] == '"' || source[i] == '\'') {
            std::size_t end = i + 1;
            while (end < source.size() && source[end] != source[i])
                end += source[end] == '\\' ? 2 : 1;
            code += source.substr(i, end + 1 - i);
            i = end + 1;
        } else {
            code += source[i++];
        }
    }
    return code;
}

// The string literals of a C or C++ source, adjacent ones joined as the compiler joins them;
// each with the name of the function whose first argument it is, if it is one.
struct Literal {
    std::string text, called;
};

std::vector<Literal> literals(const std::string &source)
{
    const std::string code = without_comments(source);
    std::vector<Literal> found;
    std::size_t last_end = std::string::npos;   // just after the previous literal
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\'') {   // a character literal: passed over
            while (++i < code.size() && code[i] != '\'')
                i += code[i] == '\\';
            continue;
        }
        if (code[i] != '"')
            continue;
        std::size_t end = i + 1;
        while (end < code.size() && code[end] != '"')
            end += code[end] == '\\' ? 2 : 1;
        std::string text = literal_text(code.substr(i + 1, end - i - 1));
        if (last_end != std::string::npos && code.find_first_not_of(" \t\r\n", last_end) == i) {
            found.back().text += text;
        } else {
            std::string called;
            std::size_t open = code.find_last_not_of(" \t\r\n", i - 1);
            if (open != std::string::npos && code[open] == '(') {
                std::size_t name_end = code.find_last_not_of(" \t", open - 1) + 1, begin = name_end;
                while (begin > 0 && (std::isalnum(static_cast<unsigned char>(code[begin - 1])) ||
                                     code[begin - 1] == '_'))
                    --begin;
                called = code.substr(begin, name_end - begin);
            }
            found.push_back({text, called});
        }
        last_end = end + 1;
        i = end;
    }
    return found;
}

bool beyond_ascii(const std::string &text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// What the add-in shows: every literal of its sources that holds Japanese (the add-in's texts,
// prompts and button names are all Japanese but the position lines, which go through
// show_values), the formats show_values is handed, and every button of its menu files.
std::set<std::string> shown_texts()
{
    std::set<std::string> texts;
    for (const char *folder : {"shell", "placement"})
        for (const auto &entry : fs::directory_iterator(fs::path(SOURCE_DIR) / folder))
            for (const Literal &l : literals(file_text(entry.path())))
                if (beyond_ascii(l.text) || l.called == "show_values" || l.called == "show_text")
                    texts.insert(as_listed(l.text));
    for (const auto &entry : fs::directory_iterator(fs::path(TEXT_DIR) / "menus")) {
        MenuFile menu;
        std::string error;
        EXPECT_TRUE(parse_menu_file(file_text(entry.path()), menu, error)) << entry.path() << error;
        for (const MenuButton &button : menu.buttons)
            texts.insert(euc_to_utf8(button.name));
    }
    return texts;
}

// The page's table rows: "| `TEXT` | English |", each text with its English line.
std::map<std::string, std::string> page_rows()
{
    std::map<std::string, std::string> rows;
    std::istringstream page(file_text(fs::path(SOURCE_DIR) / "docs" / "messages.md"));
    for (std::string line; std::getline(page, line);) {
        if (line.compare(0, 3, "| `") != 0)
            continue;
        std::size_t close = line.find("` |", 3);
        if (close == std::string::npos)
            continue;
        std::string english = line.substr(close + 3);
        english = english.substr(0, english.rfind('|'));
        english.erase(0, english.find_first_not_of(' '));
        english.erase(english.find_last_not_of(' ') + 1);
        rows[line.substr(3, close - 3)] = english;
    }
    return rows;
}

TEST(MessagesDoc, TheSourcesAreReadAsTheCompilerReadsThem)
{
    std::vector<Literal> found = literals("show_text(\"a\\n\" /* \"not\" */\n  \"b\"); // \"c\"\n"
                                          "char q = '\"'; f( \"d\\\"e\" );");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "a\nb");
    EXPECT_EQ(found[0].called, "show_text");
    EXPECT_EQ(found[1].text, "d\"e");
    EXPECT_EQ(found[1].called, "f");
}

TEST(MessagesDoc, EveryTextTheAddinShowsHasAnEnglishLine)
{
    std::set<std::string> texts = shown_texts();
    std::map<std::string, std::string> rows = page_rows();
    // the sources hold what the tests here know the add-in shows
    for (const char *known : {"QUIT", "小数点第一位.", "パッケージ状態の構成部品を選択してください.",
                              "( X, Y, Z)=(%8.5f %8.5f %8.5f)"})
        EXPECT_TRUE(texts.count(known)) << known << " was not found in the sources";
    for (const std::string &text : texts) {
        auto row = rows.find(text);
        EXPECT_TRUE(row != rows.end() && !row->second.empty())
            << "docs/messages.md has no English line for \"" << text << "\"";
    }
    for (const auto &row : rows)
        EXPECT_TRUE(texts.count(row.first))
            << "docs/messages.md explains \"" << row.first << "\", which the add-in does not show";
}

}   // namespace
