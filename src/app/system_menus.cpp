// The System, Help and Modules menus.
#include "app/system_menus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/dialogs.h"
#include "app/file_choosers.h"
#include "app/system.h"
#include "app/vetting_generation.h"
#include "base/paths.h"
#include "base/strings.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/process.h"
#include "platform/window.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/project_services.h"
#include "ui/services.h"
#include "ui/window_table.h"
#include "ui/wdw.h"
#include "platform/menu.h"
#include "print/printer.h"
#include "project/project.h"
#include "project/project_open.h"
#include "vetting/main_commands.h"
#include "vetting/vetting_reports.h"
#include "wswindow/wswdw.h"

const char* const kModuleNames[3] = {"Tolvane", "Lumbrel", "Brondel"};

namespace {

constexpr int kModulesMenu = 132;

void RepaintAllWindows() {
  for (int i = 1; i < kWindowTableSize; ++i)
    if (WindowTable[i].handle && WindowTable[i].kind == KindWindow && WindowTable[i].wdw)
      WindowTable[i].wdw->Paint();
}

bool IsExecutableModule(const char* name) {
  std::string host = plat::HostPath(name);
  return plat::GetPathKind(name) == plat::PathKind::kFile && access(host.c_str(), X_OK) == 0;
}

// Help requests name files that may not be installed; say so plainly.
void ReportHelpOutcome(plat::HelpOutcome outcome, const char* what) {
  char text[200];
  if (outcome == plat::HelpOutcome::kNotInstalled) {
    std::snprintf(text, sizeof text, "%s are not installed", what);
    ShowInformation(text);
  } else if (outcome == plat::HelpOutcome::kOpenFailed) {
    std::snprintf(text, sizeof text, "%s cannot be opened", what);
    ShowErrorMessage(text);
  }
}

constexpr int kProjectMenu = 152;
constexpr int kExitItem = 9;
static_assert(kExitCommand == kProjectMenu * 100 + kExitItem);
constexpr int kEditMenu = 153;
constexpr int kVettingMenu = 154;
constexpr int kSystemMenu = 128;

// Commands of the main menu whose work is not in the program yet say so on
// the status strip rather than doing nothing without a word.
// The command's name and the reason take a line each: together they are
// wider than a status line and would be cut in the middle.
void ReportUnavailable(const char* what) {
  ShowStatus(what, 1);
  ShowStatus("is not available in this release", 2);
}

const char* NeedsProject() { return CurrentProject ? nullptr : "No project is open"; }

// The worksheet window Close Worksheet acts on: the current project's last
// active one when it is still shown, else the one registered last.
WSWDW* FrontWorksheetWindow() {
  WDW* preferred = CurrentProject ? CurrentProject->ActiveWindow : nullptr;
  WSWDW* last = nullptr;
  for (int i = 1; i < kWindowTableSize; ++i) {
    const WINDOWTABLEENTRY& e = WindowTable[i];
    if (!e.handle || e.kind != KindWindow || !e.wdw || !plat::IsWindowVisible(e.handle)) continue;
    auto* w = dynamic_cast<WSWDW*>(e.wdw);
    if (!w) continue;
    if (e.wdw == preferred) return w;
    last = w;
  }
  return last;
}

class APPMAINMENU : public MENU {
 public:
  APPMAINMENU() { Load("MainMenu"); }
  void DoCommand(int menu, int item) override {
    if (menu == kSystemMenu) {
      if (item == 3 || item == 4 || item == 6) SystemItemNeedingASheet(item);
      else DoSystemMenu(item);
    } else if (menu == 129) {
      if (System()) System()->HelpMenu(item);
    } else if (menu == kModulesMenu) {
      RunModule(this, item);
    } else if (menu == kProjectMenu) {
      DoProjectMenuCommand(item);
      if (MainWindow) MainWindow->Activate();
    } else if (menu == kVettingMenu && item == 1 && CurrentProject) {
      RunVettingGeneration(CurrentProject);
    } else if (menu == kEditMenu || menu == kVettingMenu) {
      if (const char* why = NeedsProject()) {
        ShowStatus(why, 1);
        return;
      }
      const int done = menu == kEditMenu ? vetcommands::DoEditMenuCommand(CurrentProject, item)
                                         : vetcommands::DoVettingMenuCommand(CurrentProject, item);
      if (!done) {
        char text[60] = {};
        GetItemText(menu, item, text);
        if (text[0]) ReportUnavailable(WithoutMnemonic(text).c_str());
      }
    }
  }

