// The transfer of accepted amounts on the large synthetic estimate (200
// sections, 20,000 bill items): a project of its own with one vetting sheet
// per section holding every item's reference, against copying the project
// folder with "cp -r". The counters "wall_ratio" and "cpu_ratio" are the
// transfer's time divided by the copy's; the target is at most 5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "vetting/transfer.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ews.h"
// Defined in kinds_bench.cpp, which builds the fixture builder into the
// benchmarks.
#include "../tests/support/fixture_builder.h"

namespace {

const std::string kFolder = "/tmp/brondel-transfer-bench/";

std::string ProjectFolder(const std::string& data) { return data + fixture::kLargeJob + ".Dir"; }

// The vetting data of the copy: a package per section whose sheet carries
// every bill item of the section with an accepted cost of its estimate.
int WriteVetting(PROJECT& p) {
  plat::CreateFolder(p.VettingFolder);
  SCLIST list(&p);
  if (list.ParmsFailed || !list.Open(RF_UPDATE)) return 0;
  list.ReadOnly = 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    if (s > 1) {
      list.GotoRow(list.Rows);
      list.ClearRecordBuffer();
      if (!list.AddRecord()) return 0;
    } else {
      list.GotoRow(1);
    }
    const std::string code = "P" + std::to_string(s);
    list.SetCell(list.CurrentRow, 1, code.c_str());
    list.SetCell(list.CurrentRow, 2, ("Package " + code).c_str());

    EWS section(&p, -1, s);
    if (section.ParmsFailed || !section.Open(RF_READ)) continue;
    VETSHEET sheet(&p, code);
    if (sheet.ParmsFailed || !sheet.Open(RF_UPDATE)) return 0;
    sheet.ReadOnly = 0;
    const int cost = sheet.AcceptedCostColumn();
    BQITEM item(&p, &section);
    bool first = true;
    while (item.ReadNext()) {
      if (!item.Reference[0]) continue;
      if (!first) {
        sheet.GotoRow(sheet.Rows);
        sheet.ClearRecordBuffer();
        if (!sheet.AddRecord()) return 0;
      } else {
        sheet.GotoRow(1);
      }
      first = false;
      const int r = sheet.CurrentRow;
      sheet.SetCell(r, 1, item.Reference);
      sheet.SetCell(r, 2, "B");
      sheet.SetCell(r, cost, FormatNumber(item.Amount));
    }
    sheet.Close();
    section.Close();
  }
  list.Close();
  return 1;
}

int PrepareCopy() {
  const std::string marker = kFolder + "vetting.complete";
  if (plat::Exists(marker)) return 1;
  // A project of its own, in the current file formats (the shared large
  // estimate may have been written by an earlier fixture builder), which
  // the transfer may write into.
  if (!fixture::EnsureLargeEstimate(kFolder)) return 0;
  PROJECT p(fixture::kLargeJob, kFolder.c_str());
  if (!p.LoadFiles()) return 0;
  const int ok = WriteVetting(p);
  p.CloseFiles();
  if (ok) {
    if (std::FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
  }
  return ok;
}

struct TIMES {
  double wall = 0, cpu = 0;
};

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The best of three copies of the project folder: wall time and the copy's
// own processor time.
TIMES CopyTimes() {
  const std::string to = "/tmp/brondel-transfer-bench-copy";
  TIMES best{1e9, 1e9};
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove_all(to);
    const std::string command = "cp -r '" + ProjectFolder(kFolder) + "' '" + to + "'";
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return {};
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.cpu = std::min(best.cpu, CpuSeconds(RUSAGE_CHILDREN) - cpu);
  }
  std::filesystem::remove_all(to);
  return best;
}

// One transfer over the whole estimate, timed once (the target is for one
// run); the ratios compare it with the copy in wall time and in processor
// time (the latter is steadier on a loaded machine).
void BM_TransferLargeEstimate(benchmark::State& state) {
  if (!PrepareCopy()) {
    state.SkipWithError("the large estimate could not be prepared");
    return;
  }
  const TIMES copy = CopyTimes();
  PROJECT p(fixture::kLargeJob, kFolder.c_str());
  if (!p.LoadFiles()) {
    state.SkipWithError("the project did not load");
    return;
  }
  int stored = 0;
  TIMES transfer;
  for (auto _ : state) {
    const double cpu = CpuSeconds(RUSAGE_SELF);
    auto start = std::chrono::steady_clock::now();
    stored = TransferAcceptedQuotes(&p);
    transfer.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    transfer.cpu = CpuSeconds(RUSAGE_SELF) - cpu;
  }
  p.CloseFiles();
  state.counters["stored"] = stored;
  state.counters["copy_ms"] = copy.wall * 1000;
  state.counters["transfer_ms"] = transfer.wall * 1000;
  state.counters["wall_ratio"] = copy.wall > 0 ? transfer.wall / copy.wall : 0;
  state.counters["cpu_ratio"] = copy.cpu > 0 ? transfer.cpu / copy.cpu : 0;
}
BENCHMARK(BM_TransferLargeEstimate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
