// The add-in's shell: start-up, the rounding menu, the name settings and upper_name.
#include "test_support.h"
#include "shell.h"

#include <cstring>

namespace {

TEST(UpperName, OnlyAsciiLettersChange)
{
    const char *const cases[][2] = {
        {"cs0", "CS0"},
        {"Layout_2", "LAYOUT_2"},
        {"\xC7\xDB\xC3\xD6" "csys", "\xC7\xDB\xC3\xD6" "CSYS"},   // 配置csys
        {"\xE1\xE2\x8E\xE1", "\xE1\xE2\x8E\xE1"},                 // a | 0x80 stays as it is
        {"", ""},
    };
    for (auto &c : cases) {
        char out[32];
        std::memset(out, 'x', sizeof out);
        upper_name(c[0], out);
        EXPECT_STREQ(out, c[1]);
        char in_place[32];
        std::strcpy(in_place, c[0]);
        upper_name(in_place, in_place);
        EXPECT_STREQ(in_place, c[1]);
    }
}

TEST(Startup, AccessIsAlwaysAvailable)
{
    for (int mode : {0, 1, 2, 3, -1, 100})
        EXPECT_EQ(demo_access(mode), ACCESS_AVAILABLE);
}

TEST(Startup, AFailedMenubarMenuStillRegistersTheCommand)
{
    use_acts("");
    session().text_dir = "/nonexistent";   // the label cannot be read: the menu is refused
    session().text.files.clear();
    EXPECT_EQ(app_start(0, nullptr, "v", "b", nullptr), 0);
    session().text_dir = TEXT_DIR;
    bool registered = false;
    for (const Command &command : session().ui.commands)
        registered = registered || (command.name == "DEMOact" && command.action == open_demo_menu &&
                                    command.access == demo_access);
    EXPECT_TRUE(registered);
    for (const MenubarMenu &menu : session().ui.menubar)
        EXPECT_NE(menu.name, "tMenuBar");
}

TEST(Startup, StopWritesItsLine)
{
    testing::internal::CaptureStdout();
    int written = app_stop();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "demo END \n");
    EXPECT_EQ(written, 10);
}

TEST(Rounding, EachChoiceSetsItsStepAndTheLastOneHolds)
{
    struct {
        const char *acts;
        double step;
    } cases[] = {
        {"menu 小数点第一位.\nmenu Quit\n", 1.0},
        {"menu 小数点第三位.\nleave\n", 100.0},
        {"menu Quit\n", 100.0},                             // reopened: the choice holds
        {"menu 小数点第二位.\nmenu 四捨五入なし.\n", 0.1},   // left at the end of the acts
        {"menu 小数点第二位.\nmenu Quit\n", 10.0},
    };
    for (auto &c : cases) {
        use_acts(c.acts);
        transcript_of([] { EXPECT_EQ(open_rounding_menu(nullptr, 0), 0); });
        EXPECT_EQ(rounding_step, c.step) << c.acts;
        EXPECT_TRUE(session().ui.open.empty());
    }
}

TEST(ReadName, AnswerDefaultOrNothing)
{
    struct {
        const char *acts;
        const wchar_t *default_text;
        int result;
        const wchar_t *written;
    } cases[] = {
        {"type ab\n", L"DEF", 1, L"ab"},
        {"type\n", L"DEF", 1, L"DEF"},
        {"cancel\n", L"DEF", 1, L"DEF"},
        {"cancel\n", nullptr, 0, L"old"},
        {"type 配置\n", nullptr, 1, L"配置"},
        {"type abcdefgh\n", nullptr, 1, L"abcd"},   // at most max_length - 1 characters
    };
    for (auto &c : cases) {
        use_acts(c.acts);
        wchar_t destination[32] = L"old";
        EXPECT_EQ(read_name(destination, c.default_text, 5), c.result) << c.acts;
        EXPECT_EQ(std::wstring(destination), c.written) << c.acts;
    }
}

TEST(EditNames, OverlongNamesNeverPassTheirField)
{
    NameSettings saved = name_settings;
    // 15 two-byte characters and a letter fit (31 bytes); 16 (32 bytes) and 31 do not.
    use_acts("type あいうえおかきくけこさしすせそa\n"
             "type あいうえおかきくけこさしすせそた\n"
             "type あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま\n"
             "type abcdefghijklmnopqrstuvwxyzabcdefghij\n");
    std::strcpy(name_settings.subasm_csys_name, "SUB");
    transcript_of([] { EXPECT_EQ(edit_names(nullptr, 0), 0); });
    EXPECT_EQ(std::strlen(name_settings.layout_part_name), 31u);
    EXPECT_STREQ(name_settings.layout_part_name + 30, "A");
    EXPECT_STREQ(name_settings.layout_csys_name, "CS0");
    EXPECT_STREQ(name_settings.subasm_csys_name, "SUB");
    EXPECT_STREQ(name_settings.part_csys_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE");
    name_settings = saved;
}

}  // namespace
