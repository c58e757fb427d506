// Menubar menus, commands, menu files and the modal menus.
#ifndef STANDIN_UI_H
#define STANDIN_UI_H

struct UiState {
};

#endif
