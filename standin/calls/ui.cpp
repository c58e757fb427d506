// The host's user interface: menubar menus and commands, menu files, and the modal menus
// that ProMenuProcess runs on the user's acts.
#include "toolkit.h"
#include "session.h"
#include "platform.h"
#include "input.h"
#include "nearest.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// Acts arrive as UTF-8, while menu and button names are kept in EUC-JP, so typed names are
// converted before they are compared.
std::string euc(const std::string &utf8_text)
{
    return wide_to_euc(utf8_to_wide(utf8_text));
}

// The action is recognised by its address and not called through the cast type, whose parameters
// ProMenuDelete does not have. run_binding therefore has to test for it before calling anything.
bool is_delete(ProMenubuttonAction action)
{
    return action ==
           reinterpret_cast<ProMenubuttonAction>(reinterpret_cast<void (*)()>(&ProMenuDelete));
}

bool is_hold(ProMenubuttonAction action)
{
    return action ==
           reinterpret_cast<ProMenubuttonAction>(reinterpret_cast<void (*)()>(&ProMenuHold));
}

Menu *registered_menu(const char *name)
{
    if (!name)
        return nullptr;
    auto found = session().ui.menus.find(name);
    return found == session().ui.menus.end() ? nullptr : &found->second;
}

// The exit binding cannot be reached from here: it goes by the menu's own name, which
// parse_menu_file refuses for a button.
MenuButton *menu_button(Menu &menu, const std::string &name)
{
    for (MenuButton &button : menu.file.buttons)
        if (button.name == name)
            return &button;
    return nullptr;
}

// An inactive button is marked with a star: "menu MAIN: OPEN SAVE* QUIT".
std::string menu_line(const Menu &menu)
{
    std::string line = "menu " + euc_to_utf8(menu.file.name) + ":";
    for (const MenuButton &button : menu.file.buttons)
        line += " " + euc_to_utf8(button.name) + (button.active ? "" : "*");
    return line;
}

// The numbered list comes from processed_menu, so menu must already be marked as processing when
// this runs.
void show_menu(const Menu &menu)
{
    transcript_line(menu_line(menu));
    if (session().interactive)   // the numbers a person may pick the buttons by
        std::fprintf(stderr, "buttons: %s\n", numbered_buttons().c_str());
}

// After each user act: host objects the add-in allocated and did not free.
void check_leaks()
{
    // Set here and not cleared again by later acts that leave nothing behind.
    if (report_alive_objects() > 0)
        session().ui.leaked = true;
}

// The menu must be in ui.open, since erasing at end() is undefined. Its registration and bindings
// stay; only the two flags are reset, so that it can be created and processed again.
void close_menu(Menu &menu)
{
    UiState &ui = session().ui;
    ui.open.erase(std::find(ui.open.begin(), ui.open.end(), menu.file.name));
    menu.processing = false;
    menu.deleted = false;
    // press and leave compare this count before and after an action to learn whether another menu
    // closed meanwhile.
    ++ui.menus_closed;
}

// Runs one binding of menu; answers the action's result.
int run_binding(Menu &menu, const MenuButton &binding)
{
    // Marks the menu the binding belongs to directly, without the search that ProMenuDelete makes.
    // The menu closes later, in ProMenuProcess.
    if (is_delete(binding.action)) {
        menu.deleted = true;
        return 0;
    }
    // Hold and a button without an action do nothing and answer 0, so the menu stays open.
    if (is_hold(binding.action) || !binding.action)
        return 0;
    int result = binding.action(binding.data, binding.value);
    check_leaks();
    return result;
}

// The button a person names by its number in the menu line (from 1), when no button has that
// name; scripts name their buttons.
MenuButton *numbered_button(Menu &menu, const std::string &text)
{
    // At most four characters, all digits, so stoul below can neither throw nor meet a sign.
    if (!session().interactive || text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    std::size_t number = std::stoul(text);
    // "2" gives buttons[1]; "0" and numbers past the last button give null.
    return number >= 1 && number <= menu.file.buttons.size() ? &menu.file.buttons[number - 1]
                                                             : nullptr;
}

// At the terminal, the button whose name differs from text only in ASCII case (`quit` for
// QUIT), when exactly one does; scripts name their buttons as the menu file spells them.
MenuButton *folded_button(Menu &menu, const std::string &text)
{
    MenuButton *folded = nullptr;
    for (MenuButton &button : menu.file.buttons)
        if (upper_ascii(button.name) == upper_ascii(text)) {
            // A second match makes the text ambiguous: `quit` picks nothing when both Quit and
            // QUIT exist.
            if (folded)
                return nullptr;
            folded = &button;
        }
    return session().interactive ? folded : nullptr;
}

}   // namespace

