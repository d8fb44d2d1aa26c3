// The project command dispatchers: the project command group (130, on the
// project of the worksheet window whose menu was used), the project menu
// group (202, mostly on the current project) and the vetting group (163),
// each reaching its operation by item number; and the small window and
// menu services of the project code: the list of open projects in group
// 202, refreshing every project's windows and raising the current
// project's window. No menu of this program carries these groups' items;
// a menu that adds them reaches the operations here.
#pragma once

class MENU;
class PROJECT;

constexpr int kProjectCommandGroup = 130;
constexpr int kVettingCommandGroup = 163;
constexpr int kProjectMenuGroup = 202;
// The open projects are listed from this item of group 202 on.
constexpr int kFirstOpenProjectItem = 23;

// Group 202 (menu is the group number, passed on as the menus pass it).
void ProjectMenuCommand(int menu, int item);
// Lists the open projects at items 23 onward of menu's group 202 (slot
// order, job codes, the current one checked) after removing items 23 to
// 28, then redraws the main window's project tabs when there is one.
void RefreshOpenProjectsMenu(MENU* menu);
// Activates each open project in turn and redraws its section windows.
void RefreshAllProjectWindows();
// Restores, raises and activates the current project's window: 1 done, 0
// when no project is current or it has no window.
int ActivateProjectWindow();
// The operations that are not in this program yet say so on status line 1.
void ReportNotAvailable(const char* what);
