// Menubar menus, commands, menu files and the modal menus.
#ifndef STANDIN_UI_H
#define STANDIN_UI_H

#include <map>
#include <string>
#include <vector>

#include "toolkit.h"

struct Command {
    std::string name;
    uiCmdCmdActFn action = nullptr;
    uiCmdAccessFn access = nullptr;
};

struct PushButton {
    std::string name;    // EUC-JP, as the add-in gave it
    std::string label;   // EUC-JP, from the message file
    int command = 0;     // index into UiState::commands + 1
};

struct MenubarMenu {
    std::string name, label;
    std::vector<PushButton> buttons;
};

struct MenuButton {
    std::string name, help;   // EUC-JP
    ProMenubuttonAction action = nullptr;
    ProAppData data = nullptr;
    int value = 0;
    bool active = true;
};

// A menu as its menu file defines it (format in docs/formats.md).
struct MenuFile {
    std::string name, title;
    std::vector<MenuButton> buttons;
};

struct Menu {
    MenuFile file;
    int id = 0;
    MenuButton exit;           // the entry named like the menu: its exit action
    bool processing = false;   // its ProMenuProcess is running
    bool deleted = false;      // ProMenuDelete ran while it was processed
};

struct UiState {
    std::vector<MenubarMenu> menubar;
    std::vector<Command> commands;
    std::map<std::string, Menu> menus;   // registered, by name
    std::vector<std::string> open;       // open menus, innermost last
    int menus_closed = 0;                // counts closings, to show a menu again
    bool leaked = false;                 // host objects were alive after a user act
};

// Parses a menu file; false with the reason (and line) in error.
STANDIN_API bool parse_menu_file(const std::string &content, MenuFile &menu, std::string &error);
// Runs the act `menubar MENU BUTTON`: the command's access function, then its action.
STANDIN_API void run_menubar_act(const struct Act &act);
// The menu being processed innermost, or null.
Menu *processed_menu();
// The buttons of the menu being processed innermost ("1 名前設定. 2 四捨五入. ..."; * marks an
// inactive one), for a person to pick by name or number; empty when no menu is processed.
std::string numbered_buttons();
// Completing `menubar MENU BUTTON`: a menubar menu, then after a blank that menu's buttons.
struct Completion;
void complete_menubar(const std::string &text, Completion &c);
// Closes the menus still open when the session ends, with a host line for each.
STANDIN_API void close_open_menus();

#endif