// Finds the innermost menu that is being processed. Menus created but not yet processed are passed
// over, so when an action of A has only created B, the answer is still A.
Menu *processed_menu()
{
    UiState &ui = session().ui;
    for (auto name = ui.open.rbegin(); name != ui.open.rend(); ++name) {
        Menu &menu = ui.menus.at(*name);
        if (menu.processing)
            return &menu;
    }
    return nullptr;
}

// Each line is a keyword, a name and the rest: "button OPEN Open a file" gives the name OPEN and
// the help "Open a file". The menu line must come before any title or button. On failure, menu may
// be partly filled, so callers should drop it.
bool parse_menu_file(const std::string &content, MenuFile &menu, std::string &error)
{
    std::istringstream in(content);
    in.exceptions(std::ios::badbit);   // memory that runs out ends hostsim, not the file
    std::string line;
    // Counted in the loop header so that skipped blank and # lines count too, and errors give the
    // file's real line numbers.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword, name, rest;
        words >> keyword;
        if (keyword.empty() || keyword[0] == '#')
            continue;
        words >> name;
        // Blanks before the rest are dropped; when nothing follows the name, rest stays empty.
        std::getline(words >> std::ws, rest);
        auto fail = [&](const std::string &why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (keyword == "menu") {
            // A name already set means a second menu line, and a non-empty rest means a name of
            // more than one word.
            if (!menu.name.empty() || name.empty() || !rest.empty())
                return fail("one menu line with one name comes first");
            menu.name = name;
        } else if (menu.name.empty()) {
            return fail("the menu line must come first");
        } else if (keyword == "title") {
            // The title's first word was read into name, so it is joined to the rest again: "title
            // Main Menu" gives "Main Menu".
            menu.title = name + (rest.empty() ? "" : " " + rest);
        } else if (keyword == "button") {
            if (name.empty())
                return fail("a button needs a name");
            // ProMenubuttonActionSet takes the menu's own name to mean the exit action, so a
            // button of that name could not be bound.
            if (name == menu.name)
                return fail("a button cannot be named like its menu");
            // Lookups by name stop at the first match, so a second button of the same name could
            // not be reached.
            for (const MenuButton &button : menu.buttons)
                if (button.name == name)
                    return fail("button given twice");
            MenuButton button;
            button.name = name;
            button.help = rest;
            menu.buttons.push_back(button);
        } else {
            return fail("unknown keyword " + keyword);
        }
    }
    // Catches an empty file as well as one with only a menu line; no single line is at fault, so
    // no number is given.
    if (menu.name.empty() || menu.buttons.empty()) {
        error = "a menu line and at least one button are needed";
        return false;
    }
    return true;
}

namespace {

// The one of items an act names: the one named as written, or else the one whose name differs
// from it only in ASCII case; null when none is, or several differ only in case.
template <typename Item>
const Item *named_in(const std::vector<Item> &items, const std::string &name)
{
    const Item *folded = nullptr;
    int folded_count = 0;
    // The loop goes on after a match in another case, since an exact one may follow and wins. With
    // Open and OPEN, "OPEN" finds the second and "open" finds neither.
    for (const Item &item : items) {
        if (item.name == name)
            return &item;
        if (upper_ascii(item.name) == upper_ascii(name)) {
            folded = &item;
            ++folded_count;
        }
    }
    return folded_count == 1 ? folded : nullptr;
}

}   // namespace

void run_menubar_act(const Act &act)
{
    UiState &ui = session().ui;
    // Split at the first blank, so a button name may hold blanks itself: "File Save As" means
    // button "Save As" of menu "File".
    size_t blank = act.text.find_first_of(" \t");
    std::string menu_name = euc(act.text.substr(0, blank));
    std::string button_name = blank == std::string::npos
                                  ? ""
                                  : euc(act.text.substr(act.text.find_first_not_of(" \t", blank)));
    const MenubarMenu *menu = named_in(ui.menubar, menu_name);
    const PushButton *button = menu ? named_in(menu->buttons, button_name) : nullptr;
    // A menu name alone ends here too: its button name is empty, and ProMenubarmenuPushbuttonAdd
    // accepts no button without a name.
    if (!button) {
        refuse_act(act, session().interactive
                            ? "no such menubar button; there are: " + menubar_buttons()
                            : "no such menubar button");
        return;
    }
    // Command ids start at 1, so the entry is one below the id.
    const Command &command = ui.commands.at(button->command - 1);
    // Access is asked anew at each pick. A command without an access function counts as available,
    // and an answer other than ACCESS_AVAILABLE refuses the pick.
    if (command.access && command.access(0) != ACCESS_AVAILABLE) {
        host_line("menubar button " + shown_input(act.text) + " is not available; pick refused");
        return;
    }
    command.action();
    check_leaks();
}

