// The vetting reports' fixture: a loaded demonstration project with a
// subcontract list and vetting sheets written through the engine, a
// recording printer, and the preview pages read back cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "print/page.h"
#include "print/print_fixture.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/recording_device.h"
#include "project/project_fixture.h"
#include "support/sample_quotes.h"
#include "vetting/vetting_reports.h"
#include "vetting/vetting_sheets.h"

namespace vettest {

// The number a printed figure reads as: the amounts of the reports are set
// with their thousands separators ("1,500.00").
inline double Figure(std::string text) {
  std::erase(text, ',');
  return std::stod(text);
}

// A preview page as text: the header's cells and the list's columns.
struct PAGESHOT {
  std::vector<std::string> Header;
  std::vector<std::string> Headings;  // second title line of each column
  std::vector<std::vector<std::string>> Columns;
  std::vector<std::vector<int>> Numeric;
  std::vector<std::vector<COLOUR>> Backgrounds;
  std::string At(int column, int line) const { return Columns[static_cast<size_t>(column - 1)][static_cast<size_t>(line)]; }
};

// Also checks each preview page's drawing (Faults).
class CAPTURINGPRINT : public printtest::CHECKINGPRINT {
 public:
  void RunPreview(PRINTJOB& job) override {
    printtest::CHECKINGPRINT::RunPreview(job);
    Pages.clear();
    for (int i = 1; i < kPreviewSlots && PreviewPages[i]; ++i) {
      PAGE& p = *PreviewPages[i];
      PAGESHOT shot;
      if (p.header)
        for (int c = 1; c <= p.header->CellCount(); ++c) shot.Header.emplace_back(p.header->Cell(c).GetText());
      const int n = static_cast<int>(p.listParts.size());
      for (int c = 0; c < n; ++c) {
        PAGEPART* h = p.Part(1 + c + (p.header ? 0 : -1));
        shot.Headings.emplace_back(h && h->CellCount() >= 2 ? h->Cell(2).GetText() : "");
        std::vector<std::string> texts;
        std::vector<int> numeric;
        std::vector<COLOUR> backs;
        if (PAGEPART* l = p.listParts[static_cast<size_t>(c)])
          for (int r = 1; r <= l->CellCount(); ++r) {
            texts.emplace_back(l->Cell(r).GetText());
            numeric.push_back(l->Cell(r).numeric);
            backs.push_back(l->Cell(r).background);
          }
        shot.Columns.push_back(texts);
        shot.Numeric.push_back(numeric);
        shot.Backgrounds.push_back(backs);
      }
      Pages.push_back(shot);
    }
  }
  std::vector<PAGESHOT> Pages;
};

// Stops the run once it has yielded a given number of times.
class STOPPINGSERVICES : public RECORDINGSERVICES {
 public:
  void Yield() override {
    if (StopAfter >= 0 && ++Yields > StopAfter) Abort = 1;
  }
  int StopAfter = -1, Yields = 0;
};

using printtest::SPANDEVICE;

class ANSWERINGHOOKS : public vetreports::REPORTHOOKS {
 public:
  int RunOptionsDialog(PROJECT&) override {
    ++Dialogs;
    return Answer;
  }
  void RaiseMainWindow() override {}
  void TransferAcceptedQuotes(PROJECT&) override { Calls.push_back("transfer"); }
  void PrintSummary(PROJECT& p) override {
    Calls.push_back("summary markups=" + std::to_string(p.IncludeMarkups) + " vetted=" + std::to_string(p.UseVettedAmounts));
  }
  int Answer = 2, Dialogs = 0;
  std::vector<std::string> Calls;
};

struct LINE {
  std::string Ref, Description, Unit, Qty, Estimated, Accepted;
  std::vector<std::string> Amounts;  // subcontractors 1..n
};

// The program's host answers the names of a vetting sheet's headings from
// the subcontract list; so does this one.
class NAMINGHOST : public RECORDINGPROJECTHOST {
 public:
  std::string SubcontractorName(PROJECT& project, WS& sheet, int subby) override {
    return SubbyNameOfSheet(&project, sheet, subby);
  }
};

class VettingReports : public projecttest::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    SetProjectHost(&naming);
    SetWsServices(&stopping);
    WriteDemo();
    SetPrintServices(&print);
    SetPrinterDefaults(&defaults);
    ResetPrinterSetup();
    vetreports::SetHooks(&hooks);
    project = Load();
    ASSERT_NE(project, nullptr);
    project->PreviewChoice = 1;
    GivePrinter();
  }
  void TearDown() override {
    vetreports::SetHooks(nullptr);
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    SetPrinterDefaults(nullptr);
    ProjectTest::TearDown();
  }
  void GivePrinter(bool landscape = false) {
    print.nextDevice = landscape ? std::make_unique<SPANDEVICE>(6600, 4800) : std::make_unique<SPANDEVICE>();
    ASSERT_TRUE(PrinterDialog());
  }
  SPANDEVICE& Printer() { return *dynamic_cast<SPANDEVICE*>(PrinterSetupData().device.get()); }
  // Rows of the subcontract list: code, name, then subcontractor names.
  void WriteList(const std::vector<std::vector<std::string>>& rows) {
    // The test's own packages only, not the demonstration's.
    std::filesystem::remove(vetting::SubcontractListPath(project->FolderText, project->JobCodeText));
    SCLIST list(project);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    bool first = true;
    for (const auto& r : rows) {
      if (!first || list.Rows != 1) {
        list.ClearRecordBuffer();
        ASSERT_TRUE(list.AddRecord());
      } else {
        ASSERT_TRUE(list.GotoRow(1));
      }
      first = false;
      const int row = list.CurrentRow;
      list.SetCell(row, 1, r[0].c_str());
      list.SetCell(row, 2, r[1].c_str());
      for (size_t k = 2; k < r.size(); ++k) list.SetCell(row, vetting::SubbyNameColumn(static_cast<int>(k) - 1), r[k].c_str());
      list.WriteRecord();
    }
    list.Close();
  }
  void WriteSheet(const std::string& code, const std::vector<LINE>& lines) {
    VETSHEET sheet(project, code);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    bool first = true;
    for (const LINE& l : lines) {
      if (!first || sheet.Rows != 1) {
        sheet.ClearRecordBuffer();
        ASSERT_TRUE(sheet.AddRecord());
      } else {
        ASSERT_TRUE(sheet.GotoRow(1));
      }
      first = false;
      const int r = sheet.CurrentRow;
      sheet.SetCell(r, sheet.BQREF, l.Ref.c_str());
      sheet.SetCell(r, sheet.DESCRIPTION, l.Description.c_str());
      sheet.SetCell(r, sheet.UNIT, l.Unit.c_str());
      sheet.SetCellText(l.Qty.c_str(), r, sheet.QTY);
      sheet.SetCellText(l.Estimated.c_str(), r, sheet.COST);
      sheet.SetCellText(l.Accepted.c_str(), r, sheet.AcceptedCostColumn());
      for (size_t k = 0; k < l.Amounts.size(); ++k)
        sheet.SetCellText(l.Amounts[k].c_str(), r, sheet.SubbyAmountColumn(static_cast<int>(k) + 1));
      sheet.WriteRecord();
    }
    sheet.Close();
  }
  // The usual list: unnamed rows at both ends, a package without a sheet
  // and a named row without a code between two with sheets.
  void WriteStandardPackages() {
    WriteList({{"", ""},
               {"EL", "Electrical", "Sparks Ltd", "Volt & Co"},
               {"PL", "Plumbing"},
               {"", "Gap"},
               {"RF", "Roofing", "Tiles R Us"},
               {"", ""}});
    WriteSheet("EL", {{"A1", "Cabling", "m", "100", "1000", "1200", {"1200", "1100"}},
                      {"A2", "Sockets", "nr", "10", "500", "400", {"400", "450"}}});
    WriteSheet("RF", {{"B1", "Tiling", "m2", "50", "2000", "2000", {"2000"}}});
    project->VettingFirst = 2;
    project->VettingLast = 5;
    project->VettingRangePreset = 1;
  }
  // The texts the printer was given, in drawing order, when a report was
  // printed rather than previewed.
  std::vector<std::string> DrawnTexts() {
    std::vector<std::string> out;
    auto* dev = dynamic_cast<RECORDINGDEVICE*>(PrinterSetupData().device.get());
    if (!dev) return out;
    for (const std::string& l : dev->log) {
      if (l.rfind("text ", 0) != 0) continue;
      // "text x y [b] [i] [u] text"
      size_t at = l.find(' ', l.find(' ', 5) + 1) + 1;
      for (const char* flag : {"b ", "i ", "u "})
        if (l.compare(at, 2, flag) == 0) at += 2;
      out.push_back(l.substr(at));
    }
    return out;
  }
  const PAGESHOT& OnlyPage() {
    EXPECT_EQ(print.Pages.size(), 1u);
    static PAGESHOT none;
    return print.Pages.empty() ? none : print.Pages[0];
  }
  int Lines(const PAGESHOT& p) { return static_cast<int>(p.Columns[0].size()); }

  // The sample OFFICE with its sheets generated and quoted, opened as
  // office, its print range every named package.
  void OpenQuotedOffice() {
    ASSERT_TRUE(builder->WriteOffice());
    builder->Projects.clear();
    InstallProjectServices();
    ASSERT_EQ(fixture::GenerateAndQuote(root, "OFFICE").Generated, 1);
    office = Load("OFFICE");
    ASSERT_NE(office, nullptr);
    int first = 0, last = 0;
    ASSERT_TRUE(vetreports::NamedRowRange(*office, first, last));
    office->VettingFirst = first;
    office->VettingLast = last;
  }

  STOPPINGSERVICES stopping;
  CAPTURINGPRINT print;
  PRINTERDEFAULTS defaults;
  ANSWERINGHOOKS hooks;
  NAMINGHOST naming;
  PROJECT* project = nullptr;
  PROJECT* office = nullptr;
};

}  // namespace vettest
