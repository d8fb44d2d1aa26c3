// The vetting layer's calls into the application.
#include "app/vetting_services.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/errorlog.h"
#include "app/file_choosers.h"
#include "app/system.h"
#include "app/system_menus.h"
#include "app/vetting_generation.h"
#include "base/paths.h"
#include "platform/printer.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printer_device.h"
#include "print/printjob.h"
#include "project/project.h"
#include "ui/services.h"
#include "vetting/main_commands.h"
#include "vetting/vetting_host.h"
#include "vetting/vetting_reports.h"
#include "vetting/vetting_sheets.h"

namespace {

// The folder the clip-file commands start in: where the last one went.
std::string gClipFolder;

// Until one is used, the clip-file folder start-up made (not the data folder
// with its job files).
std::string StartFolder() {
  if (!gClipFolder.empty()) return gClipFolder;
  SYSTEM* s = System();
  if (!s) return "";
  return s->clipFolder[0] ? s->clipFolder : s->dataFolder;
}

void Remember(const std::string& path) {
  char folder[256] = {}, name[256] = {};
  SplitPath(path.c_str(), folder, name);
  gClipFolder = folder;
}

class APPVETTINGHOST : public VETTINGHOST {
 public:
  int PreviewErrorReport(PROJECT* project, const char* fileName, const char* title) override {
    // The list is only previewed: without a printer chosen yet it is laid
    // out for the default one, which is forgotten again afterwards.
    const bool lent = !PrinterDC();
    if (lent) PrinterSetupData().device = std::make_unique<PRINTERDEVICE>(plat::DefaultPrintSettings());
    int ok = 0;
    {
      PRINTJOB job(project ? project->PrintProject() : nullptr, 80, 0);
      job.font = &PrinterDefaults().generalFont;
      job.preview = 1;
      if (job.StartDoc(1)) {
        job.preview = 1;
        ok = PrintErrorFile(&job, fileName, title);
        job.End();
      }
    }
    if (lent) PrinterSetupData().device.reset();
    return ok;
  }
  void SystemMenu(int item) override { DoSystemMenu(item); }
  void HelpMenu(int item) override {
    if (System()) System()->HelpMenu(item);
  }
  void RunModule(MENU* menu, int item) override { ::RunModule(menu, item); }
  void RefreshAllProjectWindows() override {
    for (PROJECT* p : OpenProjects)
      if (p) p->RefreshSectionWindows();
  }
  int ChooseExportFile(std::string& path) override {
    char chosen[256];
    std::snprintf(chosen, sizeof chosen, "%s", path.c_str());
    const std::string folder = StartFolder();
    if (!AskSaveFileName("Export File Name", chosen, folder.c_str())) return 0;
    path = chosen;
    Remember(path);
    return 1;
  }
  int ChooseImportFile(std::string& path) override {
    const std::string folder = StartFolder();
    const char* chosen = AskOpenFileName("*.*", folder.c_str());
    if (!chosen || !chosen[0]) return 0;
    path = chosen;
    Remember(path);
    return 1;
  }
};

APPVETTINGHOST gVettingHost;

// Generation from the worksheet menus runs with the program's windows, as
// from the main menu.
class APPVETTINGCOMMANDS : public VETTINGLAYERCOMMANDS {
 public:
  void GenerateVettingSheets(PROJECT& project) override { RunVettingGeneration(&project); }
};
APPVETTINGCOMMANDS gVettingCommands;

}  // namespace

void InstallVettingServices() {
  SetVettingHost(&gVettingHost);
  SetVettingCommands(&gVettingCommands);
}

void RemoveVettingServices() {
  SetVettingCommands(nullptr);
  SetVettingHost(nullptr);
}

std::string VettingSubcontractorName(PROJECT& project, WS& sheet, int subby) {
  return SubbyNameOfSheet(&project, sheet, subby);
}