// Each entry has the form the act takes, menu then button: "File Open, File Close".
std::string menubar_buttons()
{
    std::string list;
    for (const MenubarMenu &menu : session().ui.menubar)
        for (const PushButton &button : menu.buttons)
            list += (list.empty() ? "" : ", ") + euc_to_utf8(menu.name) + " " +
                    euc_to_utf8(button.name);
    return list;
}

// Up to the first blank the menu names are offered, after it the buttons of the menu named before
// it, ASCII case ignored.
void complete_menubar(const std::string &text, Completion &c)
{
    std::size_t blank = text.find(' ');
    for (const MenubarMenu &menu : session().ui.menubar) {
        if (blank == std::string::npos) {
            offer(c, euc_to_utf8(menu.name), text);
        } else if (upper_ascii(euc_to_utf8(menu.name)) == upper_ascii(text.substr(0, blank))) {
            // Moves the start past the menu name and the blank, so only the button part is
            // replaced: for "File Op" it moves by 5 and "Op" is completed.
            c.start += blank + 1;
            for (const PushButton &button : menu.buttons)
                offer(c, euc_to_utf8(button.name), text.substr(blank + 1));
        }
    }
}

// Numbers start at 1, as numbered_button reads them: "1 OPEN 2 SAVE* 3 QUIT". Inactive buttons
// keep their number. The text is empty when no menu is being processed.
std::string numbered_buttons()
{
    const Menu *menu = processed_menu();
    std::string list;
    for (std::size_t i = 0; menu && i < menu->file.buttons.size(); ++i) {
        const MenuButton &button = menu->file.buttons[i];
        list += (i ? " " : "") + std::to_string(i + 1) + " " + euc_to_utf8(button.name) +
                (button.active ? "" : "*");
    }
    return list;
}

// Closes the last opened menu first and runs no exit actions. The loop ends because close_menu
// takes each menu out of ui.open.
void close_open_menus()
{
    UiState &ui = session().ui;
    while (!ui.open.empty()) {
        Menu &menu = ui.menus.at(ui.open.back());
        host_line("menu " + euc_to_utf8(menu.file.name) + " closed at the end of the session");
        close_menu(menu);
    }
}

// The menu is added at the end of the menubar; neighbor is checked for null but does not place it.
extern "C" PRO_API ProError ProMenubarMenuAdd(const char *menu, const char *label_key,
                                              const char *neighbor, ProBoolean after,
                                              const wchar_t *msg_file)
{
    TOOLKIT_CALL("ProMenubarMenuAdd");
    (void)after;
    if (!menu || !*menu || has_control_character(menu) || !label_key || !neighbor || !msg_file)
        return PRO_TK_BAD_INPUTS;
    UiState &ui = session().ui;
    for (const MenubarMenu &known : ui.menubar)
        if (known.name == menu)
            return PRO_TK_E_FOUND;
    std::string error;
    // The label is looked up before the menu is added, so a missing file or key leaves the menubar
    // as it was.
    const MessageFile *messages = message_file(wide_to_utf8(msg_file), error);
    if (!messages || !messages->count(label_key))
        return PRO_TK_E_NOT_FOUND;
    ui.menubar.push_back({menu, messages->at(label_key), {}});
    return PRO_TK_NO_ERROR;
}

// The id is the command's place in ui.commands, counted from 1, so entries must not be removed or
// reordered once ids are given out. A name already taken leaves *id unwritten. access may be null.
extern "C" PRO_API ProError ProCmdActionAdd(const char *name, uiCmdCmdActFn action,
                                            uiCmdPriority priority, uiCmdAccessFn access,
                                            ProBoolean allow_in_non_active_window,
                                            ProBoolean allow_in_accessory_window, uiCmdCmdId *id)
{
    TOOLKIT_CALL("ProCmdActionAdd");
    (void)priority, (void)allow_in_non_active_window, (void)allow_in_accessory_window;
    if (!name || !*name || has_control_character(name) || !action || !id)
        return PRO_TK_BAD_INPUTS;
    UiState &ui = session().ui;
    for (const Command &known : ui.commands)
        if (known.name == name)
            return PRO_TK_E_FOUND;
    ui.commands.push_back({name, action, access});
    *id = int(ui.commands.size());
    return PRO_TK_NO_ERROR;
}

