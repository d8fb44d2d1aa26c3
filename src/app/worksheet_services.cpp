// The worksheet engine's services wired to the window framework.
#include "app/worksheet_services.h"

#include <cstdio>
#include <cstdlib>

#include "app/dialogs.h"
#include "app/errorlog.h"
#include "app/file_choosers.h"
#include "app/function_keys.h"
#include "app/startup.h"
#include "app/system.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/vkeys.h"
#include "project/open_projects.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_commands.h"
#include "project/project_open.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/message_boxes.h"
#include "ui/modal_loop.h"
#include "ui/system_settings.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"
#include "wswindow/changeparms.h"
#include "wswindow/import_dialog.h"
#include "wswindow/pickers.h"
#include "wswindow/print_ws_options.h"
#include "wswindow/window_project.h"
#include "wswindow/ws_dialogs.h"
#include "wswindow/wswdw.h"

namespace {

// Carries the requests of the worksheet engine and its windows over to the program's message
// boxes, main window, wait state, dialogs and projects. Three service classes hold the overrides,
// many of them plain forwards; a leading :: picks the program's function of the same name, where
// the bare name would mean the override itself. One object of each class lives for the whole run;
// InstallWorksheetServices hands out their addresses and RemoveWorksheetServices withdraws them by
// passing null. Where there is no main window, system object or project of the expected type, the
// methods that test for it do nothing or give a neutral answer.
class APPWSSERVICES : public WSSERVICES {
 public:
  void ShowError(const std::string& text) override { ShowErrorMessage(text.c_str()); }
  void Inform(const std::string& text) override { ShowInformation(text.c_str()); }
  int Confirm(const std::string& text) override { return AskYesNo(text.c_str()); }
  // The engine passes the line first and ShowStatus takes it last; without a main window the text
  // is dropped.
  void StatusLine(int line, const std::string& text) override {
    if (MainWindow) MainWindow->ShowStatus(text.c_str(), line);
  }
  // A typed entry's row is not a long operation: nothing is let through
  // (the next typed key would be taken and dropped).
  void Yield() override {
    if (!WSWDW::TypedEntryDepth) YieldToUser();
  }
  // Without a main window the answer is 0, so a long operation simply runs on.
  int AbortRequested() override { return MainWindow ? MainWindow->AbortRequested : 0; }
  int WaitActive() override { return BusyFlag; }
  void BeginWait() override {
    if (TheSystem) TheSystem->BeginWait();
  }
  void EndWait() override {
    if (TheSystem) TheSystem->EndWait();
  }
  int ControlKeyDown() override { return plat::GetAsyncKeyState(plat::kVkControl) ? 1 : 0; }
  int ScreenWidth() override { return ::ScreenWidth; }
  int ScreenHeight() override { return ::ScreenHeight; }
  unsigned TickCount() override { return plat::TickCount(); }
  int LoggingEnabled() override { return Preferences().editLog; }
  // The engine has closed every other open sheet cleanly before it asks.
  void EndProgram(int code) override { std::exit(code); }
  void DisableAllWindows() override { ::DisableAllWindows(); }
  void EnableAllWindows() override { ::EnableAllWindows(); }
  // A pick window is the sheet's picker; every other sheet opens in a
  // worksheet window.
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    return pick ? CreatePickerWindow(sheet, title, menu) : CreateWorksheetWindow(sheet, title, menu);
  }
  void EndModalLoop() override { ModalLoopActive = 0; }
  void RunParameterDialog(WS& sheet, int choice) override {
    // Nothing is called on the dialog after its constructor, so all its work falls within this one
    // line. The cast gives null when the sheet has no window or one of another kind.
    CHANGEPARMS dialog(&sheet, dynamic_cast<WSWDW*>(sheet.Window), choice);
  }
  void DestroySheetWindow(WSWINDOW* window) override { DestroyWorksheetWindow(window); }
  // Nothing in the program keeps the job list's pick.
  void StorePickedJob(int) override {}
};

