// A 500-page column report laid out and written to a PDF file, and the same
// report laid out on the recording device alone; peak memory is reported as
// the process's maximum resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "print/page.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printer_device.h"
#include "print/printjob.h"
#include "print/print_services.h"
#include "print/recording_device.h"

namespace {

// Covers the whole process and never falls, so the value for the second report includes the peak
// of whatever ran earlier.
long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Lays out the report on the given device, which it takes over, and returns the number of pages,
// or 0 if the document does not start.
int Report500(std::unique_ptr<PRINTDEVICE> device) {
  PRINTSERVICES services;
  SetPrintServices(&services);
  ResetPrinterSetup();
  services.nextDevice = std::move(device);
  PRINTJOB job(nullptr, 80, 0);
  if (!job.StartDoc(0)) return 0;
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* heads[4];
  PAGEPART* lists[4];
  // Fills heads and lists with one part per column. The titles and widths each need four entries,
  // and the widths 10 + 40 + 15 + 15 add up to the 80 given to the job.
  page->LayoutColumnReport("Benchmark Listing", 0, 0, heads, lists, 1, 4, "Ref,Description,Quantity,Amount",
                           "10,40,15,15", 0);
  // Parts are indexed from 0 and cells from 1, so this right-aligns every Quantity cell, and the
  // next line does the same for Amount.
  lists[2]->InitCells(1, lists[2]->CellCount(), *job.font, kBlack, 1, kJustifyRight);
  lists[3]->InitCells(1, lists[3]->CellCount(), *job.font, kBlack, 1, kJustifyRight);
  int rows = 500 * page->listRowsPerPage;
  char buf[64];
  for (int i = 0; i < rows; ++i) {
    // Breaking before a row is written, not after a page fills, avoids an empty last page. With 50
    // rows a page there are 25,000 rows and breaks at i = 50, 100, up to 24,950: 499 breaks, 500
    // pages. The loop relies on PageBreak setting currentListRow back to 0 and keeping page and
    // its parts usable.
    if (page->currentListRow == page->listRowsPerPage) job.PageBreak();
    int r = page->currentListRow + 1;
    std::snprintf(buf, sizeof buf, "R%06d", i + 1);
    lists[0]->Cell(r).SetText(buf);
    std::snprintf(buf, sizeof buf, "Blockwork in cement mortar, item %d", i + 1);
    lists[1]->Cell(r).SetText(buf);
    lists[2]->Cell(r).SetNumber(12.5 + i % 40);
    lists[3]->Cell(r).SetNumber(1234.56 * (i % 97 + 1));
    ++page->currentListRow;
  }
  // The loop only breaks ahead of a further row, so the last page is still open here.
  job.EndPage();
  int pages = job.pageNumber;
  delete page;
  job.End();
  ResetPrinterSetup();
  SetPrintServices(nullptr);
  return pages;
}

void BM_ColumnReport500PagesToPdf(benchmark::State& state) {
  std::string path = (std::filesystem::temp_directory_path() / "print_bench.pdf").string();
  int pages = 0;
  for (auto _ : state) {
    plat::PrintSettings s;
    // Each iteration writes to the same path, so the size read after the loop is that of one
    // report.
    s.outputFile = path;
    pages = Report500(std::make_unique<PRINTERDEVICE>(s));
  }
  state.counters["pages"] = pages;
  state.counters["pdf_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  std::filesystem::remove(path);
}
BENCHMARK(BM_ColumnReport500PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColumnReport500PagesLayoutOnly(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) {
    auto d = std::make_unique<RECORDINGDEVICE>(2330, 3358, 300);
    // Keeps the text of 500 pages from being stored, which would add to the time and peak memory.
    d->recordText = false;
    pages = Report500(std::move(d));
  }
  state.counters["pages"] = pages;
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}
BENCHMARK(BM_ColumnReport500PagesLayoutOnly)->Unit(benchmark::kMillisecond);

}  // namespace
