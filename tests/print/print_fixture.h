// Shared set-up of the print engine tests: a recording printer chosen in the
// print dialog, recording services, a small project and a column report run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "print/page.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/print_services.h"
#include "print/recording_device.h"

class TESTPROJECT : public PRINTPROJECT {
 public:
  std::string JobCode() const override { return jobCode; }
  std::string Folder() const override { return folder; }
  std::string Title() const override { return "Riverside Clinic"; }
  std::string SubTitle() const override { return "Phase 2"; }
  std::string Location() const override { return "Leeds"; }
  std::string BidCurrency() const override { return "GBP"; }
  std::string Estimator() const override { return "A. Surveyor"; }
  std::string SectionName(int s) const override { return "Section " + std::to_string(s); }
  int PreviewChoice() const override { return preview; }
  int GenerateCsvFile() const override { return csv; }
  std::string CsvFileName() const override { return csvName; }

  std::string jobCode = "J123";
  std::string folder = "/tmp/";
  int preview = 0;
  int csv = 0;
  std::string csvName;
};

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPrintServices(&services);
    *defaults = PRINTERDEFAULTS();
    SetPrinterDefaults(defaults.get());
    ResetPrinterSetup();
  }
  void TearDown() override {
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    SetPrinterDefaults(nullptr);
  }
  // Hands the next print dialog a recording printer; returns it.
  RECORDINGDEVICE* GivePrinter(int horz = 4800, int vert = 6600, int ppi = 600, int colours = 2) {
    auto d = std::make_unique<RECORDINGDEVICE>(horz, vert, ppi, colours);
    RECORDINGDEVICE* raw = d.get();
    services.nextDevice = std::move(d);
    return raw;
  }

  PRINTSERVICES services;
  std::unique_ptr<PRINTERDEFAULTS> defaults = std::make_unique<PRINTERDEFAULTS>();
};

// A column report of rows list rows with columns Code, Amount; returns the
// page count the job reached.
struct ReportRun {
  int pages = 0;
  int layoutOk = 0;
};

inline ReportRun RunReport(PRINTJOB& job, int rows, const char* code = "Item") {
  ReportRun r;
  if (!job.StartDoc(0)) return r;
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* heads[2];
  PAGEPART* lists[2];
  r.layoutOk = page->LayoutColumnReport("Listing", 0, 0, heads, lists, 1, 2, "Code,Amount", "20,20", 0);
  if (r.layoutOk) {
    lists[1]->InitCells(1, lists[1]->CellCount(), *job.font, kBlack, 1, kJustifyRight);
    for (int i = 0; i < rows; ++i) {
      if (page->currentListRow == page->listRowsPerPage) {
        if (!job.PageBreak()) break;
      }
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s %d", code, i + 1);
      lists[0]->Cell(page->currentListRow + 1).SetText(buf);
      lists[1]->Cell(page->currentListRow + 1).SetNumber(i + 1);
      ++page->currentListRow;
    }
  }
  job.EndPage();
  r.pages = job.pageNumber;
  delete page;
  job.End();
  return r;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
