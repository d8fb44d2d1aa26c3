// Start-up, exit and the main function.
#include "app/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/bill_print_flags.h"
#include "app/dialogs.h"
#include "app/function_keys.h"
#include "app/passwords.h"
#include "app/preferences.h"
#include "app/system.h"
#include "app/system_menus.h"
#include "app/vetting_services.h"
#include "app/worksheet_services.h"
#include "base/paths.h"
#include "base/strings.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_placement.h"
#include "platform/process.h"
#include "platform/single_copy.h"
#include "platform/window.h"
#include "print/printer.h"
#include "printui/print_dialogs.h"
#include "project/open_projects.h"
#include "project/project_host.h"
#include "project/project_services.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/project_services.h"
#include "ui/services.h"
#include "ui/window_table.h"

int ScreenWidth = 0;
int ScreenHeight = 0;

namespace {

// The print engine's services with the program's print dialogs and its own
// printer defaults dialog.
class APPPRINTSERVICES : public PROGRAMPRINTSERVICES {
 public:
  // The company line of report headers is the system file's first text.
  std::string CompanyName() override { return System() ? System()->firstText : ""; }
  void RunPrinterDefaultsDialog(PRINTERDEFAULTS& d) override {
    // The engine hands its record; the dialog edits the stored one.
    if (System() && &d == &System()->reportPrinterDefaults) System()->EditPrinterDefaults();
    else OpenPrinterDefaults(d);
  }
};
APPPRINTSERVICES gPrintServices;

uint32_t gSmokeStart = 0;
long gSmokeAfterMs = -1;
std::string gSmokePng;
std::string gSmokeReport;

// What a smoke run saw: the backend, whether the main window is up, and the
// colour of a pixel of its caption as presented.
void WriteSmokeReport(const std::string& path) {
  FILE* f = plat::OpenFile(path, "wb");
  if (!f) return;
  plat::Backend* b = plat::CurrentBackend();
  int visible = MainWindow && MainWindow->hwnd && plat::IsWindowVisible(MainWindow->hwnd);
  std::fprintf(f, "backend=%s\nmain-window-visible=%d\n", b ? b->Name().c_str() : "", visible);
  int w = 0, h = 0, stride = 0;
  const uint8_t* px = plat::DesktopPixels(&w, &h, &stride);
  if (px && w > 100 && h > 10) {
    const uint8_t* p = px + 10 * stride + 100 * 4;  // ARGB32, little-endian: B G R A
    std::fprintf(f, "caption=%d,%d,%d\n", p[2], p[1], p[0]);
  }
  std::fprintf(f, "desktop=%dx%d\n", w, h);
  int open = 0;
  for (PROJECT* p : OpenProjects) open += p != nullptr;
  std::fprintf(f, "open-projects=%d\nfolder-keeper=%d\n", open, plat::KeepsProgramFolder() ? 1 : 0);
  if (visible) {
    // Where the status strip is, in desktop pixels, and its colour there.
    plat::Rect line = MainWindow->StatusLineRect(1);
    plat::Point top = plat::ClientToScreen(MainWindow->hwnd, plat::Point{line.left, line.top});
    plat::Rect client = plat::GetClientRect(MainWindow->hwnd);
    plat::Point foot = plat::ClientToScreen(MainWindow->hwnd, plat::Point{0, client.bottom});
    std::fprintf(f, "status-line-top=%d\nclient-foot=%d\n", top.y, foot.y);
    if (px && top.y + 4 < h && top.x + 150 < w) {
      const uint8_t* p = px + (top.y + 4) * stride + (top.x + 150) * 4;
      std::fprintf(f, "status-panel=%d,%d,%d\n", p[2], p[1], p[0]);
    }
  }
  if (CalculatorWindow) {
    auto* calc = static_cast<CALCULATOR*>(CalculatorWindow);
    std::fprintf(f, "calculator-x=%s\ncalculator-y=%s\n", calc->xText, calc->yText);
  }
  std::fclose(f);
}

void EndSmokeRunWhenDue() {
  if (gSmokeAfterMs < 0) return;
  if (plat::TickCount() - gSmokeStart < static_cast<uint32_t>(gSmokeAfterMs)) return;
  if (!gSmokePng.empty()) plat::SaveDesktopPng(gSmokePng);
  if (!gSmokeReport.empty()) WriteSmokeReport(gSmokeReport);
  gSmokeAfterMs = -1;
  QuitRequested = 1;
  plat::PostQuitMessage(0);
}

PROJECTSERVICES* gChosenProjects = nullptr;

void BringMainWindowForward() {
  if (!MainWindow || !MainWindow->hwnd) return;
  plat::RaiseHostWindow();
  if (plat::IsIconic(MainWindow->hwnd)) plat::ShowWindow(MainWindow->hwnd, plat::kSwRestore);
  plat::BringWindowToTop(MainWindow->hwnd);
  plat::SetForegroundWindowTo(MainWindow->hwnd);
}

// The framework's services: the main window's menu, the function-key
// recorder, the system file's texts, help and the idle work.
class APPFRAMESERVICES : public FRAMESERVICES {
 public:
  void PrepareMainMenu(MENU* menu) override { PrepareMainMenuItems(menu); }
  int MacroRecordKey() override { return ::MacroRecordKey; }
  void RecordMacroCode(int code) override { ::RecordMacroCode(code); }
  std::string FunctionKeyMacro(int n) override {
    if (n < 0 || n >= kMacroCount) return {};
    const unsigned char* m = FunctionKeyMacros[n];
    size_t length = 0;
    while (length < kMacroSize && m[length]) ++length;
    return std::string(reinterpret_cast<const char*>(m), length);
  }
  std::string SystemTitleLine() override {
    SYSTEM* s = System();
    if (!s) return "";
    return std::string(s->firstText) + " (" + s->secondText + ")";
  }
  std::string SystemText(int which) override {
    SYSTEM* s = System();
    if (!s) return "";
    return which == 1 ? s->firstText : which == 2 ? s->secondText : "";
  }
  std::string HelpFilePath() override { return ::HelpFilePath; }
  // The main loop wakes now and then to hear from a second start and, in a
  // smoke run, to end on time.
  int IdlePoll() override {
    plat::PollSingleCopyRequests(0);
    // Modules started from the menu are reaped as they end, not left as
    // zombies until the next start.
    plat::ReapFinishedProcesses();
    EndSmokeRunWhenDue();
    ProjectServices().IdlePoll();
    return 1;
  }
};
APPFRAMESERVICES gFrameServices;

// The system object's records and menus as the lower layers reach them.
class APPSYSTEMSERVICES : public SYSTEMSERVICES {
 public:
  void SystemMenu(int item) override { DoSystemMenu(item); }
  void HelpMenu(int item) override {
    if (System()) System()->HelpMenu(item);
  }
  int RunModule(MENU* menu, int item) override { return ::RunModule(menu, item); }
  int PrepareModulesMenu(MENU* menu) override { return ::PrepareModulesMenu(menu); }
  int WriteSettingsFile() override {
    SYSTEM* s = System();
    return s && s->settings ? s->settings->Write() : 0;
  }
  void OpenCalculator() override { ::OpenCalculator(); }
  void OpenVideoDefaults(VIDEODEFAULTS& record) override { RunVideoDefaultsDialog(record); }
  const char* DataFolder() override { return System() ? System()->dataFolder : ""; }
  const char* ProgramFolder() override { return System() ? System()->programFolder : ""; }
  const char* TemplatesFolder() override { return System() ? System()->templatesFolder : ""; }
  const char* ClipFolder() override { return System() ? System()->clipFolder : ""; }
  char* ClipPath() override { return System() ? System()->clipPath : noClipPath; }
  const char* FirstText() override { return System() ? System()->firstText : ""; }
  const char* SecondText() override { return System() ? System()->secondText : ""; }

