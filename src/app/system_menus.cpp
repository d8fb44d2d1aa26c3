// The System, Help and Modules menus.
#include "app/system_menus.h"

#include "app/text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/dialogs.h"
#include "app/file_choosers.h"
#include "app/system.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/process.h"
#include "platform/window.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/services.h"
#include "ui/window_table.h"
#include "ui/wdw.h"
#include "platform/menu.h"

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

class APPMAINMENU : public MENU {
 public:
  APPMAINMENU() { Load("MainMenu"); }
  void DoCommand(int menu, int item) override {
    if (menu == 128) DoSystemMenu(item);
    else if (menu == 129) { if (System()) System()->HelpMenu(item); }
    else if (menu == kModulesMenu) RunModule(this, item);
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
  CopyText(s->dataFolder, folder);
  CopyText(s->templatesFolder, std::string(s->dataFolder) + "Templates\\");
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
  bool known = false;
  for (const char* m : kModuleNames) known = known || bare == m;
  if (!known) return 0;
  std::string error;
  if (plat::StartProcess("./" + bare, {}, &error)) return 1;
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