class APPCLIPSERVICES : public WINDOWCLIPSERVICES {
 public:
  int ShiftKeyDown() override { return plat::GetAsyncKeyState(plat::kVkShift) ? 1 : 0; }
  int BackupInterval() override { return Preferences().timedBackupMinutes; }
  int BackupOnClose() override { return Preferences().backupOnClose; }
  // Returns a string of its own, so the caller holds no pointer into the system object; empty
  // while there is no system object.
  std::string DataFolder() override { return System() ? System()->dataFolder : ""; }
  int OptionsBox(const std::string& text, const std::string& options) override {
    // The choice is read straight after construction, so the constructor has to run the box to its
    // end.
    OPTIONS box(text.c_str(), options.c_str());
    return box.chosen;
  }
  int ImportDialog(CLIPREADER& reader) override { return RunImportDialog(reader); }
  void PrintErrorList(const std::string& title, const std::string& listName, const std::vector<std::string>& columns,
                      const std::vector<std::vector<std::string>>& lines) override {
    ERRORLOG log(nullptr, listName.c_str());
    // Columns are numbered from 1 in the log, so columns[0] becomes column 1; a fourth or later
    // one is left out.
    for (size_t i = 0; i < columns.size() && i < 3; ++i) log.SetColumn(static_cast<int>(i) + 1, columns[i].c_str(), 0);
    for (const auto& line : lines) {
      // Pads short lines: a line of one text gives that text and two empty fields. The pointers
      // reach into line, which outlives the Add call.
      auto field = [&](size_t i) { return i < line.size() ? line[i].c_str() : ""; };
      log.Add(field(0), field(1), field(2));
    }
    log.Print(nullptr, title.c_str());
  }
  // The sheet's project does its share of ending an edit and frees a sheet
  // it holds.
  void EditEnded(WS& sheet) override { ProjectEditEnded(sheet); }
  int ReleaseSheet(WS& sheet) override { return ProjectReleaseSheet(sheet); }
  std::string RememberedTemplate(WS& sheet) override { return ProjectRememberedTemplate(sheet); }
  void RememberTemplate(WS& sheet, const std::string& name) override { ProjectRememberTemplate(sheet, name); }
};

