// The vetting details report (estimated against accepted, every line of a
// package's sheet) printed on the recording device for a package of about
// 100 pages and one of about 1,000. The counter "ratio" of the larger run is
// its time over the smaller one's, measured in the same run; the goal is
// at most 11 for ten times the pages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "base/recfile.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/print_services.h"
#include "print/recording_device.h"
#include "project/project.h"
#include "vetting/vetting_reports.h"
#include "vetting/vetting_sheets.h"
#include "bench_sheet.h"
// Built into the benchmarks by kinds_bench.cpp.
#include "../tests/support/fixture_builder.h"

namespace {

constexpr int kLinesPerPage = 80;  // more than a page holds: the page count is read back

struct REPORTPROJECT {
  std::string root;
  std::unique_ptr<PROJECT> project;
  int ok = 0;
  int row1000 = 0;

  REPORTPROJECT() {
    root = bench::ScratchFolder("brondel-vetreports");
    fixture::FIXTUREBUILDER builder(root);
    if (!builder.WriteDemonstration()) return;
    builder.Projects.clear();
    project = std::make_unique<PROJECT>("DEMO", root.c_str());
    if (!project->LoadFiles()) return;
    SCLIST list(project.get());
    if (!list.Open(RF_UPDATE) || !list.GotoRow(1)) return;
    list.SetCell(1, 1, "P100");
    list.SetCell(1, 2, "About a hundred pages");
    list.WriteRecord();
    list.ClearRecordBuffer();
    list.AddRecord();
    // Added after the demonstration's own packages: its row is read back.
    row1000 = list.CurrentRow;
    list.SetCell(list.CurrentRow, 1, "P1000");
    list.SetCell(list.CurrentRow, 2, "About a thousand pages");
    list.WriteRecord();
    list.Close();
    ok = WriteSheet("P100", 100 * kLinesPerPage) && WriteSheet("P1000", 1000 * kLinesPerPage);
  }
  int WriteSheet(const std::string& code, int rows) {
    VETSHEET sheet(project.get(), code);
    if (!sheet.Open(RF_UPDATE)) return 0;
    char text[64];
    for (int r = 1; r <= rows; ++r) {
      if (r > 1 || sheet.Rows != 1) {
        sheet.ClearRecordBuffer();
        if (!sheet.AddRecord()) return 0;
      } else {
        sheet.GotoRow(1);
      }
      const int row = sheet.CurrentRow;
      std::snprintf(text, sizeof text, "R%06d", r);
      sheet.SetCell(row, sheet.BQREF, text);
      std::snprintf(text, sizeof text, "Blockwork in cement mortar, line %d", r);
      sheet.SetCell(row, sheet.DESCRIPTION, text);
      std::snprintf(text, sizeof text, "%d.25", 100 + r % 900);
      sheet.SetCellText(text, row, sheet.COST);
      std::snprintf(text, sizeof text, "%d.5", 90 + r % 950);
      sheet.SetCellText(text, row, sheet.AcceptedCostColumn());
      sheet.WriteRecord();
    }
    sheet.Close();
    return 1;
  }
};

REPORTPROJECT& Fixture() {
  static REPORTPROJECT f;
  return f;
}

// Seconds of one details report over row `row` of the list; pages printed.
double PrintPackage(int row, int* pages) {
  REPORTPROJECT& f = Fixture();
  PRINTSERVICES services;
  SetPrintServices(&services);
  ResetPrinterSetup();
  auto device = std::make_unique<RECORDINGDEVICE>();
  device->recordText = false;
  RECORDINGDEVICE* d = device.get();
  services.nextDevice = std::move(device);
  PrinterDialog();
  f.project->PreviewChoice = 0;
  f.project->VettingFirst = f.project->VettingLast = row;
  f.project->VettingRangePreset = 1;
  auto start = std::chrono::steady_clock::now();
  PrintEstimatedAcceptedDetails(*f.project);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *pages = d->pagesEnded;
  ResetPrinterSetup();
  SetPrintServices(nullptr);
  return seconds;
}

void BM_VettingDetails100Pages(benchmark::State& state) {
  if (!Fixture().ok) {
    state.SkipWithError("the fixture could not be written");
    return;
  }
  int pages = 0;
  for (auto _ : state) PrintPackage(1, &pages);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_VettingDetails100Pages)->Unit(benchmark::kMillisecond);

void BM_VettingDetails1000Pages(benchmark::State& state) {
  if (!Fixture().ok) {
    state.SkipWithError("the fixture could not be written");
    return;
  }
  int small = 0, pages = 0;
  double smallest = 1e9;
  for (int i = 0; i < 3; ++i) smallest = std::min(smallest, PrintPackage(1, &small));
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    total += PrintPackage(Fixture().row1000, &pages);
    ++runs;
  }
  state.counters["pages"] = pages;
  state.counters["small_pages"] = small;
  state.counters["ratio"] = runs ? total / runs / smallest : 0;
}
BENCHMARK(BM_VettingDetails1000Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