extern "C" PRO_API ProError ProMenubarmenuPushbuttonAdd(const char *menu, const char *button,
                                                        const char *label_key, const char *help_key,
                                                        const char *neighbor, ProBoolean after,
                                                        uiCmdCmdId command, const wchar_t *msg_file)
{
    TOOLKIT_CALL("ProMenubarmenuPushbuttonAdd");
    if (!menu || !button || !*button || has_control_character(button) || !label_key || !help_key ||
        !neighbor || !msg_file)
        return PRO_TK_BAD_INPUTS;
    UiState &ui = session().ui;
    // Checked here so that run_menubar_act can look the command up by its id without a check of
    // its own.
    if (command < 1 || command > int(ui.commands.size()))
        return PRO_TK_BAD_INPUTS;
    auto owner = std::find_if(ui.menubar.begin(), ui.menubar.end(),
                              [&](const MenubarMenu &m) { return m.name == menu; });
    if (owner == ui.menubar.end())
        return PRO_TK_E_NOT_FOUND;
    std::vector<PushButton> &buttons = owner->buttons;
    auto named = [&](const char *name) {
        return std::find_if(buttons.begin(), buttons.end(),
                            [&](const PushButton &b) { return b.name == name; });
    };
    if (named(button) != buttons.end())
        return PRO_TK_E_FOUND;
    // An empty neighbor means the end with after and the start without. With buttons A and B,
    // neighbor "A" and after set, the new button lands between them.
    auto place = *neighbor ? named(neighbor) : (after ? buttons.end() : buttons.begin());
    // Must come before the step below, since moving past end() is undefined.
    if (*neighbor && place == buttons.end())
        return PRO_TK_E_NOT_FOUND;
    if (*neighbor && after)
        ++place;
    std::string error;
    const MessageFile *messages = message_file(wide_to_utf8(msg_file), error);
    // The help text must exist too, though only the label is kept with the button. Nothing is
    // inserted until both are found.
    if (!messages || !messages->count(label_key) || !messages->count(help_key))
        return PRO_TK_E_NOT_FOUND;
    buttons.insert(place, {button, messages->at(label_key), command});
    return PRO_TK_NO_ERROR;
}

// Reads and parses the menu file once. A later call for the same menu answers the first id without
// looking at file, so bindings already set are kept.
extern "C" PRO_API ProError ProMenuFileRegister(const char *menu, const char *file, int *id)
{
    TOOLKIT_CALL("ProMenuFileRegister");
    if (!menu || !*menu || !file || !*file || std::string(file).find('/') != std::string::npos)
        return PRO_TK_BAD_INPUTS;
    UiState &ui = session().ui;
    if (Menu *known = registered_menu(menu)) {   // registered once, kept for the session
        if (id)
            *id = known->id;
        return PRO_TK_NO_ERROR;
    }
    std::string path = session().text_dir + "/menus/" + file;
    std::string content, error;
    // An unreadable file answers PRO_TK_E_NOT_FOUND; one that reads but does not parse, or defines
    // another menu, answers PRO_TK_GENERAL_ERROR with a host line.
    if (!read_input(path, text_size_cap, content).is_ok())
        return PRO_TK_E_NOT_FOUND;
    Menu created;
    if (!parse_menu_file(content, created.file, error)) {
        host_line("menu file " + path + ": " + error);
        return PRO_TK_GENERAL_ERROR;
    }
    // The key in ui.menus and the name in the file must be the same, because ui.open holds file
    // names and they are looked up in ui.menus with at().
    if (created.file.name != menu) {
        host_line("menu file " + path + " defines menu " + euc_to_utf8(created.file.name));
        return PRO_TK_GENERAL_ERROR;
    }
    // Ids follow the order of registration: 1 for the first menu, 2 for the next.
    created.id = int(ui.menus.size()) + 1;
    if (id)
        *id = created.id;
    ui.menus[menu] = created;
    return PRO_TK_NO_ERROR;
}

