// Recalculation of large sheets: column formulas in several columns (a
// conditional, a function call, a reference to the row above) and a rate
// workup link every 50 rows. Reports the time per row count, the ratio to
// one pass that reads every cell of the same sheet in the same run, and how
// the time grows as the rows double.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double RecalculateOnce(BIGSHEET& big) {
  const double t0 = CpuSeconds();
  big.sheet.AutoRecalc = 1;
  big.sheet.Recalculate();
  benchmark::DoNotOptimize(big.sheet.Totals[4]);
  return CpuSeconds() - t0;
}

// The baseline: one walk over the rows that reads every cell.
double ReadPassOnce(BIGSHEET& big) {
  const double t0 = CpuSeconds();
  size_t seen = 0;
  WS& ws = big.sheet;
  if (ws.FirstRow()) do {
      for (int c = 1; c <= ws.Parms.Columns(); c++) seen += std::strlen(ws.CellPtr(c));
    } while (ws.NextRow());
  benchmark::DoNotOptimize(seen);
  return CpuSeconds() - t0;
}

// Each iteration is one recalculation and one read pass, interleaved; the
// ratio is that of the medians, with the lowest and highest ratio of a
// single round beside it.
void BM_FormulaSheetAgainstReadPass(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  BIGSHEET big(rows);
  RecalculateOnce(big);
  std::vector<double> recalc, pass, ratios;
  for (auto _ : state) {
    recalc.push_back(RecalculateOnce(big));
    pass.push_back(ReadPassOnce(big));
    ratios.push_back(pass.back() > 0 ? recalc.back() / pass.back() : 0);
  }
  const double base = Median(pass);
  state.counters["ratio"] = base > 0 ? Median(recalc) / base : 0;
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["op_ms"] = Median(recalc) * 1000;
  state.counters["base_ms"] = base * 1000;
}

// The same sheet at 20,000, 40,000 and 80,000 rows, recalculated in turn
// round after round: the median time of each size over that of the size
// below it (2.0 is linear).
void BM_RecalculationScaling(benchmark::State& state) {
  BIGSHEET small(20000), middle(40000), large(80000);
  BIGSHEET* sheets[3] = {&small, &middle, &large};
  for (BIGSHEET* s : sheets) RecalculateOnce(*s);
  std::vector<double> times[3];
  for (auto _ : state)
    for (int k = 0; k < 3; ++k) times[k].push_back(RecalculateOnce(*sheets[k]));
  const double t20 = Median(times[0]), t40 = Median(times[1]), t80 = Median(times[2]);
  state.counters["ms_20k"] = t20 * 1000;
  state.counters["ms_40k"] = t40 * 1000;
  state.counters["ms_80k"] = t80 * 1000;
  state.counters["x_40k_20k"] = t20 > 0 ? t40 / t20 : 0;
  state.counters["x_80k_40k"] = t40 > 0 ? t80 / t40 : 0;
}

}  // namespace

BENCHMARK(BM_FormulaSheetAgainstReadPass)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_RecalculationScaling)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_RecalculateSheet)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
