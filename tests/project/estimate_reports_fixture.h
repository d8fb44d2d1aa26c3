// The fixture of the estimate report tests: a bill project with workups, a
// section list that carries the columns the summary refreshes, and printers
// that record what they draw.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "print/print_fixture.h"
#include "print/print_services.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/recording_device.h"
#include "project/project.h"
#include "worksheet/fmt.h"

namespace reportstest {

class ReportsTest : public billtest::BillTest {
 protected:
  void SetUp() override {
    billtest::BillTest::SetUp();
    SetPrintServices(&print);
    SetPrinterDefaults(&defaults);
    ResetPrinterSetup();
  }
  void TearDown() override {
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    SetPrinterDefaults(nullptr);
    billtest::BillTest::TearDown();
  }
  PROJECT* Build() {
    std::vector<fixture::SECTION> sections = exporttest::Sections();
    fixture::ITEM steel = billtest::Item("A/4", 2.345, 100, "T");
    steel.Lines = {"Steel"};
    fixture::ITEM built = billtest::Item("A/3", 4, 0, "m2");
    built.Lines = {"Built up rate"};
    built.RateWorkup = {{"R1", 2}, {"R2", 3}};
    sections[0].Items.push_back(steel);
    sections[0].Items.push_back(built);
    // The section list carries the columns the summary refreshes.
    fixture::FIXTUREPROJECT& fp = builder->CreateProject("BILL", "Bill items");
    fixture::WriteParms(fp.ProjectFolder + "BILL.SECTIONPARMS", fixture::SectionColumnsWithMarkups());
    // (Narrower names keep its records within the project's record length.)
    std::vector<fixture::COLUMN> codes = fixture::CodeListColumns();
    codes[1].Width = 10;
    codes.push_back(fixture::NumberColumn("DJC", 10, 'c', 1, 0, "", 3));
    codes.push_back(fixture::NumberColumn("COST", 10, 'c', 1, 0, "", 3));
    codes.push_back(fixture::NumberColumn("%COST", 6, '2', 1));
    codes.push_back(fixture::NumberColumn("RATE", 8, 'r', 0, 0, "", 2));
    fixture::WriteParms(fp.ProjectFolder + "BILL.CODELISTPARMS", codes);
    fp.LoadMasters();
    if (!builder->WriteResources(fp, billtest::Resources()) || !builder->WriteSections(fp, sections)) return nullptr;
    builder->Projects.clear();
    InstallProjectServices();
    project = Load("BILL");
    if (!project) return nullptr;
    project->FirstSection = 1;
    project->LastSection = 2;
    project->Decimals[0] = 0;
    return project;
  }
  // A fresh printer for the next job (the set-up keeps the last one chosen).
  RECORDINGDEVICE* GivePrinter() {
    ResetPrinterSetup();
    auto d = std::make_unique<RECORDINGDEVICE>();
    RECORDINGDEVICE* raw = d.get();
    print.nextDevice = std::move(d);
    return raw;
  }
  // The texts drawn, page by page.
  static std::vector<std::string> Pages(const RECORDINGDEVICE& dev) {
    std::vector<std::string> pages;
    for (const std::string& line : dev.log) {
      if (line == "startpage") pages.emplace_back();
      else if (line.rfind("text ", 0) == 0 && !pages.empty()) {
        // "text x y <text>"
        size_t a = line.find(' ', 5);
        size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b != std::string::npos) pages.back() += line.substr(b + 1) + "\n";
      }
    }
    return pages;
  }
  static bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }
  std::string ListCell(int row, const char* column) {
    FMT& list = *project->SectionList;
    if (!list.Open(RF_READ)) return "<closed>";
    std::string text = list.PeekCell(row, list.FindColumn(column));
    list.Close();
    return text;
  }

  // A printer whose characters are as wide as the installed font's.
  printtest::SPANDEVICE* GiveSpanPrinter(int horz = 4800, int vert = 6600) {
    ResetPrinterSetup();
    auto d = std::make_unique<printtest::SPANDEVICE>(horz, vert, 600, kInstalledFontWidth);
    printtest::SPANDEVICE* raw = d.get();
    print.nextDevice = std::move(d);
    print.WidthPercent = kInstalledFontWidth;
    return raw;
  }
  static constexpr int kInstalledFontWidth = 57;

  printtest::CHECKINGPRINT print;
  PRINTERDEFAULTS defaults;
};

}  // namespace reportstest
