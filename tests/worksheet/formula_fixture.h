// Fixture of the formula engine tests: a scratch folder, parameter files
// written from their layout, a project with workup masters, formula services
// with project variables, and sheets filled through the store's own calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "support/datafile_reader.h"
#include "parms_file_bytes.h"
#include "worksheet/formula_services.h"
#include "worksheet/parms.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace formulatest {

// Column parameters; numbers by default.
struct COL : parmsfile::PARMSCOLUMN {
  // A column is usually given as a short brace list, with the remaining arguments left at their
  // defaults: {"D", 12, 0} is 12 wide with as 0, and {"A"} is 10 wide with as 1 and code '2'.
  COL(std::string n, int w = 10, int as = 1, int totals = 0, int link = 0, std::string f = "", char c = '2')
      : PARMSCOLUMN{std::move(n), w, as, totals, link, std::move(f), c} {}
};

inline std::string ParmsBytes(const std::vector<COL>& cols) {
  // Copying the range keeps just the PARMSCOLUMN part of each COL; COL adds no fields, so nothing
  // is lost.
  return parmsfile::ParmsFileBytes(std::vector<parmsfile::PARMSCOLUMN>(cols.begin(), cols.end()));
}

using parmsfile::WriteFile;

class PROJECTDOUBLE : public WSPROJECT {
 public:
  std::string folder;
  // These pointers are not owned. The objects live in the fixture's own list of masters, which
  // SetMaster fills.
  std::map<int, const PARMS*> masters;
  int workupLength = 0;
  std::string JobCode() override { return "JOB"; }
  std::string Folder() override { return folder; }
  std::string SchedulesFolder() override { return folder + "SCHEDULES/"; }
  // count comes first because indexing a missing kind would insert a null entry; a kind without a
  // master gives null.
  const PARMS* MasterParms(int kind) override { return masters.count(kind) ? masters[kind] : nullptr; }
  int WorkupRecordLength() override { return workupLength; }
  int ReadOnly() override { return 0; }
  void OnParmsLoaded(PARMS&) override {}
  std::string SectionName(int section) override { return "Section " + std::to_string(section); }
  int IsSectionList(const WS*) override { return 0; }
  int SectionFileExists(int) override { return 0; }
  void AddScheduleUse(int, int) override {}
  int quantityDecimals = 3;  // what "q" gives
  // A digit stands for itself, so '6' gives 6; any code not listed here gives 2.
  int DecimalPlaces(char code) override {
    if (code == 'q') return quantityDecimals;
    if (code == 'r' || code == 'c') return 2;
    return code >= '0' && code <= '9' ? code - '0' : 2;
  }
};

class SERVICESDOUBLE : public FORMULASERVICES {
 public:
  std::map<std::string, std::string> variables;
  double area = 0;
  // An unknown name returns 0 and leaves value as the caller had it.
  int Variable(WS&, const std::string& name, std::string& value) override {
    auto it = variables.find(name);
    if (it == variables.end()) return 0;
    value = it->second;
    return 1;
  }
  double GrossFloorArea(WS&) override { return area; }
};

// A window that counts what is drawn.
class WINDOWDOUBLE : public WSWINDOW {
 public:
  int cells = 0, totals = 0;
  void DrawCell(int, int, int) override { ++cells; }
  void DrawColumnTotal(int) override { ++totals; }
  void RefreshTotals() override {}
  void DrawItemRateAndCost() override {}
  void LoadEditBuffer() override {}
  void TraceLine(const std::string&, int) override {}
  int Selection(int&, int&, int&, int&) override { return 0; }
  void ClearRecalcMarker() override {}
  void DefaultRect(int& l, int& t, int& r, int& b) override { l = t = 0, r = b = 100; }
  void GetScreenRect(int& l, int& t, int& r, int& b) override { l = t = 0, r = b = 100; }
  void SetScreenRect(int, int, int, int) override {}
  int FindMatchCase() override { return 0; }
  void NoteFind(int, int, int) override {}
};

class FormulaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the six X's, so the pattern has to be a writable array
    // and not a literal. The slash added afterwards lets paths be made by plain joining.
    char pattern[] = "/tmp/formulatestXXXXXX";
    dir = mkdtemp(pattern);
    dir += "/";
    project.folder = dir;
    std::filesystem::create_directories(dir + "SCHEDULES");
    SetWsServices(&recorder);
    SetFormulaServices(&services);
  }
  void TearDown() override {
    // Sheets close newest first, and as often as they were opened, while the services are still
    // set and their files still exist. The folder is removed last.
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
      while ((*it)->OpenCount > 0) (*it)->Close();
    sheets.clear();
    SetFormulaServices(nullptr);
    SetWsServices(nullptr);
    std::filesystem::remove_all(dir);
  }

  // Column parameters of a workup kind, as the project's master holds them.
  void SetMaster(int kind, const std::vector<COL>& cols) {
    std::string name = dir + (kind == WSK_QUANTITY ? "JOB.QUANTITYPARMS" : "JOB.RATEPARMS");
    WriteFile(name, ParmsBytes(cols));
    auto parms = std::make_unique<PARMS>();
    parms->SetFileName(name.c_str());
    ASSERT_EQ(1, parms->Load());
    // The raw pointer stays good after the move below, since moving a unique_ptr does not move the
    // object it holds. A failed load returns at the assertion above, so no master is registered.
    project.masters[kind] = parms.get();
    // The longest master decides, whatever order the kinds are set in.
    project.workupLength = std::max<int>(project.workupLength, parms->recordLength);
    masters.push_back(std::move(parms));
  }

  // An open sheet with the columns and rows of cell texts (written without
  // recalculation).
  WS& Sheet(const std::string& name, const std::vector<COL>& cols, const std::vector<std::vector<std::string>>& rows,
            int kind = WSK_GENERIC) {
    std::string parms = dir + name + ".PARMS";
    WriteFile(parms, ParmsBytes(cols));
    auto ws = std::make_unique<WS>();
    ws->Define(&project, kind, (dir + name).c_str(), parms.c_str(), "Test");
    // From here MasterParms gives null for this kind, also while Init runs, so a master set
    // earlier in the test is not offered to the sheet.
    if (kind >= 2 && kind <= 5) project.masters.erase(kind);
    EXPECT_EQ(1, ws->Init());
    ws->FindStandardColumns();
    EXPECT_EQ(1, ws->Open(RF_UPDATE));
    Fill(*ws, rows);
    sheets.push_back(std::move(ws));
    // The reference stays valid when later sheets are added, because the vector holds pointers and
    // the WS objects do not move.
    return *sheets.back();
  }

  static void Fill(WS& ws, const std::vector<std::vector<std::string>>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
      // Rows that exist are overwritten, and one is appended when the list runs past the end. With
      // one row present and three given, the first is written in place and two are added. Empty
      // texts are written too, so a second Fill can blank cells.
      if (static_cast<int>(r) + 1 > ws.Rows) {
        ws.GotoRow(ws.Rows);
        ws.ClearRecordBuffer();
        ws.AddRecord();
      }
      for (size_t c = 0; c < rows[r].size(); ++c)
        ws.SetCell(static_cast<int>(r) + 1, static_cast<int>(c) + 1, rows[r][c].c_str());
    }
  }

  static std::string Text(WS& ws, int row, int column) {
    // This leaves the sheet on the row that was read.
    ws.GotoRow(row);
    // The length is capped at width - 1, so reading stops within the cell even if no zero byte is
    // found.
    return std::string(ws.CellPtr(column), strnlen(ws.CellPtr(column), ws.Parms.width[column] - 1));
  }

  static void SetFormula(WS& ws, int column, const std::string& formula) {
    std::snprintf(ws.Parms.formula[column], PARMS::kFormulaSize, "%s", formula.c_str());
    // What was worked out from the previous formulas must be renewed after each change. The change
    // is made in memory; the parameter file keeps its old formula.
    ws.Parms.ComputeUsed();
  }

  std::string dir;
  PROJECTDOUBLE project;
  SERVICESDOUBLE services;
  RECORDINGSERVICES recorder;
  std::vector<std::unique_ptr<PARMS>> masters;
  // Declared last and so destroyed first, while the project and services the sheets use still
  // exist.
  std::vector<std::unique_ptr<WS>> sheets;
};

}  // namespace formulatest
