// Fixtures of the generation tests: a project "VET" whose rate workups carry
// a reference, a package code and a flag column, a small library with a
// composite, a subcontract list, helpers that replace a section's rows and
// build workup chains (nested ones too) under a cell, and readers of the
// vetting sheets and the error report.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "project/bill_fixture.h"
#include "vetting/vetgen.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_services.h"

namespace vetgentest {

using billtest::CELLS;

// One workup line and the workups nested under its rate or cost.
struct WLINE {
  CELLS Cells;
  std::vector<WLINE> Rate, Cost;
};

// R1 labour 10 (package GROUND in the library), R2 bricks 4 (no package),
// C1 a composite of one R1 and two R2.
inline std::vector<fixture::RESOURCE> Resources() {
  return {{"R1", "LA", "Labourer", "hr", 10, "GROUND", {}},
          {"R2", "MA", "Bricks", "nr", 4, "", {}},
          {"C1", "+", "Brick wall", "m2", 0, "", {{"R1", 1}, {"R2", 2}}}};
}

inline std::vector<fixture::COLUMN> WorkupColumns() {
  std::vector<fixture::COLUMN> c = fixture::RateColumns();
  c.push_back(fixture::TextColumn("BQREF", 10));
  c.push_back(fixture::TextColumn("SCDE", 8));
  c.push_back(fixture::TextColumn("F", 3));
  return c;
}

inline std::vector<fixture::PACKAGE> Packages() {
  return {{"ROOF", "Roofing", {{"Apex Roofs", 4000, 0, "", ""}, {"Slate & Co", 4200, 5, "", ""}}},
          {"GROUND", "Groundworks", {{"Deepdig", 900, 0, "", ""}}},
          {"BRICK", "Brickwork", {{"Cornerstone", 700, 0, "", ""}}}};
}

// Records every status line; sets the abort flag when a chosen status
// text is shown, to stop the run at a known point.
class STOPPINGSERVICES : public RECORDINGSERVICES {
 public:
  std::string StopAt;
  // Told every status text, to change the world at a known point.
  std::function<void(const std::string&)> OnStatus;
  void StatusLine(int line, const std::string& text) override {
    RECORDINGSERVICES::StatusLine(line, text);
    if (!StopAt.empty() && text == StopAt) Abort = 1;
    if (OnStatus) OnStatus(text);
  }
};

class VetGenTest : public billtest::BillTest {
 protected:
  void SetUp() override {
    BillTest::SetUp();
    SetWsServices(&stopping);
    SetVetGenUi(&ui);
  }
  void TearDown() override {
    SetVetGenUi(nullptr);
    BillTest::TearDown();
  }
  // Writes "VET" with the sections, the library and the packages, then
  // loads it.
  PROJECT* Make(const std::vector<fixture::SECTION>& sections,
                const std::vector<fixture::PACKAGE>& packages = Packages()) {
    fixture::FIXTUREPROJECT& fp = builder->CreateProject("VET", "Vetting generation");
    // Rate workups with a reference, a package and a flag, read again by the
    // masters (the project's record length follows the wider rate workup).
    fixture::WriteParms(fp.ProjectFolder + "VET.RATEPARMS", WorkupColumns());
    fp.LoadMasters();
    if (!builder->WriteResources(fp, Resources()) || !builder->WriteSections(fp, sections)) return nullptr;
    if (!packages.empty() && !builder->WriteSubcontracts(fp, packages)) return nullptr;
    builder->Projects.clear();
    InstallProjectServices();
    project = Load("VET");
    return project;
  }
  std::string Vetting() const { return Folder("VET") + "Vetting/"; }
  std::string Report() const { return root + "Vetting Error Report"; }