// The calculator that a Shift+double-click in a worksheet window runs: a
// calculator of its own, modal, whose display text is taken when it closes.
class APPWINDOWHOST : public WINDOWHOST {
 public:
  void OpenChosenProject() override { ChooseAndOpenProject(); }
  void CloseCurrentProject() override { ::CloseCurrentProject(); }
  // The worksheet side knows a project only as a WSPROJECT. The cast gives null for a null pointer
  // or another kind of project, and the request is then ignored; the other project methods here
  // work the same way.
  void OptimizeWorksheet(WSPROJECT* project, WS& sheet) override {
    if (auto* p = dynamic_cast<PROJECT*>(project)) p->OptimizeWorksheet(sheet);
  }
  // The kProjectMenuGroup commands are passed on before the project is looked at, so they work
  // with none. The other two groups need a PROJECT, and an unknown group does nothing.
  void ProjectCommand(WSPROJECT* project, int menu, int item) override {
    if (menu == kProjectMenuGroup) {
      ProjectMenuCommand(menu, item);
      return;
    }
    auto* p = dynamic_cast<PROJECT*>(project);
    if (!p) return;
    if (menu == kProjectCommandGroup) p->Command(item);
    else if (menu == kVettingCommandGroup) p->VettingCommand(item);
  }
  void SelectFunctionKey(int item) override { ::SelectFunctionKey(item); }
  void EditCodeList(WSPROJECT* project) override {
    if (auto* p = dynamic_cast<PROJECT*>(project)) p->EditCodeList();
  }
  void EditResourceCodes(WSPROJECT* project) override {
    if (auto* p = dynamic_cast<PROJECT*>(project)) p->EditResourceCodes();
  }
  void CloseProject(WSPROJECT* project) override {
    if (auto* p = dynamic_cast<PROJECT*>(project)) ::CloseProject(p, 1);
  }
  void RefreshAllProjectWindows() override { ::RefreshAllProjectWindows(); }
  void RefreshSectionWindows(WSPROJECT* project) override {
    if (auto* p = dynamic_cast<PROJECT*>(project)) p->RefreshSectionWindows();
  }
  void RefreshOpenProjectsMenu(MENU* menu) override { ::RefreshOpenProjectsMenu(menu); }
  int ProjectLockingEnabled() override { return ::ProjectLockingEnabled; }
  // The folders the last export and import went to, for the next one.
  int ChooseExportFile(std::string& path) override {
    char chosen[256];
    std::snprintf(chosen, sizeof chosen, "%s", path.empty() ? "Untitled" : path.c_str());
    // Cancelling returns before path and exportFolder are touched, so the caller's name and the
    // next starting folder stay as they were.
    if (!AskSaveFileName("Export File Name", chosen, StartIn(exportFolder).c_str())) return 0;
    path = chosen;
    exportFolder = FolderOf(path);
    return 1;
  }
  int ChooseImportFile(std::string& path) override {
    const char* chosen = AskOpenFileName("*.*", StartIn(importFolder).c_str());
    // Null and empty text both count as no choice.
    if (!chosen || !chosen[0]) return 0;
    path = chosen;
    importFolder = FolderOf(path);
    return 1;
  }
  std::string PickLibraryFolder(WDW* window, const plat::Rect& button) override {
    const char* data = System() ? System()->dataFolder : "";
    const char* chosen = PickFile(window, button, "*.Dir", data, ".Dir", 0);
    // A std::string must not be built from a null pointer, so no choice becomes an empty string.
    return chosen ? std::string(chosen) : std::string();
  }
  // Until the user picks one, the clip-file folder start-up made: the data
  // folder holds the job files, which are no clip files.
  static std::string StartIn(const std::string& folder) {
    // The first one available wins: the folder of the last choice, the clip-file folder, the data
    // folder, and an empty string when there is no system object.
    if (!folder.empty()) return folder;
    if (!System()) return std::string();
    return System()->clipFolder[0] ? std::string(System()->clipFolder) : std::string(System()->dataFolder);
  }
  // Keeps the last separator, so "C:\jobs\a.txt" gives "C:\jobs\". A bare name gives an empty
  // string, which sends StartIn back to the start-up folder.
  static std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  }
  // Kept apart so that an export does not move the place where the next import starts; held in
  // memory only.
  std::string exportFolder, importFolder;
  int RunCalculator(std::string& result) override {
    auto* calculator = new CALCULATOR();
    // A calculator that could not be created never reaches the modal loop, so it has to be deleted
    // here.
    if (!calculator->Exists()) {
      delete calculator;
      return 0;
    }
    // Cleared first, so that text left by an earlier calculator is not taken for this one's
    // result.
    CalculatorResult[0] = 0;
    calculator->MakeModal();
    MODALSCOPE loop;
    RunWindowModal(loop);  // its close ends the loop and frees it
    // The calculator is already freed here and must not be touched; its text comes through the
    // global buffer. Empty text counts as no result.
    result = CalculatorResult;
    return result.empty() ? 0 : 1;
  }
};

APPWSSERVICES gWsServices;
APPWINDOWHOST gWindowHost;
APPCLIPSERVICES gClipServices;
WINDOWKINDDISPLAY gKindDisplay;
WINDOWBILLITEMDIALOGS gBillItemDialogs;
WINDOWPRINTOPTIONSRUNNER gPrintOptions;

}  // namespace

void InstallWorksheetServices() {
  SetWsServices(&gWsServices);
  SetClipServices(&gClipServices);
  SetKindDisplay(&gKindDisplay);
  SetWindowHost(&gWindowHost);
  SetBillItemDialogs(&gBillItemDialogs);
  SetPrintOptionsRunner(&gPrintOptions);
}

// Mirrors InstallWorksheetServices setter for setter, so a service added there needs its null here
// too.
void RemoveWorksheetServices() {
  SetWsServices(nullptr);
  SetClipServices(nullptr);
  SetKindDisplay(nullptr);
  SetWindowHost(nullptr);
  SetBillItemDialogs(nullptr);
  SetPrintOptionsRunner(nullptr);
}
