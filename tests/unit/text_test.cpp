// Text conversions, message files and menu files, and the message line and line input.
#include "test_support.h"
#include "platform.h"
#include "toolkit.h"

#include <fstream>
#include <sstream>

namespace {

// Binary mode hands the parsers the bytes exactly as stored, carriage returns included. A file
// that cannot be opened gives an empty string, not an error, so a caller that must tell the two
// apart checks for emptiness itself.
std::string file_content(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

struct Conversion {
    const char *euc;
    const wchar_t *wide;
};

TEST(Conversions, EucJpAndWideBothWays)
{
    // The last text is split after \xA2 because a hex escape takes in every hex digit that
    // follows, and the "a" would become part of it. Its %s has to pass through as plain
    // characters.
    const Conversion cases[] = {
        {"", L""},
        {"CS0", L"CS0"},
        {"\xC7\xDB\xC3\xD6", L"配置"},          // two-byte kanji
        {"\x8E\xBB\x8E\xCC\x8E\xDE", L"ｻﾌﾞ"},   // half-width katakana, 0x8E prefixed
        {"\xA4\xA2"
         "a1%s",
         L"あa1%s"},
    };
    for (const Conversion &c : cases) {
        // Neither conversion is told the size of its buffer, so the buffers must be big enough for
        // the longest case: 32 wide characters, and three narrow bytes for each of them.
        wchar_t wide[32];
        char narrow[96];
        EXPECT_EQ(std::wstring(ProStringToWstring(wide, c.euc)), c.wide) << c.euc;
        EXPECT_EQ(std::string(ProWstringToString(narrow, c.wide)), c.euc) << c.euc;
    }
}

TEST(Conversions, UnconvertibleTextIsMarkedNotDropped)
{
    // One bad byte becomes one U+FFFD and reading resumes right after it, so the B survives. The
    // literal is split because B is a hex digit and would otherwise join the escape.
    EXPECT_EQ(euc_to_wide("A\xFF"
                          "B"),
              L"A\uFFFD"
              L"B");                                  // not EUC-JP
    EXPECT_EQ(euc_to_wide("A\xC7"), L"A\uFFFD");      // cut in a character
    EXPECT_EQ(wide_to_euc(L"A\U0001F600B"), "A?B");   // no EUC-JP form
    EXPECT_EQ(utf8_to_wide("A\xFF"), L"A\uFFFD");
    EXPECT_EQ(wide_to_utf8(L"座標系"), "座標系");
    // Both buffers start with text in them, so an empty result shows that a null source makes the
    // conversion write a terminator rather than leave the buffer alone.
    wchar_t wide[4] = L"xyz";
    char narrow[4] = "xyz";
    EXPECT_EQ(std::wstring(ProStringToWstring(wide, nullptr)), L"");
    EXPECT_EQ(std::string(ProWstringToString(narrow, nullptr)), "");
}

TEST(MessageFiles, KeysAndTexts)
{
    MessageFile file;
    std::string error;
    // The input mixes LF and CRLF ends. The key "  -demo  " loses the blanks around it, while its
    // text loses only the carriage return and keeps its trailing blank. A size of 2 shows that the
    // comment and the blank line made no entries.
    ASSERT_TRUE(
        parse_message_file("# comment\n\nstr\n%s\n  -demo  \r\nlabel text \r\n", file, error))
        << error;
    EXPECT_EQ(file.size(), 2u);
    EXPECT_EQ(file["str"], "%s");
    EXPECT_EQ(file["-demo"], "label text ");
}

TEST(MessageFiles, MistakesNameTheirLine)
{
    const char *const bad[][2] = {
        {"a\nx\na\ny\n", "line 3: key a given twice"},
        {"a\nx\n\nb\n", "line 4: key b has no text"},
    };
    for (auto &c : bad) {
        MessageFile file;
        std::string error;
        EXPECT_FALSE(parse_message_file(c[0], file, error));
        EXPECT_EQ(error, c[1]);
    }
}

TEST(MessageFiles, ArgumentGoesInUnscanned)
{
    // The argument holds marks of its own, and all must come out untouched: it is inserted after
    // the message has been read, never read as a format.
    EXPECT_EQ(expand_message("%s", "50%s %d %% %n\n"), "50%s %d %% %n\n");
    // Only the first %s takes the argument, the second stays as written. %% gives one percent
    // sign, and a backslash followed by n, two characters in the file, gives a line break.
    EXPECT_EQ(expand_message("[%s] %s 100%%\\n", "a"), "[a] %s 100%\n");
    EXPECT_EQ(expand_message("no mark", "a"), "no mark");
    EXPECT_EQ(expand_message("<%s>", nullptr), "<>");
    EXPECT_EQ(expand_message("ends in %", "a"), "ends in %");
}

TEST(MenuFiles, ButtonsInOrderWithHelp)
{
    MenuFile menu;
    std::string error;
    ASSERT_TRUE(
        parse_menu_file("# c\nmenu m\ntitle A title\nbutton b1 help one\nbutton b2\n", menu, error))
        << error;
    EXPECT_EQ(menu.name, "m");
    EXPECT_EQ(menu.title, "A title");
    // This has to be an ASSERT: the lines below index the buttons and must not run when there are
    // fewer than two.
    ASSERT_EQ(menu.buttons.size(), 2u);
    EXPECT_EQ(menu.buttons[0].name, "b1");
    EXPECT_EQ(menu.buttons[0].help, "help one");
    EXPECT_EQ(menu.buttons[1].name, "b2");
    EXPECT_TRUE(menu.buttons[1].active);
}

TEST(MenuFiles, MistakesAreRefused)
{
    // The last mistake carries no line number, since a missing button is only known once the whole
    // text has been read.
    const char *const bad[][2] = {
        {"button b\n", "line 1: the menu line must come first"},
        {"menu m\nmenu n\nbutton b\n", "line 2: one menu line with one name comes first"},
        {"menu m\nbutton b\nbutton b\n", "line 3: button given twice"},
        {"menu m\nbutton m\n", "line 2: a button cannot be named like its menu"},
        {"menu m\nitem b\n", "line 2: unknown keyword item"},
        {"menu m\n", "a menu line and at least one button are needed"},
    };
    for (auto &c : bad) {
        MenuFile menu;
        std::string error;
        EXPECT_FALSE(parse_menu_file(c[0], menu, error)) << c[0];
        EXPECT_EQ(error, c[1]);
    }
}

// The files the add-in ships: EUC-JP throughout, with the keys and buttons the add-in uses.
TEST(ShippedTexts, MessageFileHasTheAddinsKeys)
{
    std::string content = file_content(TEXT_DIR "/demo_msg.txt");
    ASSERT_FALSE(content.empty());
    // euc_to_wide puts U+FFFD wherever bytes are not EUC-JP, so finding none shows that the whole
    // file, comments included, is in that encoding.
    EXPECT_EQ(euc_to_wide(content).find(L'\uFFFD'), std::wstring::npos);
    MessageFile file;
    std::string error;
    ASSERT_TRUE(parse_message_file(content, file, error)) << error;
    for (const char *key : {"str", "-MenuBar", "-demo", "-demo_Help"})
        EXPECT_EQ(file.count(key), 1u) << key;
    // Getting exactly the argument back means the shipped text of "str" is a bare %s, with nothing
    // around it.
    EXPECT_EQ(expand_message(file["str"], "%d 100%"), "%d 100%");
}

TEST(ShippedTexts, MenuFilesDefineTheAddinsButtons)
{
    // Button names are written wide here and the parsed EUC-JP names are converted before
    // comparing. The vectors are compared whole, so a missing, extra or reordered button fails
    // too.
    struct Expected {
        const char *file, *menu;
        std::vector<std::wstring> buttons;
    } menus[] = {
        {"demo.mnu", "demo", {L"名前設定.", L"四捨五入.", L"拘束配置.", L"一括配置.", L"QUIT"}},
        {"demo1.mnu",
         "demo1",
         {L"小数点第一位.", L"小数点第二位.", L"小数点第三位.", L"四捨五入なし.", L"Quit"}},
    };
    for (const Expected &e : menus) {
        std::string content = file_content(std::string(TEXT_DIR "/menus/") + e.file);
        EXPECT_EQ(euc_to_wide(content).find(L'\uFFFD'), std::wstring::npos) << e.file;
        MenuFile menu;
        std::string error;
        ASSERT_TRUE(parse_menu_file(content, menu, error)) << e.file << ": " << error;
        EXPECT_EQ(menu.name, e.menu);
        std::vector<std::wstring> names;
        for (const MenuButton &button : menu.buttons)
            names.push_back(euc_to_wide(button.name));
        EXPECT_EQ(names, e.buttons) << e.file;
    }
}

TEST(MessageDisplay, ShowsTheArgumentAsGiven)
{
    // No acts are needed, but this call also sets the text directory in which the message file is
    // looked up.
    use_acts("");
    // Starts as an error, so the check below passes only if the call really stored its own result.
    ProError status = PRO_TK_GENERAL_ERROR;
    std::string shown = transcript_of(
        [&] { status = ProMessageDisplay(L"demo_msg.txt", "str", "\xA4\xA2 50%s %d\n\n"); });
    EXPECT_EQ(status, PRO_TK_NO_ERROR);
    EXPECT_EQ(shown, "message: あ 50%s %d\n\n");   // one trailing line break dropped
}

TEST(MessageDisplay, RefusesWhatItCannotShow)
{
    use_acts("");
    std::string shown = transcript_of([] {
        EXPECT_EQ(ProMessageDisplay(L"demo_msg.txt", "nokey", "a"), PRO_TK_E_NOT_FOUND);
        EXPECT_EQ(ProMessageDisplay(nullptr, "str", "a"), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProMessageDisplay(L"demo_msg.txt", nullptr, "a"), PRO_TK_BAD_INPUTS);
        // From text/ this path leads back to the very file that works by its plain name; it is
        // still not found, so a name with a directory in it is not followed.
        EXPECT_EQ(ProMessageDisplay(L"../text/demo_msg.txt", "str", "a"), PRO_TK_E_NOT_FOUND);
    });
    EXPECT_EQ(shown.find("message:"), std::string::npos);
}

TEST(LineInput, AnswersCutEmptyAndCancelled)
{
    // Each successful or refused read below uses up one act, so the calls must stay in the order
    // of these lines.
    use_acts("type abcdef\ntype\ncancel\ntype  two  words \n");
    wchar_t buffer[8] = L"keep";
    // The size counts the terminator: 4 leaves room for three characters, so "abcdef" is cut to
    // "abc".
    EXPECT_EQ(ProMessageStringRead(4, buffer), PRO_TK_NO_ERROR);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    // An empty answer is an error of its own, distinct from a cancelled one, and both leave "abc"
    // from the read before in the buffer.
    EXPECT_EQ(ProMessageStringRead(8, buffer), PRO_TK_GENERAL_ERROR);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(ProMessageStringRead(8, buffer), PRO_TK_USER_ABORT);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(ProMessageStringRead(8, buffer), PRO_TK_NO_ERROR);
    EXPECT_EQ(std::wstring(buffer), L"two  wo");                     // inner blanks kept
    EXPECT_EQ(ProMessageStringRead(8, buffer), PRO_TK_USER_ABORT);   // the acts have run out
    // With no acts left a valid call gives PRO_TK_USER_ABORT, so PRO_TK_BAD_INPUTS here shows that
    // the arguments are checked before an act is asked for.
    EXPECT_EQ(ProMessageStringRead(0, buffer), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProMessageStringRead(8, nullptr), PRO_TK_BAD_INPUTS);
}

}   // namespace
