// Generation of vetting sheets run from the main menu: the window UI with
// the error report printed on a job of its own.
#include "app/vetting_generation.h"

#include "app/errorlog.h"
#include "print/printjob.h"
#include "project/project.h"
#include "ui/mainwindow.h"
#include "vetting/vetgen_ui.h"
#include "wswindow/wswdw.h"

namespace {

class APPVETGENUI : public WINDOWVETGENUI {
 public:
  int PrintErrors(PROJECT& project, const char* reportPath) override {
    return PrintVettingErrors(project.PrintProject(), reportPath);
  }
  // The walk's item rows are progress: a box comes when the walk is over
  // (or stopped), so the number box no longer stands for anything.
  void InformSep(const char* text, char separator) override {
    ClearItemRow();
    WINDOWVETGENUI::InformSep(text, separator);
  }
  static void ClearItemRow() {
    if (MainWindow && !WSWDW::StripOwner) MainWindow->ClearStatusNumber();
  }
};

}  // namespace

int PrintVettingErrors(PRINTPROJECT* project, const char* reportPath) {
  PRINTJOB job(project, 80, 1);
  if (!job.StartDoc(1)) return 0;
  const int printed = PrintErrorFile(&job, reportPath, "Vetting Coding Errors");
  job.End();
  return printed;
}

int RunVettingGeneration(PROJECT* project) {
  if (!project) return 0;
  APPVETGENUI ui;
  VETGENUI* before = &VetGenUi();
  SetVetGenUi(&ui);
  const int result = GenerateVettingSheets(project);
  APPVETGENUI::ClearItemRow();
  SetVetGenUi(before == &ui ? nullptr : before);
  return result;
}