 private:
  static std::string WithoutMnemonic(const char* text) {
    std::string out;
    for (const char* p = text; *p && *p != '\t'; ++p)
      if (*p != '&') out += *p;
    return out;
  }
  void DoProjectMenuCommand(int item) {
    char text[60] = {};
    GetItemText(kProjectMenu, item, text);
    switch (item) {
      case kExitItem: QuitRequested = 1; return;
      case 1:
        ChooseAndOpenProject();
        return;
      case 3:
        if (const char* why = NeedsProject()) ShowStatus(why, 1);
        else CloseCurrentProject();
        return;
      case 5:
        PrinterSetup();
        return;
      case 6:
      case 7:
        if (const char* why = NeedsProject()) ShowStatus(why, 1);
        else {
          vetreports::Hooks().CloseSheets(*CurrentProject);
          PrintVettingReports(*CurrentProject, item);
        }
        return;
      case 2:
        // Ends the edit of the worksheet shown in front, as its own Close does.
        if (WSWDW* w = FrontWorksheetWindow()) w->Close();
        else ShowStatus("No worksheet is open", 1);
        return;
      case 4:
      case 8:
        return;
      default:
        if (const char* why = NeedsProject()) ShowStatus(why, 1);
        else ReportUnavailable(WithoutMnemonic(text).c_str());
        return;
    }
  }
  // Project worksheet parameters and print options belong to the open
  // project; the function keys are programmed from a worksheet window.
  void SystemItemNeedingASheet(int item) {
    if (item == 6) ShowStatus("Program Function Key: open a worksheet first", 1);
    else if (const char* why = NeedsProject()) ShowStatus(why, 1);
    else {
      char text[60] = {};
      GetItemText(kSystemMenu, item, text);
      ReportUnavailable(WithoutMnemonic(text).c_str());
    }
  }
};

MENU* gMainMenu = nullptr;

}  // namespace

void DoSystemMenu(int item) {
  SYSTEM* s = System();
  if (!s) return;
  switch (item) {
    case 1:
      s->EditPrinterDefaults();
      break;
    case 2: {
      plat::Hwnd fg = plat::GetForegroundWindow();
      s->videoDefaults.OpenVideoDefaults();
      if (s->settings) s->settings->Write();
      RepaintAllWindows();
      if (fg && plat::IsWindow(fg)) ActivateWindowObject(fg);
      break;
    }
    case 7:
      OpenCalculator();
      break;
    case 12:
      ChangeDataFolder();
      break;
    default:
      break;
  }
}

void ChangeDataFolder() {
  SYSTEM* s = System();
  if (!s) return;
  char path[256];
  std::snprintf(path, sizeof path, "OPEN any 'Tolvdata6' Folder and click SAVE");
  if (!AskSaveFileName("Select Folder for Project Data", path, s->dataFolder)) return;
  char folder[256] = {}, name[256] = {};
  SplitPath(path, folder, name);
  StripBackslash(folder);
  if (!FileExists(folder)) plat::CreateFolder(folder);
  AddBackslash(folder, sizeof folder);
  char templates[300];
  std::snprintf(templates, sizeof templates, "%sTemplates", folder);
  if (!FileExists(templates)) {
    ShowInformation("This is not an Tolvane Data Folder,Current Project Data Location UNCHANGED");
    return;
  }
  char oldData[255], oldTemplates[256];
  std::memcpy(oldData, s->dataFolder, sizeof oldData);
  std::memcpy(oldTemplates, s->templatesFolder, sizeof oldTemplates);
  CopyBounded(s->dataFolder, folder);
  CopyBounded(s->templatesFolder, std::string(s->dataFolder) + "Templates\\");
  if (!s->WriteSystemFile(kSystemFile)) {
    // The file could not be kept up to date: stay with the folder it names.
    std::memcpy(s->dataFolder, oldData, sizeof oldData);
    std::memcpy(s->templatesFolder, oldTemplates, sizeof oldTemplates);
    return;
  }
  ShowInformation("Change of Data Location Completed");
}