  // Writes the rows over a section's rows from the first; rows left over
  // are emptied (an empty row ends no item and starts none).
  void Rows(int section, const std::vector<CELLS>& rows) {
    EWS sheet(project, -1, section);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    const int n = std::max<int>(static_cast<int>(rows.size()), sheet.Rows);
    for (int r = 1; r <= n; ++r) {
      if (r > sheet.Rows) {
        sheet.GotoRow(sheet.Rows);
        sheet.ClearRecordBuffer();
        ASSERT_TRUE(sheet.AddRecord());
      }
      for (int c = 1; c <= sheet.Parms.Columns(); ++c) sheet.SetCell(r, c, "");
      if (r <= static_cast<int>(rows.size()))
        for (const auto& [name, text] : rows[r - 1]) sheet.SetCell(r, sheet.FindColumn(name), text.c_str());
    }
    sheet.WriteHeader();
    sheet.Close();
  }
  // Builds a workup chain under a cell of a section row.
  void Chain(int section, int row, const char* column, const std::vector<WLINE>& lines) {
    EWS sheet(project, -1, section);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    Fill(sheet, row, column, lines);
    sheet.WriteHeader();
    sheet.Close();
  }
  static void Fill(WS& parent, int row, const char* column, const std::vector<WLINE>& lines) {
    parent.GotoRow(row);
    parent.CurrentColumn = parent.FindColumn(column);
    WS* child = parent.LinkCellToNewSheet(nullptr, 0);
    ASSERT_NE(child, nullptr);
    int used = 0;
    for (const WLINE& l : lines) {
      int r = 1;
      if (used++) {
        child->GotoRow(child->Rows);
        child->ClearRecordBuffer();
        child->AddRecord();
        r = child->Rows;
      } else {
        child->GotoRow(1);
      }
      for (const auto& [name, text] : l.Cells) child->SetCell(r, child->FindColumn(name), text.c_str());
      child->RecalcRange(r, r, 1, child->Parms.Columns());
      if (!l.Rate.empty()) Fill(*child, r, "RATE", l.Rate);
      if (!l.Cost.empty()) Fill(*child, r, "COST", l.Cost);
    }
    child->WriteHeader();
    FormulaServices().EndChildEdit(parent, child->SlotIndex >= 0 ? child->SlotIndex : 0);
    parent.GotoRow(row);
    parent.RecalcRange(row, row, 1, parent.Parms.Columns());
  }

  size_t spillAbove = 0;  // when set, the generator's SpillAbove
  unsigned consolidationThreads = 0;  // the generator's ConsolidationThreads
  // Runs a generator on the current project.
  int Run() {
    VETGEN gen(project);
    gen.ErrorReportName = Report();
    if (spillAbove) gen.SpillAbove = spillAbove;
    gen.ConsolidationThreads = consolidationThreads;
    const int result = gen.Generate();
    last = {gen.Built, gen.NotRebuilt, gen.ErrorCount, gen.GrandTotal};
    if (result) project = CurrentProject;
    return result;
  }
  std::string ReportText() const { return projecttest::ReadBytes(Report()); }
  std::string Collection(const std::string& code) const {
    return projecttest::ReadBytes(Vetting() + "Collection." + code);
  }
  std::string SheetBytes(const std::string& code) const { return projecttest::ReadBytes(Vetting() + "VET." + code); }
  // Rows of a vetting sheet, columns 1..last as texts.
  std::vector<std::vector<std::string>> Sheet(const std::string& code, int last = 11) {
    std::vector<std::vector<std::string>> out;
    VETSHEET sheet(project, code);
    if (!sheet.DataFileExists() || !sheet.Open(RF_READ)) return out;
    for (int r = 1; r <= sheet.Rows; ++r) {
      std::vector<std::string> row;
      for (int c = 1; c <= last; ++c) row.push_back(sheet.PeekCell(r, c));
      out.push_back(row);
    }
    sheet.Close();
    return out;
  }
  std::vector<std::string> Messages(const std::string& what) const { return stopping.Texts(what); }
  bool Shown(const std::string& what, const std::string& text) const {
    for (const std::string& t : stopping.Texts(what))
      if (t == text) return true;
    return false;
  }

  struct LASTRUN {
    std::vector<std::string> Built, NotRebuilt;
    int Errors = 0;
    double Total = 0;
  } last;
  STOPPINGSERVICES stopping;
  RECORDINGVETGENUI ui;
};

// A one-line bill item.
inline fixture::ITEM Item(const char* ref, double quantity, double rate, const char* scde, const char* unit = "m2") {
  fixture::ITEM item = billtest::Item(ref, quantity, rate, unit);
  item.Subcontract = scde;
  return item;
}

}  // namespace vetgentest
