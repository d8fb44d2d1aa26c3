// The System, Help and Modules menus that every menu bar of the program
// carries (menus 128, 129 and 132), the About box and release notes, and
// the stand-in for the main window's menu object until the vetting layer
// brings its own.
#pragma once

class MENU;

void DoSystemMenu(int item);
void ShowAbout();
void RunReleaseNotes();
// The data-folder change (item 12, which no menu item carries).
void ChangeDataFolder();

// The sibling modules of the suite, in menu order.
extern const char* const kModuleNames[3];
// Rebuilds the Modules menu from the modules whose executables are in the
// program folder: every item after the first is removed first, so the menu
// never grows. Returns the number listed.
int PrepareModulesMenu(MENU* menu);
// Starts the module of Modules item n by its exact path in the program
// folder; a failed start is reported. 1 when it started.
int RunModule(MENU* menu, int item);

// The main window's menu object until the vetting layer's MAINMENU (and
// its CreateMainMenu) replaces it: it loads "MainMenu" and serves menus
// 128, 129 and 132. Nothing is made when a menu object is there already.
void CreateStandInMainMenu();
void DeleteStandInMainMenu();