// The menu must be registered, but need not be open. A later call for the same button replaces its
// binding.
extern "C" PRO_API ProError ProMenubuttonActionSet(const char *menu, const char *button,
                                                   ProMenubuttonAction action, ProAppData data,
                                                   int value)
{
    TOOLKIT_CALL("ProMenubuttonActionSet");
    if (!button)
        return PRO_TK_BAD_INPUTS;
    Menu *owner = registered_menu(menu);
    if (!owner)
        return PRO_TK_E_NOT_FOUND;
    // The menu's own name selects the exit binding, which leave_menu runs. Setting a null action
    // there makes leaving close the menu at once.
    MenuButton *target = owner->file.name == button ? &owner->exit : menu_button(*owner, button);
    if (!target)
        return PRO_TK_E_NOT_FOUND;
    target->action = action;
    target->data = data;
    target->value = value;
    return PRO_TK_NO_ERROR;
}

// Only puts the registered menu on top of the open ones; it is shown and takes acts once
// ProMenuProcess runs.
extern "C" PRO_API ProError ProMenuCreate(ProMenuType type, const char *menu, int *id)
{
    TOOLKIT_CALL("ProMenuCreate");
    if (type != PRO_MENU_MAIN)
        return PRO_TK_BAD_INPUTS;
    Menu *created = registered_menu(menu);
    if (!created)
        return PRO_TK_E_NOT_FOUND;
    UiState &ui = session().ui;
    // A menu can be open only once: it has a single set of flags, and close_menu removes one entry
    // by name.
    if (std::find(ui.open.begin(), ui.open.end(), created->file.name) != ui.open.end())
        return PRO_TK_BAD_CONTEXT;
    ui.open.push_back(created->file.name);
    if (id)
        *id = created->id;
    return PRO_TK_NO_ERROR;
}

// An unknown menu, a null button and an unknown button all answer PRO_TK_E_NOT_FOUND. The menu's
// own name is unknown here too, so the exit action cannot be made inactive. The menu is not shown
// again by this change.
static ProError set_active(const char *menu, const char *button, bool active)
{
    Menu *owner = registered_menu(menu);
    MenuButton *target = owner && button ? menu_button(*owner, button) : nullptr;
    if (!target)
        return PRO_TK_E_NOT_FOUND;
    target->active = active;
    return PRO_TK_NO_ERROR;
}

extern "C" PRO_API ProError ProMenubuttonActivate(const char *menu, const char *button)
{
    TOOLKIT_CALL("ProMenubuttonActivate");
    return set_active(menu, button, true);
}

extern "C" PRO_API ProError ProMenubuttonDeactivate(const char *menu, const char *button)
{
    TOOLKIT_CALL("ProMenubuttonDeactivate");
    return set_active(menu, button, false);
}

