// Re-rating a project from its resource library.
#include "project/project_rerate.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"
#include "project/currencies.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/vetting_commands.h"
#include "ui/draw.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"

namespace {

// The library's exchange rates from the currency table: a row whose
// currency code the table holds takes that currency's rate.
void UpdateExchangeRates(PROJECT& project, RCF& library) {
  const int rateColumn = library.FindColumn("EX RATE");
  const int codeColumn = library.FindColumn("CURR/N");
  if (!project.MultiCurrency || rateColumn <= 0 || !project.Currencies) return;
  Services().StatusLine(2, "Updating Exchange Rates");
  for (int r = 1; r <= library.Rows; ++r) {
    Services().StatusLine(3, std::to_string(r));
    if (codeColumn <= 0) continue;
    const std::string code = library.PeekCell(r, codeColumn);
    if (code.empty()) continue;
    const int index = project.Currencies->IndexOf(code);
    if (index <= 0) continue;
    library.SetCellText(FormatNumber(project.Currencies->Rates[index - 1]), r, rateColumn);
  }
}

}  // namespace

int ReleaseNeedsRerate(double release) { return release < 2.091 ? 1 : 0; }

void WarnVettingSheetsNotUpdated() { Services().Inform("Changes you make,will not be reflected in the Vetting Sheets"); }

namespace {

// A composite is built from other resources, so a change travels one
// level per pass. False when the user stopped it.
bool RerateComposites(PROJECT& project, RCF& library) {
  Services().StatusLine(2, "Composite Rates");
  const int passes = std::max(1, project.Defaults.CompositePasses);
  char text[200];
  for (int pass = 1; pass <= passes; ++pass) {
    std::snprintf(text, sizeof text, "Composite Rates - Pass %d", pass);
    Services().StatusLine(2, text);
    const int keptAuto = library.AutoRecalc;
    library.AutoRecalc = 1;
    if (library.RATE) library.RecalcRange(1, library.Rows, library.RATE, library.RATE);
    library.AutoRecalc = keptAuto;
    Services().Yield();
    if (Services().AbortRequested()) return false;
  }
  return true;
}

// Every section recalculated from the new rates. False when the user
// stopped it.
bool RerateSections(PROJECT& project) {
  char text[200];
  for (int s = 1; s <= project.SectionCount(); ++s) {
    Services().Yield();
    if (Services().AbortRequested()) return false;
    if (!project.SectionFileExists(s)) continue;
    EWS sheet(&project, -1, s);
    if (sheet.ParmsFailed || !sheet.Open(RF_UPDATE)) continue;
    std::snprintf(text, sizeof text, "Section '%s'-'%s'", project.SectionCode(s).c_str(),
                  project.SectionName(s).c_str());
    Services().StatusLine(2, text);
    sheet.AutoRecalc = 1;
    sheet.Recalculate();
    sheet.Close();
  }
  return true;
}

// The project's totals and section list after the new rates.
void TidyUp(PROJECT& project) {
  project.CommitPendingResources();
  Services().StatusLine(2, "Tidying Up");
  project.UpdateTotals(0);
  if (project.SectionList && project.SectionList->Open(RF_UPDATE)) {
    project.SectionList->AutoRecalc = 1;
    project.SectionList->Recalculate();
    project.SectionList->Close();
  }
}

// The re-rating itself, with the library open for update.
void Rerate(PROJECT& project, RCF& library) {
  VettingCommands().BeginBulkOperation(project);
  Services().BeginWait();
  project.Rerating = 1;
  char text[200];
  std::snprintf(text, sizeof text, "- Re-Rating '%s' -", project.JobCodeText);
  Services().StatusLine(1, text);
  UpdateExchangeRates(project, library);
  bool stopped = !RerateComposites(project, library);
  Services().StatusLine(3, "");
  if (!stopped) stopped = !RerateSections(project);
  project.Rerating = 0;
  library.Close();
  TidyUp(project);
  VettingCommands().ClearWindow(project);
  Services().EndWait();
  // What was done stays done, but the user must know the rates are not
  // all current.
  if (stopped) Services().Inform("Re-Rating STOPPED,The project has been only partly re-rated");
  ShowReady();
}

}  // namespace

void RerateProject(PROJECT& project) {
  const int sheetsExisted = project.SheetsExist;
  project.SetFlagFile(PROJECT::kNoDistributions, 1);
  project.SetFlagFile(PROJECT::kNoCollectResources, 1);
  if (project.SheetsExist) WarnVettingSheetsNotUpdated();
  CloseSheets(project);
  if (project.Locked || !project.Lock(CONTROLLOCK::kExclusive)) {
    PROJECT::ReportInUse(3);
    project.Lock(CONTROLLOCK::kShared);
    return;
  }
  project.SheetsExist = 0;
  RCF* library = project.OwnResources;
  if (!library || library->ParmsFailed || !library->Open(RF_UPDATE))
    Services().ShowError("RC File Unavailable - Aborting");
  else Rerate(project, *library);
  project.Lock(CONTROLLOCK::kShared);
  project.SheetsExist = sheetsExisted;
  project.Changed = 1;
}
