// The add-in's shell: start-up, the rounding menu, the name settings and upper_name.
#include "test_support.h"
#include "shell.h"

#include <cstring>
#include <cwchar>

namespace {

TEST(UpperName, OnlyAsciiLettersChange)
{
    const char *const cases[][2] = {
        {"cs0", "CS0"},
        {"Layout_2", "LAYOUT_2"},
        {"\xC7\xDB\xC3\xD6"
         "csys",
         "\xC7\xDB\xC3\xD6"
         "CSYS"},                                   // 配置csys
        {"\xE1\xE2\x8E\xE1", "\xE1\xE2\x8E\xE1"},   // a | 0x80 stays as it is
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
        {"menu Quit\n", 100.0},                              // reopened: the choice holds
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

// Whatever the length asked, an answer whose narrow form passes the 256-byte copy is refused
// like a cancelled one: the default, or nothing.
TEST(ReadName, AnAnswerTooLongForTheNarrowCopyIsRefused)
{
    std::string kanji;
    for (int i = 0; i < 100; i++)   // 100 two-byte characters: 200 bytes, fits
        kanji += "配";
    std::string longer = kanji + "配配配配配配配配配配配配配配";   // 114: 228 bytes
    std::string too_long = longer + longer;                        // 228: 456 bytes
    struct {
        std::string acts;
        const wchar_t *default_text;
        int result;
        size_t length;
    } cases[] = {
        {"type " + kanji + "\n", nullptr, 1, 100},
        {"type " + too_long + "\n", nullptr, 0, 3},
        {"type " + too_long + "\n", L"DEF", 1, 3},
    };
    for (auto &c : cases) {
        use_acts(c.acts);
        wchar_t destination[256] = L"old";
        EXPECT_EQ(read_name(destination, c.default_text, 256), c.result) << c.acts.size();
        EXPECT_EQ(std::wcslen(destination), c.length) << c.acts.size();
    }
}

// A line input that answers past the length asked (the long-input host variant): the answer
// is refused like an over-long name, never copied past the destination.
TEST(ReadName, AnAnswerLongerThanAskedIsRefused)
{
    session().variants.long_input = true;
    struct {
        std::string acts;
        const wchar_t *default_text;
        int result;
        const wchar_t *written;
    } cases[] = {
        {"type " + std::string(150, 'a') + "\n", nullptr, 0, L"old"},
        {"type " + std::string(150, 'a') + "\n", L"DEF", 1, L"DEF"},
        {"type " + std::string(31, 'a') + "\n", nullptr, 1, L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"type " + std::string(32, 'a') + "\n", nullptr, 0, L"old"},
    };
    for (auto &c : cases) {
        use_acts(c.acts);
        wchar_t destination[40];
        std::wmemset(destination, L'x', 40);
        std::wcscpy(destination, L"old");
        EXPECT_EQ(read_name(destination, c.default_text, 32), c.result) << c.acts.size();
        EXPECT_EQ(std::wstring(destination), c.written) << c.acts.size();
        for (int i = 32; i < 40; i++)
            EXPECT_EQ(destination[i], L'x') << "written past the 32 characters asked";
    }
    session().variants.long_input = false;
}

// The narrow copy writes nothing past its destination, says whether the whole text fit and
// keeps only whole characters.
TEST(NarrowCopy, StaysWithinItsDestination)
{
    struct {
        const wchar_t *source;
        size_t size, source_size;
        int whole;
        const char *narrow;
    } cases[] = {
        {L"CS0", 4, 32, 1, "CS0"},
        {L"CS0", 3, 32, 0, "CS"},
        {L"配置", 5, 32, 1, "\xC7\xDB\xC3\xD6"},
        {L"配置", 4, 32, 0, "\xC7\xDB"},   // the second character would need its zero's byte
        {L"丂a", 5, 32, 1,
         "\x8F\xB0\xA1"
         "a"},   // a JIS X 0212 kanji: three bytes
        {L"丂a", 4, 32, 0, "\x8F\xB0\xA1"},
        {L"丂a", 3, 32, 0, ""},
        {L"CS0", 8, 2, 1, "CS"},   // no further than the source's own size
        {L"", 1, 32, 1, ""},
    };
    for (auto &c : cases) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(narrow_copy(out, c.size, c.source, c.source_size), c.whole) << c.size;
        EXPECT_STREQ(out, c.narrow) << c.size;
        for (size_t i = c.size; i < sizeof out; i++)
            EXPECT_EQ(out[i], 'x') << "byte " << i << " written, size " << c.size;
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

}   // namespace
