// Recalculation of large sheets: column formulas in several columns and a
// rate workup link every 50 rows. Reports the time per row count (the cost
// must grow linearly with the rows) and the peak resident memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "base/recfile.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"
#include "../tests/worksheet/fuzz/scratch_project.h"

namespace {

// DESCRIPTION, QTY, RATE, COST (rate workup link, totals), A, B, C with
// formulas that read the other columns.
const char kSheetParms[] =
    "8\r\n1,31,43,55,67,79,91,103\r\nDESCRIPTION,QTY,RATE,COST,W,X,Y\r\n0123111\r\n1111111\r\n0000000\r\n"
    "0000000\r\n0000000\r\n0002000\r\n0222222\r\n0000000\r\n0101111\r\n0000000\r\n0000000\r\n1111111\r\n"
    "0000000\r\n0000000\r\n\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"?D;D;BxC\"\r\n\"B*2+E\"\r\n\"{-1,F}+E/2\"\r\n"
    "\"@SUM(THIS,CURRENTROW,CURRENTROW,E,F)\"\r\n";
const char kRateParms[] =
    "5\r\n1,31,43,55,67\r\nDESCRIPTION,QTY,RATE,COST\r\n0123\r\n1111\r\n0000\r\n0000\r\n0000\r\n0000\r\n"
    "0222\r\n0000\r\n0101\r\n0000\r\n0000\r\n1111\r\n0000\r\n0000\r\n\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"BxC\"\r\n";

struct BIGSHEET {
  explicit BIGSHEET(int rows) {
    char pattern[] = "/tmp/formulabenchXXXXXX";
    dir = mkdtemp(pattern);
    dir += "/";
    project.folder = dir;
    std::ofstream(dir + "BN.RATEPARMS", std::ios::binary).write(kRateParms, sizeof kRateParms - 1);
    std::ofstream(dir + "BN.PARMS", std::ios::binary).write(kSheetParms, sizeof kSheetParms - 1);
    project.rate.SetFileName((dir + "BN.RATEPARMS").c_str());
    project.rate.Load();
    project.hasQuantityMaster = 0;
    project.workupLength = project.rate.recordLength;
    sheet.Define(&project, WSK_GENERIC, (dir + "BN").c_str(), (dir + "BN.PARMS").c_str(), "Bench");
    sheet.Init();
    sheet.FindStandardColumns();
    sheet.Open(RF_UPDATE);
    sheet.AutoRecalc = 0;
    for (int r = 1; r <= rows; ++r) {
      if (r > 1) {
        sheet.ClearRecordBuffer();
        sheet.AddRecord();
      }
      sheet.SetCell(r, 1, ("Item " + std::to_string(r)).c_str());
      sheet.SetCell(r, 2, std::to_string(1 + r % 7).c_str());
      sheet.SetCell(r, 3, std::to_string(10 + r % 13).c_str());
      if (r % 50 == 0) {
        // A rate workup of two rows behind the row's COST.
        sheet.GotoRow(r);
        sheet.CurrentColumn = sheet.COST;
        WS* child = sheet.LinkCellToNewSheet(nullptr, 0);
        if (child) {
          child->SetCell(1, 2, "2");
          child->SetCell(1, 3, "4.5");
          child->ClearRecordBuffer();
          child->AddRecord();
          child->SetCell(2, 2, "1");
          child->SetCell(2, 3, "7");
        }
        sheet.EndChildEdits();
      }
    }
  }
  ~BIGSHEET() {
    sheet.Close();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  SCRATCHPROJECT project{"BN"};
  WS sheet;
};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_RecalculateSheet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  BIGSHEET big(rows);
  for (auto _ : state) {
    big.sheet.AutoRecalc = 1;
    big.sheet.Recalculate();
    benchmark::DoNotOptimize(big.sheet.Totals[4]);
  }
  state.SetComplexityN(rows);
  state.counters["rows"] = rows;
  state.counters["peak_kB"] = static_cast<double>(PeakKilobytes());
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_RecalculateSheet)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
