// Fixtures of the bill-item, resource analysis and distribution tests: a
// project "BILL" whose section sheets carry the markup columns, a small
// resource library, and helpers that write raw rows and patch cells of a
// loaded project's section sheets.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/recfile.h"
#include "project/bqitem.h"
#include "project_fixture.h"
#include "worksheet/cell_text.h"

namespace billtest {

using CELLS = std::vector<std::pair<const char*, std::string>>;

// R1 labour 10, R2 material 4, R3 labour escalation 2, R4 labour of
// sub-category 01 at 20, C1 a composite of one R1 and two R2 (18 a unit).
inline std::vector<fixture::RESOURCE> Resources() {
  return {{"R1", "LA", "Labourer", "hr", 10, "", {}},
          {"R2", "MA", "Bricks", "nr", 4, "", {}},
          {"R3", "LAES", "Labour escalation", "hr", 2, "", {}},
          {"R4", "LA01", "Site labour", "hr", 20, "", {}},
          {"C1", "+", "Brick wall", "m2", 0, "", {{"R1", 1}, {"R2", 2}}}};
}

// A one-line item of the builder: reference, quantity, rate.
inline fixture::ITEM Item(const char* ref, double quantity, double rate, const char* unit = "m2") {
  fixture::ITEM item;
  item.Ref = ref;
  item.Lines = {std::string("Item ") + ref};
  item.Unit = unit;
  item.Quantity = quantity;
  item.Rate = rate;
  return item;
}

class BillTest : public projecttest::ProjectTest {
 protected:
  // Writes "BILL" with the sections and loads it (null when it did not).
  PROJECT* MakeProject(const std::vector<fixture::SECTION>& sections,
                       std::vector<fixture::COLUMN> columns = fixture::SectionColumnsWithMarkups(),
                       const std::function<void(fixture::FIXTUREPROJECT&)>& more = nullptr) {
    fixture::FIXTUREPROJECT& fp = builder->CreateProject("BILL", "Bill items");
    fixture::WriteParms(fp.ProjectFolder + "BILL.SECTIONPARMS", columns);
    fp.LoadMasters();
    if (!builder->WriteResources(fp, Resources()) || !builder->WriteSections(fp, sections)) return nullptr;
    if (more) more(fp);
    builder->Projects.clear();
    InstallProjectServices();
    project = Load("BILL");
    return project;
  }
  // Replaces section's rows by raw rows (column name, text); a row without
  // cells is a blank row.
  void WriteRows(int section, const std::vector<CELLS>& rows) {
    EWS sheet(project, -1, section);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    while (sheet.Rows > 1 && sheet.GotoRow(sheet.Rows) && sheet.DeleteRow()) {
    }
    sheet.GotoRow(1);
    for (int c = 1; c <= sheet.Parms.Columns(); ++c) sheet.SetCell(1, c, "");
    for (size_t i = 0; i < rows.size(); ++i) {
      int r = 1;
      if (i > 0) {
        sheet.GotoRow(sheet.Rows);
        sheet.ClearRecordBuffer();
        sheet.AddRecord();
        r = sheet.Rows;
      }
      for (const auto& [name, text] : rows[i]) sheet.SetCell(r, sheet.FindColumn(name), text.c_str());
    }
    sheet.WriteHeader();
    sheet.Close();
  }
  void SetCells(int section, int row, const CELLS& cells, int recalc = 0) {
    EWS sheet(project, -1, section);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    for (const auto& [name, text] : cells) sheet.SetCell(row, sheet.FindColumn(name), text.c_str());
    if (recalc) sheet.RecalcRange(row, row, 1, sheet.Parms.Columns());
    sheet.WriteHeader();
    sheet.Close();
  }
  std::string Cell(int section, int row, const char* name) {
    EWS sheet(project, -1, section);
    if (!sheet.Open(RF_READ)) return "<closed>";
    std::string text = sheet.PeekCell(row, sheet.FindColumn(name));
    sheet.Close();
    return text;
  }
  double Value(int section, int row, const char* name) {
    EWS sheet(project, -1, section);
    if (!sheet.Open(RF_READ)) return -999999;
    double v = sheet.CellValue(row, sheet.FindColumn(name));
    sheet.Close();
    return v;
  }
  int Errors(const std::string& start) const {
    int n = 0;
    for (const auto& call : services.Calls)
      if ((call.what == "error" || call.what == "inform") && call.text.rfind(start, 0) == 0) ++n;
    return n;
  }
  // The program did not end on a fatal condition (a read of row 0 would).
  int Ended() const { return services.Ended; }

  PROJECT* project = nullptr;
};

}  // namespace billtest
