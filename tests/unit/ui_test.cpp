// Menubar commands and their access functions, menu files, and the modal menus.
#include "test_support.h"
#include "toolkit.h"
#include "platform.h"
#include "look.h"

namespace {

int command_runs = 0;
int count_run(void)
{
    return ++command_runs;
}
// The two access functions give a fixed answer whatever mode they are asked in, so the tests
// decide by the function they register whether a command may run.
uiCmdAccessState unavailable(uiCmdAccessMode)
{
    return ACCESS_UNAVAILABLE;
}
uiCmdAccessState available(uiCmdAccessMode)
{
    return ACCESS_AVAILABLE;
}

// Menu and button names as the add-in passes them: EUC-JP.
std::string euc(const wchar_t *text)
{
    return wide_to_euc(text);
}

// Builds an act by hand, so a test can pass it straight to run_menubar_act without a script. The
// last member joins verb and text into the whole line.
Act act(const std::string &verb, const std::string &text)
{
    return Act{verb, text, "test:1", verb + " " + text};
}

TEST(Menubar, OnlyAnAvailableCommandRuns)
{
    // Called for the text directory it sets: the menu and button labels below are keys looked up
    // in demo_msg.txt. The acts themselves are built by act().
    use_acts("");
    uiCmdCmdId off = 0, on = 0;
    ASSERT_EQ(ProMenubarMenuAdd("tTest", "-MenuBar", "Help", PRO_B_FALSE, L"demo_msg.txt"),
              PRO_TK_NO_ERROR);
    ASSERT_EQ(ProCmdActionAdd("cmdOff", count_run, 2, unavailable, 1, 1, &off), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProCmdActionAdd("cmdOn", count_run, 2, available, 1, 1, &on), PRO_TK_NO_ERROR);
    // A command name can be added once. The refused call gets the same &on, and the button added
    // below with that id must still run its command, so the refusal may not spoil the id.
    EXPECT_EQ(ProCmdActionAdd("cmdOn", count_run, 2, available, 1, 1, &on), PRO_TK_E_FOUND);
    ASSERT_EQ(ProMenubarmenuPushbuttonAdd("tTest", "off", "-demo", "-demo_Help", "", 1, off,
                                          L"demo_msg.txt"),
              PRO_TK_NO_ERROR);
    ASSERT_EQ(ProMenubarmenuPushbuttonAdd("tTest", "on", "-demo", "-demo_Help", "", 1, on,
                                          L"demo_msg.txt"),
              PRO_TK_NO_ERROR);
    // Three refusals, each with one wrong thing: a label key missing from the message file, a menu
    // never added, and a command id never handed out. Only the last counts as bad input, the
    // others as not found.
    EXPECT_EQ(ProMenubarmenuPushbuttonAdd("tTest", "x", "-nokey", "-demo_Help", "", 1, on,
                                          L"demo_msg.txt"),
              PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProMenubarmenuPushbuttonAdd("tNone", "x", "-demo", "-demo_Help", "", 1, on,
                                          L"demo_msg.txt"),
              PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProMenubarmenuPushbuttonAdd("tTest", "x", "-demo", "-demo_Help", "", 1, 999,
                                          L"demo_msg.txt"),
              PRO_TK_BAD_INPUTS);

    // The counter is shared by every use of count_run, so it is cleared before the picks are
    // counted.
    command_runs = 0;
    std::string shown = transcript_of([] {
        run_menubar_act(act("menubar", "tTest off"));
        run_menubar_act(act("menubar", "tTest on"));
    });
    EXPECT_EQ(command_runs, 1);
    // The whole transcript is compared: the refused pick prints its one line, and the pick that
    // runs prints nothing.
    EXPECT_EQ(shown, "host: menubar button tTest off is not available; pick refused\n");
}

// Which of three menubar commands ran last.
int command_ran = 0;
int run_first(void)
{
    return command_ran = 1;
}
int run_second(void)
{
    return command_ran = 2;
}
int run_third(void)
{
    return command_ran = 3;
}

TEST(Menubar, ActsNameButtonsIgnoringAsciiCase)
{
    use_acts("");   // the session is the whole test program's: a menu of this test's own
    ASSERT_EQ(ProMenubarMenuAdd("tCase", "-MenuBar", "Help", PRO_B_FALSE, L"demo_msg.txt"),
              PRO_TK_NO_ERROR);
    // "Go" and "GO" differ only in case; 配置x is EUC-JP with an ASCII letter after it
    const std::string names[] = {"Go", "GO", euc(L"配置x")};
    // actions[i] belongs to names[i], so the number left in command_ran, i + 1, tells which button
    // was found.
    uiCmdCmdActFn actions[] = {run_first, run_second, run_third};
    for (int i = 0; i < 3; ++i) {
        uiCmdCmdId id = 0;
        ASSERT_EQ(ProCmdActionAdd(("cmd" + names[i]).c_str(), actions[i], 2, available, 1, 1, &id),
                  PRO_TK_NO_ERROR);
        ASSERT_EQ(ProMenubarmenuPushbuttonAdd("tCase", names[i].c_str(), "-demo", "-demo_Help", "",
                                              1, id, L"demo_msg.txt"),
                  PRO_TK_NO_ERROR);
    }
    // An exact name wins: "GO" runs the second command although "Go" also matches it without case.
    // Failing that, a name matching without case is taken only if it is the single one, so "go",
    // which fits two buttons, runs nothing. A longer or shorter name, as in "gone" or "tCas", is
    // no match.
    struct {
        const char *text;
        int ran;   // the command that runs, 0 when the act is refused
    } cases[] = {
        {"tCase Go", 1},     {"tCase GO", 2},
        {"TCASE GO", 2},       // the menu by its name in another case, the button as written
        {"tcase 配置X", 3},    // ASCII letters fold beside Japanese ones
        {"tCase 配置ｘ", 0},   // a full-width letter is another character
        {"tCase go", 0},       // two buttons differ from it only in case, neither is it
        {"tCase gone", 0},   {"tCas Go", 0},
    };
    for (auto &c : cases) {
        // Cleared for each case, or a refused act would still show the command run by the case
        // before.
        command_ran = 0;
        session().interactive = true;   // a refused act is told, and the session goes on
        testing::internal::CaptureStderr();
        transcript_of([&] { run_menubar_act(act("menubar", c.text)); });
        std::string told = testing::internal::GetCapturedStderr();
        // The session outlives this test, so the flag is put back before the checks.
        session().interactive = false;
        EXPECT_EQ(command_ran, c.ran) << c.text;
        // The message must appear exactly when nothing ran, and its wording is the same whether
        // the menu or the button is unknown.
        EXPECT_EQ(told.find("no such menubar button") != std::string::npos, c.ran == 0) << c.text;
    }
}

TEST(Menubar, CompletionIgnoresAsciiCaseAndSpellsAsRegistered)
{
    use_acts("");   // a menu of this test's own: the session is the whole test program's
    ASSERT_EQ(ProMenubarMenuAdd("tComplete", "-MenuBar", "Help", PRO_B_FALSE, L"demo_msg.txt"),
              PRO_TK_NO_ERROR);
    // Both buttons share one command, since completion is about their names and nothing is run
    // here.
    uiCmdCmdId id = 0;
    ASSERT_EQ(ProCmdActionAdd("cmdComplete", run_first, 2, available, 1, 1, &id), PRO_TK_NO_ERROR);
    for (const std::string &name : {std::string("Run"), euc(L"配置.")})
        ASSERT_EQ(ProMenubarmenuPushbuttonAdd("tComplete", name.c_str(), "-demo", "-demo_Help", "",
                                              1, id, L"demo_msg.txt"),
                  PRO_TK_NO_ERROR);
    // start is the byte offset at which the word being completed begins: "menubar " is 8 bytes,
    // and "menubar tComplete " is 8 + 9 + 1 = 18. The line typed and the words offered are UTF-8,
    // though the button names were registered in EUC-JP.
    struct {
        const char *before;
        std::size_t start;
        std::vector<std::string> words;
    } cases[] = {
        {"menubar tcomp", 8, {"tComplete"}},     {"menubar TCOMPLETE r", 18, {"Run"}},
        {"menubar tComplete 配", 18, {"配置."}}, {"menubar tComplete ", 18, {"Run", "配置."}},
        {"menubar tComplete x", 18, {}},
    };
    for (auto &c : cases) {
        Completion found = complete(c.before);
        EXPECT_EQ(found.words, c.words) << c.before;
        // start is compared only when there are words to put there; without any, its value is left
        // open.
        if (!c.words.empty()) {
            EXPECT_EQ(found.start, c.start) << c.before;
        }
    }
}

TEST(Menus, CallsOutOfPlaceGetAnErrorStatus)
{
    use_acts("");
    int id = 0;
    // No menu is open at this point, and these three calls work on the open one, so they fail by
    // context and not by name.
    EXPECT_EQ(ProMenuProcess("", &id), PRO_TK_BAD_CONTEXT);
    EXPECT_EQ(ProMenuDelete(), PRO_TK_BAD_CONTEXT);
    EXPECT_EQ(ProMenuHold(), PRO_TK_BAD_CONTEXT);
    // "never" must stay a name that no test registers, because the session is shared by all of
    // them.
    EXPECT_EQ(ProMenuCreate(PRO_MENU_MAIN, "never", &id), PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProMenubuttonActionSet("never", "b", nullptr, nullptr, 0), PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProMenubuttonActivate(nullptr, "b"), PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProMenuFileRegister("demo", "missing.mnu", &id), PRO_TK_E_NOT_FOUND);
    // A file name with a directory in it is bad input even though it leads to a shipped file,
    // while a plain name that does not exist is merely not found.
    EXPECT_EQ(ProMenuFileRegister("demo", "../menus/demo.mnu", &id), PRO_TK_BAD_INPUTS);
    // The file exists but defines menu demo, not other. The name asked for must agree with the one
    // inside the file, and the mismatch is also told on standard output.
    std::string shown = transcript_of(
        [&] { EXPECT_EQ(ProMenuFileRegister("other", "demo.mnu", &id), PRO_TK_GENERAL_ERROR); });
    EXPECT_NE(shown.find("defines menu demo"), std::string::npos);
    // The tests below register demo again in the same session and expect success, so registering a
    // menu twice has to stay allowed.
    ASSERT_EQ(ProMenuFileRegister("demo", "demo.mnu", &id), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProMenuCreate(1, "demo", &id), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(ProMenubuttonActionSet("demo", "nobutton", nullptr, nullptr, 0), PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProMenubuttonDeactivate("demo", "nobutton"), PRO_TK_E_NOT_FOUND);
}

// Closes the menu from inside its own button's action. data points to an int of the test, which
// grows by value, so the test can tell both that the action ran and how often; the 42 is what
// ProMenuProcess should hand on.
int delete_and_answer(ProAppData data, int value)
{
    *static_cast<int *>(data) += value;
    EXPECT_EQ(ProMenuDelete(), PRO_TK_NO_ERROR);
    return 42;
}

TEST(Menus, AnActionMayCloseItsMenuItself)
{
    use_acts("menu QUIT\n");
    int id = 0, action = 0, data = 0;
    ASSERT_EQ(ProMenuFileRegister("demo", "demo.mnu", &id), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProMenubuttonActionSet("demo", "QUIT", delete_and_answer, &data, 5), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProMenuCreate(PRO_MENU_MAIN, "demo", &id), PRO_TK_NO_ERROR);
    EXPECT_EQ(ProMenuCreate(PRO_MENU_MAIN, "demo", &id), PRO_TK_BAD_CONTEXT);   // already open
    // A deactivated button is listed with a star, and the listing expected below has none, so
    // these buttons are made active first.
    for (const wchar_t *b : {L"名前設定.", L"四捨五入.", L"拘束配置."})
        ASSERT_EQ(ProMenubuttonActivate("demo", euc(b).c_str()), PRO_TK_NO_ERROR);
    std::string shown = transcript_of([&] { EXPECT_EQ(ProMenuProcess("", &action), 0); });
    EXPECT_EQ(shown, "menu demo: 名前設定. 四捨五入. 拘束配置. 一括配置. QUIT\n");
    // The action's return value arrives through the pointer given to ProMenuProcess, whose own
    // return value is the 0 checked above. The 5 in data is 0 + 5, from a single run.
    EXPECT_EQ(action, 42);
    EXPECT_EQ(data, 5);
    EXPECT_TRUE(session().ui.open.empty());
}

// What a verb completes to while a menu's button runs: the acts that fit in the menu and those
// that fit whenever, in the order help lists them; never the top's nor a pick's.
int complete_verbs(ProAppData data, int)
{
    auto &found = *static_cast<std::vector<std::vector<std::string>> *>(data);
    // Results are stored in this order, so the test's found[0] to found[4] answer these five. "
    // LE" tries leading blanks and capitals together.
    for (const char *before : {"", "p", "  LE", "menu", "cur"})
        found.push_back(complete(before).words);
    // The script holds a single act, so the menu is closed here instead of waiting for another.
    EXPECT_EQ(ProMenuDelete(), PRO_TK_NO_ERROR);
    return 0;
}

TEST(Menus, VerbsCompleteFromTheActsThatFitNow)
{
    use_acts("menu QUIT\n");
    int id = 0, action = 0;
    std::vector<std::vector<std::string>> found;
    ASSERT_EQ(ProMenuFileRegister("demo", "demo.mnu", &id), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProMenubuttonActionSet("demo", "QUIT", complete_verbs, &found, 0), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProMenuCreate(PRO_MENU_MAIN, "demo", &id), PRO_TK_NO_ERROR);
    transcript_of([&] { EXPECT_EQ(ProMenuProcess("", &action), 0); });
    using Words = std::vector<std::string>;
    ASSERT_EQ(found.size(), 5u);
    // An empty line offers every verb that fits. "p" gives picks but not pick, because no pick is
    // being asked for, and "menu" gives itself but not menubar, which belongs to the top level.
    EXPECT_EQ(found[0],
              (Words{"menu", "leave", "help", "picks", "models", "tree", "where", "save", "view"}));
    EXPECT_EQ(found[1], Words{"picks"});
    EXPECT_EQ(found[2], Words{"leave"});
    EXPECT_EQ(found[3], Words{"menu"});
    EXPECT_EQ(found[4], Words{});
}

TEST(Menus, AHeldMenuStaysOpenUntilTheActsRunOut)
{
    // leave runs the action of the button named like the menu. The second act lacks the full stop
    // that ends the shipped button's name, so it matches nothing and the acts then run out.
    use_acts("leave\nmenu 名前設定\n");
    int id = 0, action = 0;
    ASSERT_EQ(ProMenuFileRegister("demo", "demo.mnu", &id), PRO_TK_NO_ERROR);
    // A menu file cannot define a button with its menu's name, so that name is free to stand for
    // leaving the menu. With ProMenuHold as its action, leaving keeps the menu open.
    ASSERT_EQ(ProMenubuttonActionSet("demo", "demo",
                                     (ProMenubuttonAction)(void (*)(void))ProMenuHold, nullptr, 0),
              PRO_TK_NO_ERROR);
    ASSERT_EQ(ProMenuCreate(PRO_MENU_MAIN, "demo", &id), PRO_TK_NO_ERROR);
    ASSERT_EQ(ProMenubuttonDeactivate("demo", euc(L"拘束配置.").c_str()), PRO_TK_NO_ERROR);
    session().interactive = true;   // an unknown button is told and asked again
    testing::internal::CaptureStderr();
    std::string shown = transcript_of([&] { EXPECT_EQ(ProMenuProcess("demo", &action), 0); });
    std::string told = testing::internal::GetCapturedStderr();
    session().interactive = false;
    // The star marks the deactivated button. The menu is listed once only, even though it is held
    // open and asked for a second act.
    EXPECT_EQ(shown, "menu demo: 名前設定. 四捨五入. 拘束配置.* 一括配置. QUIT\n"
                     "host: menu demo stays open\n"
                     "host: menu demo closed at the end of the session\n");
    // The unknown button is told on standard error, so it is missing from the transcript compared
    // above.
    EXPECT_NE(told.find("menu demo has no button 名前設定"), std::string::npos);
    EXPECT_TRUE(session().ui.open.empty());
}

}   // namespace
