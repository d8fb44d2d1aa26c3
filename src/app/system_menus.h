// The System, Help and Modules menus that every menu bar of the program
// carries (menus 128, 129 and 132), the About box and release notes, and
// the main window's menu object.
#pragma once

class MENU;

// Project > Exit as a command id (menu 152 x 100 + item 9), the one the
// menus send and the soak driver chooses.
constexpr int kExitCommand = 15209;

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
// The main window's menu preparation: greys what needs an open project
// while none is current (and Program Function Key, which belongs to the
// worksheet window), then rebuilds the Modules menu.
void PrepareMainMenuItems(MENU* menu);
// Starts the module of Modules item n by its exact path in the program
// folder; a failed start is reported. 1 when it started.
int RunModule(MENU* menu, int item);

// The main window's menu object (TheMainMenu), made by the start-up before
// the main window and deleted at exit. It loads "MainMenu" and serves the
// menus built so far: System (128), Help (129) and Modules (132), and
// Project > Exit. The other Project, Edit and Vetting items come with the
// layers that own them; until then they say on the status strip why
// nothing happened.
void CreateAppMainMenu();
void DeleteAppMainMenu();
