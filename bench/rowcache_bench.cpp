// Row cache benchmark: GotoRow(1..N) on a freshly opened sheet against the
// link walk (FirstRow, then NextRow) over the same rows, in the same run, at
// two sizes. The ratio counter is CPU time of the jumps over the walk; a
// linear GotoRow keeps it near 1 at both sizes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench_sheet.h"
#include "base/recfile.h"
#include "worksheet/ws.h"

namespace {

std::string CacheFolder() {
  static std::string folder = bench::ScratchFolder("wsrowcache");
  return folder;
}

std::unique_ptr<WS> CacheSheet(const std::string& name, int rows) {
  auto ws = std::make_unique<WS>();
  std::string parms = CacheFolder() + "bench.PARMS";
  if (!std::filesystem::exists(parms)) bench::WriteFourColumnParms(parms);
  ws->Define(nullptr, 1, (CacheFolder() + name).c_str(), parms.c_str(), "Bench");
  ws->Init();
  ws->FindStandardColumns();
  ws->MaxRecords = rows + 10000;
  return ws;
}

// A sheet of `rows` rows, built once per size.
std::string SheetOf(int rows) {
  static std::map<int, std::string> built;
  auto it = built.find(rows);
  if (it != built.end()) return it->second;
  std::string name = "rows" + std::to_string(rows);
  auto ws = CacheSheet(name, rows);
  ws->Open(RF_UPDATE);
  for (int i = 1; i < rows; i++) {
    ws->ClearRecordBuffer();
    std::snprintf(ws->CellPtr(1), 10, "C%d", i % 100000000);  // a code fits its width
    std::snprintf(ws->CellPtr(2), 40, "Row %d", i);
    ws->AddRecord();
  }
  ws->Close();
  built[rows] = name;
  return name;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_GotoRowAgainstWalk(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string name = SheetOf(rows);
  double jumps = 0, walk = 0;
  for (auto _ : state) {
    {
      auto ws = CacheSheet(name, rows);
      ws->Open(RF_READ);
      double t0 = CpuSeconds();
      ws->FirstRow();
      while (ws->CurrentRow < ws->Rows && ws->NextRow()) {
      }
      walk += CpuSeconds() - t0;
      benchmark::DoNotOptimize(ws->CurrentRow);
      ws->Close();
    }
    {
      auto ws = CacheSheet(name, rows);
      ws->Open(RF_READ);
      const int n = ws->Rows;
      double t0 = CpuSeconds();
      for (int r = 1; r <= n; r++) ws->GotoRow(r);
      jumps += CpuSeconds() - t0;
      benchmark::DoNotOptimize(ws->CurrentRow);
      ws->Close();
    }
  }
  state.counters["ratio"] = walk > 0 ? jumps / walk : 0;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(BM_GotoRowAgainstWalk)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