 private:
  char noClipPath[255] = {};
};
APPSYSTEMSERVICES gSystemServices;

// The project layer's host with the suite's password scramble: a stored
// password admits what either unscramble table gives back.
class APPPROJECTHOST : public PROJECTHOST {
 public:
  int PasswordMatches(const std::string& stored, const std::string& answer) override {
    if (stored.empty()) return 1;
    return answer == UnscramblePassword(stored.c_str()) || answer == UnscramblePassword2(stored.c_str());
  }
  int StorePassword(const std::string& clear, std::string& stored) override {
    char out[kPasswordMax + 2];
    if (!StorablePassword(clear.c_str(), out, static_cast<int>(sizeof out))) return 0;
    stored = out;
    return 1;
  }
  std::string SubcontractorName(PROJECT& project, WS& sheet, int subby) override {
    return VettingSubcontractorName(project, sheet, subby);
  }
};
APPPROJECTHOST gProjectHost;

}  // namespace

void UseProjectServices(PROJECTSERVICES* services) { gChosenProjects = services; }

void InstallApplicationServices() {
  // The project layer's services, unless a test chose its own.
  SetProjectServices(gChosenProjects ? gChosenProjects : &ProjectLayerServices());
  InstallProjectServices();
  // A test's own host stays.
  if (&ProjectHost() == &DefaultProjectHost()) SetProjectHost(&gProjectHost);
  SetFrameServices(&gFrameServices);
  SetSystemServices(&gSystemServices);
  SetPrintServices(&gPrintServices);
  InstallWorksheetServices();
  InstallVettingServices();
  plat::SetMessageFilter(&gFrameFilter);
  plat::SetBringToFrontHandler(BringMainWindowForward);
}

