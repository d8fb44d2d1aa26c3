// The estimate summary report: the general summary of the sections in the
// print range, printed from the section list after its totals, percentages
// and rates are refreshed, then each section's own sheet.
#include <memory>
#include <string>

#include "base/recfile.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "project/project.h"
#include "ui/draw.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/ws_services.h"

void PROJECT::PrintSummary() {
  MisformedItems = 0;
  {
    PRINTJOB job(&PrintSide, 92, 0);
    job.preview = PreviewChoice;
    job.font = &PrinterDefaults().generalFont;
    SummaryJob = &job;
    if (job.StartDoc(1)) {
      PrintGeneralSummary();
      for (int s = FirstSection; s <= LastSection && !Services().AbortRequested(); ++s) {
        if (job.Abandoned()) break;
        PrintSectionSummary(s);
      }
      job.End();
    }
    SummaryJob = nullptr;
  }
  if (MisformedItems) ReportMisformedBillItems();
}

int PROJECT::RefreshSectionList(int withMarkups) {
  if (!SectionList) return 0;
  FMT& list = *SectionList;
  Services().StatusLine(2, "Recalculating the Section Codes Worksheet");
  if (!list.Open(RF_UPDATE)) return 0;
  // The refreshed totals go in even when the project is "ProjectLocked":
  // they are derived figures, and the bid bill prints from them.
  const int keptReadOnly = list.ReadOnly;
  list.ReadOnly = 0;
  const int djc = list.FindColumn("DJC"), cost = list.FindColumn("COST");
  const int percent = list.FindColumn("%COST"), rate = list.FindColumn("RATE"), qty = list.FindColumn("QTY");
  const int amount = withMarkups ? cost : djc;
  const int sections = SectionCount();
  auto writeRate = [&](int s) {
    if (rate <= 0) return;
    const double value = SectionValue(s);
    list.SetCellValue(value != 0 ? StoredSectionTotal(s) / value : 0.0, s, rate);
  };
  for (int s = 1; s <= sections && s <= list.Rows; ++s) {
    if (!SectionFileExists(s)) continue;
    if (djc > 0) list.SetCellText("", s, djc);
    if (cost > 0) list.SetCellText("", s, cost);
    const double total = StoredSectionTotal(s);
    if (amount > 0) list.SetCellValue(total, s, amount);
    if (percent > 0) list.SetCellValue(ProjectTotal != 0 ? total / ProjectTotal * 100.0 : 0.0, s, percent);
    writeRate(s);
  }
  list.Recalculate();
  // A list whose rate is worked out by its own formula gets the rate of
  // every section again after the recalculation.
  if (rate > 0 && cost > 0 && qty > 0)
    for (int s = 1; s <= sections && s <= list.Rows; ++s) writeRate(s);
  list.ReadOnly = keptReadOnly;
  return 1;
}

void PROJECT::PrintGeneralSummary() {
  PRINTJOB* job = SummaryJob;
  if (!job) return;
  std::snprintf(job->sheetPrefix, sizeof job->sheetPrefix, "%s", "GS/");
  if (IncludeMarkups) CollectDistributions();
  if (PrintCostCategories) {
    CalcCCBreakdowns(FirstSection, LastSection);
    if (Categories.Amount[7] != 0) Services().Inform("This report will not balance,as there are 'OTHER' CC costs");
  }
  UpdateTotals(IncludeMarkups);
  if (!SectionList) return;
  const int opened = RefreshSectionList(IncludeMarkups);
  FMT& list = *SectionList;
  if (opened) {
    // The general summary is the section list's own print, over the range.
    list.Print(job, &PrinterDefaults().generalFont, "GENERAL SUMMARY", FirstSection, LastSection, 0, PreviewChoice);
    list.Close();
  }
}

void PROJECT::PrintSectionSummary(int section) {
  PRINTJOB* job = SummaryJob;
  if (!job || !SectionFileExists(section)) return;
  EWS sheet(this, -1, section);
  if (sheet.ParmsFailed || !sheet.Open(RF_READ)) return;
  job->pageNumber = 0;
  const std::string title = sheet.Title;
  sheet.Print(job, &PrinterDefaults().generalFont, title.c_str(), 1, sheet.Rows, 0, PreviewChoice);
  sheet.Close();
}