namespace {

// A menu being processed, and what its last binding answered.
struct MenuWait {
    Menu &menu;
    int result;
};

// Shows the menu again when an action closed another menu while it stays open.
bool shown_again(Menu &menu, int closed_before)
{
    // A nested menu that closed has left its own line last in the transcript, so this one is shown
    // again. A menu about to close itself is not.
    if (!menu.deleted && session().ui.menus_closed != closed_before)
        show_menu(menu);
    // press and leave hand this on as their own answer: true once the menu is marked to close,
    // which ends the wait.
    return menu.deleted;
}

// `leave`, and the end of the acts: the menu's exit action, or the menu closes.
void leave_menu(MenuWait &wait, bool ended)
{
    // Without an exit action, leaving closes the menu. With one, the action decides: bound to
    // ProMenuDelete it closes, bound to ProMenuHold it stays open.
    Menu &top = wait.menu;
    if (!top.exit.action)
        top.deleted = true;
    else
        wait.result = run_binding(top, top.exit);
    // When the acts have ended, no later act could close the menu, so it is closed even if its
    // exit action kept it open.
    if (ended && !top.deleted) {
        host_line("menu " + euc_to_utf8(top.file.name) + " closed at the end of the session");
        top.deleted = true;
    } else if (!top.deleted) {
        host_line("menu " + euc_to_utf8(top.file.name) + " stays open");
    }
}

bool leave(const Act &, void *data)
{
    MenuWait &wait = *static_cast<MenuWait *>(data);
    // Taken before the action runs; taken after it, the count would hide menus the action closed.
    int closed_before = session().ui.menus_closed;
    leave_menu(wait, false);
    return shown_again(wait.menu, closed_before);
}

// `menu BUTTON`: the button's binding when it is active.
bool press(const Act &act, void *data)
{
    MenuWait &wait = *static_cast<MenuWait *>(data);
    Menu &top = wait.menu;
    int closed_before = session().ui.menus_closed;
    // The exact name is tried first, then the number, then the name in another case. A button
    // really named "2" therefore wins over the second button.
    MenuButton *button = menu_button(top, euc(act.text));
    if (!button)
        button = numbered_button(top, act.text);
    if (!button)
        button = folded_button(top, euc(act.text));
    // Run only when active; the action's answer replaces that of the button before it.
    if (button && button->active) {
        wait.result = run_binding(top, *button);
    } else if (button) {
        host_line("button " + shown_input(euc_to_utf8(button->name)) +
                  " is inactive; pick refused");
    } else {
        // Names go to did_you_mean in UTF-8, the encoding of the text they are compared with.
        std::vector<std::string> names;
        for (const MenuButton &b : top.file.buttons)
            names.push_back(euc_to_utf8(b.name));
        std::string buttons;
        for (const std::string &name : names)
            buttons += " " + name;
        std::string nearest = did_you_mean(act.text, names);
        refuse_act(act, "menu " + euc_to_utf8(top.file.name) + " has no button " +
                            shown_input(act.text) +
                            (nearest.empty() ? "; its buttons:" : nearest + " Its buttons:") +
                            (session().interactive ? " " + numbered_buttons() : buttons));
    }
    return shown_again(top, closed_before);
}

// Inactive buttons are offered too; press refuses them when picked. Without a processed menu
// nothing is offered.
void complete_button(const std::string &text, Completion &c)
{
    if (const Menu *menu = processed_menu())
        for (const MenuButton &button : menu->file.buttons)
            offer(c, euc_to_utf8(button.name), text);
}

const ActTable menu_acts(Waiting::Menu, "a menu button (menu BUTTON, leave)", "menu", nullptr,
                         {{"menu", "menu BUTTON",
                           "a button of the menu (at the terminal also its name or number alone)",
                           complete_button, press},
                          {"leave", "leave", "leave the menu (its exit action)", nullptr, leave}});

}   // namespace

// Runs the menu opened last until a binding marks it deleted or the acts end, then closes it. The
// menu must have been registered and created first. An action may create and process another menu,
// so these calls can nest; the outer menu waits until the inner call returns.
extern "C" PRO_API ProError ProMenuProcess(const char *menu, int *action)
{
    TOOLKIT_CALL("ProMenuProcess");
    UiState &ui = session().ui;
    if (!menu)
        return PRO_TK_BAD_INPUTS;
    if (ui.open.empty())
        return PRO_TK_BAD_CONTEXT;
    Menu &top = ui.menus.at(ui.open.back());
    // An empty name takes whichever menu is on top; any other must be the name of that menu.
    if (*menu && top.file.name != menu)
        return PRO_TK_BAD_INPUTS;
    // Keeps an action from processing its own menu again: the inner call would close it, and the
    // outer one would then find no entry to erase.
    if (top.processing)
        return PRO_TK_BAD_CONTEXT;
    // Set before show_menu, which finds the menu to number through processed_menu.
    top.processing = true;
    show_menu(top);
    MenuWait wait{top, 0};
    // false means the acts ran out with the menu still open, so it is left as at the end of the
    // session.
    if (!wait_for(menu_acts, &wait, euc_to_utf8(top.file.name)))
        leave_menu(wait, true);
    close_menu(top);
    // The answer of the last binding run: 0 when that was ProMenuDelete itself or when no binding
    // ran.
    if (action)
        *action = wait.result;
    return PRO_TK_NO_ERROR;
}

// Called from within an action, this only marks the innermost processed menu. The action runs on
// to its end, and the menu closes after it returns. Bound directly to a button, it is not called
// at all: run_binding sets the mark.
extern "C" PRO_API int ProMenuDelete(void)
{
    TOOLKIT_CALL("ProMenuDelete");
    Menu *menu = processed_menu();
    if (!menu)
        return PRO_TK_BAD_CONTEXT;
    menu->deleted = true;
    return PRO_TK_NO_ERROR;
}

// Changes nothing: a menu stays open unless it is marked deleted, so this only tells whether one
// is being processed.
extern "C" PRO_API int ProMenuHold(void)
{
    TOOLKIT_CALL("ProMenuHold");
    return processed_menu() ? PRO_TK_NO_ERROR : PRO_TK_BAD_CONTEXT;
}