void InitScreenAndPrinter() {
  ScreenWidth = plat::ScreenWidth();
  ScreenHeight = plat::ScreenHeight() - 30;
  // The default printer is asked for when the first print job needs it.
  ResetPrinterSetup();
  CreateAppMainMenu();
}

void StartModule() {
  InstallApplicationServices();
  InitScreenAndPrinter();
  auto* system = new SYSTEM();
  TheSystem = system;
  system->Init();
  BillPrintFlags = new BILLPRINTFLAGS();
  ReadBillPrintFlags(*BillPrintFlags, system->printerDefaults.boxedFormat);
  ModalLock = MODALLOCK{};
  system->ReadSystemFile(kSystemFile);
  CopyBounded(system->clipFolder, std::string(system->dataFolder) + "Clipfiles");
  plat::CreateFolder(system->clipFolder);
  AddBackslash(system->clipFolder, sizeof system->clipFolder);
  CopyBounded(system->clipPath, system->clipFolder);
  MainWindow = new MAINWINDOW(1);
  system->ReopenProjects();
  if (CurrentProject) ProjectServices().Activate(CurrentProject);
}

void EndModule() {
  delete BillPrintFlags;
  BillPrintFlags = nullptr;
  SYSTEM* s = System();
  delete s;
  TheSystem = nullptr;
  delete MainWindow;
  MainWindow = nullptr;
  DeleteAppMainMenu();
  SetPrintServices(nullptr);
  RemoveWorksheetServices();
  RemoveVettingServices();
  RemoveProjectServices();
  if (&ProjectHost() == &gProjectHost) SetProjectHost(nullptr);
  plat::SetMessageFilter(nullptr);
  SetFrameServices(nullptr);
  SetProjectServices(nullptr);
  SetSystemServices(nullptr);
}

void PrepareProcessSignals() {
  // A file-size limit (ulimit -f) would end the program in the middle of a
  // write; ignored, the write fails with EFBIG and is reported as any
  // write the disk refuses.
  std::signal(SIGXFSZ, SIG_IGN);
}

int BrondelMain(int, char**) {
  PrepareProcessSignals();
  const char* backend = std::getenv("BRONDEL_BACKEND");
  bool headless = backend && std::strcmp(backend, "headless") == 0;
  // The host window opens where the user left it, kept in the program folder.
  plat::SetHostPlacementFile(plat::kHostPlacementFile);
  if (!plat::StartPlatform(headless ? plat::BackendKind::kHeadless : plat::BackendKind::kSdl, 1024, 768, "Brondel")) {
    std::fprintf(stderr, "Brondel cannot open its window (no display?)\n");
    return 1;
  }
  if (const char* after = std::getenv("BRONDEL_SMOKE_EXIT_AFTER_MS")) {
    gSmokeAfterMs = std::atol(after);
    gSmokeStart = plat::TickCount();
    if (const char* png = std::getenv("BRONDEL_SMOKE_PNG")) gSmokePng = png;
    if (const char* report = std::getenv("BRONDEL_SMOKE_REPORT")) gSmokeReport = report;
  }
  StartModule();
  RunMainLoop();
  EndModule();
  plat::ReleaseProgramFolder();
  plat::ReleaseSingleCopy();
  plat::StopPlatform();
  return 0;
}
