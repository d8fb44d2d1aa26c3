// Worksheet store benchmarks on a sheet of 100,000 rows: creating it, walking
// it forwards and backwards, reading every cell, inserting and deleting
// 1,000 rows in the middle, and checking it. Each reports the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_sheet.h"
#include "base/recfile.h"
#include "worksheet/ws.h"

namespace {

constexpr int kRows = 100000;

std::string Folder() {
  static std::string folder = bench::ScratchFolder("wsbench");
  return folder;
}

std::unique_ptr<WS> Sheet(const std::string& name) {
  auto ws = std::make_unique<WS>();
  std::string parms = Folder() + "bench.PARMS";
  if (!std::filesystem::exists(parms)) bench::WriteFourColumnParms(parms);
  ws->Define(nullptr, 1, (Folder() + name).c_str(), parms.c_str(), "Bench");
  ws->Init();
  ws->FindStandardColumns();
  ws->MaxRecords = kRows + 10000;  // a kind may set its own maximum
  return ws;
}

void Fill(WS& ws, int rows = kRows) {
  for (int i = 1; i < rows; i++) {
    ws.ClearRecordBuffer();
    std::snprintf(ws.CellPtr(1), 10, "C%d", i);
    std::snprintf(ws.CellPtr(2), 40, "Row %d of the benchmark sheet", i);
    std::snprintf(ws.CellPtr(3), 10, "%d.5", i % 100);
    ws.AddRecord();
  }
}

// The shared sheet, built once.
const std::string& BuiltSheet() {
  static std::string name = [] {
    auto ws = Sheet("shared");
    ws->Open(RF_UPDATE);
    Fill(*ws);
    ws->Close();
    return std::string("shared");
  }();
  return name;
}

void ReportMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void BM_Create(benchmark::State& state) {
  for (auto _ : state) {
    std::filesystem::remove(Folder() + "create");
    auto ws = Sheet("create");
    ws->Open(RF_UPDATE);
    Fill(*ws);
    ws->Close();
    benchmark::DoNotOptimize(ws->Rows);
  }
  ReportMemory(state);
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the first row to the last and back; the steps taken.
long WalkForwardAndBack(WS& ws) {
  long steps = 0;
  ws.FirstRow();
  while (ws.NextRow()) steps++;
  while (ws.PrevRow()) steps++;
  return steps;
}

void BM_WalkForwardAndBack(benchmark::State& state) {
  auto ws = Sheet(BuiltSheet());
  ws->Open(RF_READ);
  for (auto _ : state) benchmark::DoNotOptimize(WalkForwardAndBack(*ws));
  ws->Close();
  state.SetItemsProcessed(state.iterations() * 2 * kRows);
  ReportMemory(state);
}
BENCHMARK(BM_WalkForwardAndBack)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadEveryCell(benchmark::State& state) {
  auto ws = Sheet(BuiltSheet());
  ws->Open(RF_READ);
  for (auto _ : state) {
    size_t bytes = 0;
    ws->FirstRow();
    do {
      for (int c = 1; c <= ws->Parms.Columns(); c++) bytes += std::strlen(ws->CellPtr(c));
    } while (ws->NextRow());
    benchmark::DoNotOptimize(bytes);
  }
  ws->Close();
  state.SetItemsProcessed(state.iterations() * kRows * 4);
  ReportMemory(state);
}
BENCHMARK(BM_ReadEveryCell)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GotoRandomRows(benchmark::State& state) {
  auto ws = Sheet(BuiltSheet());
  ws->Open(RF_READ);
  unsigned seed = 12345;
  for (auto _ : state) {
    for (int i = 0; i < 1000; i++) {
      seed = seed * 1103515245u + 12345u;
      ws->GotoRow(1 + static_cast<int>(seed % kRows));
    }
  }
  ws->Close();
  ReportMemory(state);
}
BENCHMARK(BM_GotoRandomRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InsertAndDeleteInTheMiddle(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(Folder() + BuiltSheet(), Folder() + "edit",
                               std::filesystem::copy_options::overwrite_existing);
    auto ws = Sheet("edit");
    ws->Open(RF_UPDATE);
    ws->GotoRow(kRows / 2);
    state.ResumeTiming();
    for (int i = 0; i < 1000; i++) ws->InsertRow();
    for (int i = 0; i < 1000; i++) ws->DeleteRow();
    state.PauseTiming();
    ws->Close();
    state.ResumeTiming();
  }
  ReportMemory(state);
}
BENCHMARK(BM_InsertAndDeleteInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(1);

// The data-file check of a sound sheet of 50,000 rows (it reads every
// record, its links and its link cells; a sheet holds at most 100,000
// records), against a walk forwards and back of the same sheet.
void BM_CheckSoundSheet(benchmark::State& state) {
  static const bool built = [] {
    auto ws = Sheet("check");
    ws->Open(RF_UPDATE);
    Fill(*ws, 50000);
    ws->Close();
    return true;
  }();
  benchmark::DoNotOptimize(built);
  auto ws = Sheet("check");
  const bool walk = state.range(0) == 0;
  for (auto _ : state) {
    if (walk) {
      ws->Open(RF_READ);
      benchmark::DoNotOptimize(WalkForwardAndBack(*ws));
      ws->Close();
    } else if (!ws->CheckIntegrity()) {
      state.SkipWithError("the check found damage in a sound sheet");
    }
  }
  state.SetLabel(walk ? "baseline: walk forwards and back" : "check");
  ReportMemory(state);
}
BENCHMARK(BM_CheckSoundSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
