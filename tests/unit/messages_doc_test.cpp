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

// A C string literal's text: escapes read, the final line breaks dropped (the page leaves them
// out).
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
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The string literals of a C or C++ source, comments and character literals skipped, adjacent
// literals joined as the compiler joins them; each with the identifier just before its "(".
struct Literal {
    std::string text, called;
};

std::vector<Literal> literals(const std::string &source)
{
    std::vector<Literal> found;
    std::size_t last_end = std::string::npos;   // where the previous literal ended
    for (std::size_t i = 0; i < source.size();) {
        if (source.compare(i, 2, "//") == 0) {
            i = std::min(source.find('\n', i), source.size());
        } else if (source.compare(i, 2, "/*") == 0) {
            i = std::min(source.find("*/", i + 2), source.size() - 2) + 2;
        } else if (source[i] == '"' || source[i] == '\'') {
            std::size_t end = i + 1;
            while (end < source.size() && source[end] != source[i])
                end += source[end] == '\\' ? 2 : 1;
            if (source[i] == '"') {
                std::string text = literal_text(source.substr(i + 1, end - i - 1));
                bool joined = last_end != std::string::npos && !found.empty() &&
                              source.find_first_not_of(" \t\r\n", last_end) == i;
                if (joined) {
                    found.back().text += text;
                } else {
                    std::size_t open = source.find_last_not_of(" \t\r\n", i - 1);
                    std::string called;
                    if (open != std::string::npos && source[open] == '(') {
                        std::size_t name_end = source.find_last_not_of(" \t", open - 1) + 1;
                        std::size_t name_begin = name_end;
                        while (name_begin > 0 && (std::isalnum(static_cast<unsigned char>(
                                                      source[name_begin - 1])) ||
                                                  source[name_begin - 1] == '_'))
                            --name_begin;
                        called = source.substr(name_begin, name_end - name_begin);
                    }
                    found.push_back({text, called});
                }
                last_end = end + 1;
            }
            i = end + 1;
        } else {
            ++i;
        }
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
                    texts.insert(l.text);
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