void SYSTEM::HelpMenu(int item) {
  switch (item) {
    case 1:
      ReportHelpOutcome(plat::ShowHelp(HelpFilePath, 0), "The help files");
      break;
    case 2:
      RunReleaseNotes();
      break;
    case 4:
      ShowAbout();
      break;
    default:
      break;
  }
}

void ShowAbout() { SIGNON about(20, ReleaseText, ModifiedText); }

void RunReleaseNotes() {
  // The release notes are a document of the program folder, shown by the
  // desktop's viewer when they are installed.
  ReportHelpOutcome(plat::ShowDocument("notes.txt"), "The release notes");
}

void PrepareMainMenuItems(MENU* menu) {
  if (!menu) return;
  // What needs an open project is greyed while none is current; the
  // function keys are programmed from a worksheet window, never from here.
  menu->EnableItems(kProjectMenu, 3, 7);
  if (FrontWorksheetWindow()) menu->EnableItems(kProjectMenu, 2, 2);
  else menu->GrayItems(kProjectMenu, 2, 2);
  menu->EnableItems(kEditMenu, 1, 3);
  menu->EnableItems(kVettingMenu, 1, 5);
  menu->EnableItems(kSystemMenu, 3, 4);
  if (!CurrentProject) {
    menu->GrayItems(kProjectMenu, 3, 3);
    menu->GrayItems(kProjectMenu, 6, 7);
    menu->GrayItems(kEditMenu, 1, 3);
    menu->GrayItems(kVettingMenu, 1, 5);
    menu->GrayItems(kSystemMenu, 3, 4);
  }
  menu->GrayItems(kSystemMenu, 6, 6);
  PrepareModulesMenu(menu);
}

int PrepareModulesMenu(MENU* menu) {
  if (!menu) return 0;
  plat::Menu* drop = menu->FindSubMenu(kModulesMenu);
  if (!drop) return 0;
  if (drop->Count() > 1) menu->DeleteItems(kModulesMenu, 2, drop->Count());
  int listed = 0;
  for (const char* name : kModuleNames) {
    if (!IsExecutableModule(name)) continue;
    if (listed == 0) menu->SetItemText(kModulesMenu, 1, name);
    else menu->AppendItem(kModulesMenu, name);
    ++listed;
  }
  if (listed == 0) {
    menu->SetItemText(kModulesMenu, 1, "(no modules installed)");
    menu->GrayItems(kModulesMenu, 1, 1);
  } else {
    menu->EnableItems(kModulesMenu, 1, listed);
  }
  return listed;
}

int RunModule(MENU* menu, int item) {
  if (!menu) return 0;
  char name[50] = {};
  menu->GetItemText(kModulesMenu, item, name);
  std::string bare;
  for (const char* p = name; *p; ++p)
    if (*p != '&') bare += *p;
  // Only a program of the program folder, named without any folder part,
  // started by its full path: never a lookup along the search path.
  if (bare.empty() || bare.find_first_of("/\\") != std::string::npos || bare == "." || bare == "..") return 0;
  bool known = false;
  for (const char* m : kModuleNames) known = known || bare == m;
  if (!known) return 0;
  char folder[4096] = {};
  if (!getcwd(folder, sizeof folder)) return 0;
  std::string error;
  if (plat::StartProcess(std::string(folder) + "/" + bare, {}, &error)) return 1;
  char text[300];
  std::snprintf(text, sizeof text, "Cannot start %s", bare.c_str());
  ShowErrorMessage(text);
  return 0;
}

void CreateAppMainMenu() {
  DeleteAppMainMenu();
  gMainMenu = new APPMAINMENU();
  TheMainMenu = gMainMenu;
}

void DeleteAppMainMenu() {
  if (TheMainMenu == gMainMenu) TheMainMenu = nullptr;
  delete gMainMenu;
  gMainMenu = nullptr;
}
