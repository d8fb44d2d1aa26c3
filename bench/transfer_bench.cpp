// The transfer of accepted amounts on the large synthetic estimate (200
// sections, 20,000 bill items) and on one of half its size: a project of
// its own with one vetting sheet per section holding every item's
// reference, against copying the project folder with "cp -r". The counters
// "wall_ratio" and "cpu_ratio" are the best of three transfers that write
// every VETAMT cell divided by the copy's best of three (the target is at
// most 5); "again_wall_ratio" is that of a second transfer, which finds
// nothing to change.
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
#include "worksheet/formula_services.h"
// Defined in kinds_bench.cpp, which builds the fixture builder into the
// benchmarks.
#include "../tests/support/fixture_builder.h"

namespace {

const std::string kFolder = "/tmp/brondel-transfer-bench/";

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

int ClearVettedAmounts(PROJECT& p) {
  const int v = p.VetAmountColumn;
  if (v <= 0) return 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    EWS section(&p, -1, s);
    if (section.ParmsFailed || !section.Open(RF_UPDATE)) continue;
    section.ReadOnly = 0;
    for (int r = 1; r <= section.Rows; ++r)
      if (!section.PeekCell(r, v).empty()) section.SetCell(r, v, "");
    section.Close();
  }
  return 1;
}

// The estimate of the size given, in its own folder, with its vetting
// sheets, built once.
struct ESTIMATE {
  const char* Job;
  int Sections, Items;
  std::string Data() const { return kFolder + Job + "/"; }
  std::string ProjectFolder() const { return Data() + Job + ".Dir"; }
};

int PrepareCopy(const ESTIMATE& e) {
  const std::string data = e.Data();
  const std::string marker = data + "vetting.complete";
  if (plat::Exists(marker)) return 1;
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  // A project of its own, in the current file formats (the shared large
  // estimate may have been written by an earlier fixture builder), which
  // the transfer may write into.
  if (e.Items == fixture::kLargeItems) {
    if (!fixture::EnsureLargeEstimate(data)) return 0;
  } else {
    fixture::FIXTUREBUILDER builder(data);
    FORMULASERVICES& before = FormulaServices();
    SetFormulaServices(&builder.Services);
    const int built = builder.WriteLarge(e.Job, e.Sections, e.Items, fixture::kLargeResources);
    SetFormulaServices(&before == &builder.Services ? nullptr : &before);
    if (!built) return 0;
  }
  PROJECT p(e.Job, data.c_str());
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
TIMES CopyTimes(const ESTIMATE& e) {
  const std::string to = "/tmp/brondel-transfer-bench-copy";
  TIMES best{1e9, 1e9};
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove_all(to);
    const std::string command = "cp -r '" + e.ProjectFolder() + "' '" + to + "'";
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return {};
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.cpu = std::min(best.cpu, CpuSeconds(RUSAGE_CHILDREN) - cpu);
  }
  std::filesystem::remove_all(to);
  return best;
}

// The best of three rounds, each a transfer that writes every VETAMT cell
// (emptied first, untimed) and a second one that finds nothing to change;
// the ratios compare them with the copy in wall time and in processor time
// (the latter is steadier on a loaded machine).
void Transfer(benchmark::State& state, const ESTIMATE& e) {
  if (!PrepareCopy(e)) {
    state.SkipWithError("the estimate could not be prepared");
    return;
  }
  const TIMES copy = CopyTimes(e);
  PROJECT p(e.Job, e.Data().c_str());
  if (!p.LoadFiles()) {
    state.SkipWithError("the project did not load");
    return;
  }
  int stored = 0;
  TIMES transfer{1e9, 1e9}, again{1e9, 1e9};
  auto timed = [&](TIMES& best) {
    const double cpu = CpuSeconds(RUSAGE_SELF);
    auto start = std::chrono::steady_clock::now();
    stored = TransferAcceptedQuotes(&p);
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.cpu = std::min(best.cpu, CpuSeconds(RUSAGE_SELF) - cpu);
  };
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      if (!ClearVettedAmounts(p)) {
        state.SkipWithError("the VETAMT cells could not be emptied");
        return;
      }
      timed(transfer);
      timed(again);
    }
  }
  p.CloseFiles();
  state.counters["items"] = e.Items;
  state.counters["stored"] = stored;
  state.counters["copy_ms"] = copy.wall * 1000;
  state.counters["transfer_ms"] = transfer.wall * 1000;
  state.counters["transfer_cpu_ms"] = transfer.cpu * 1000;
  state.counters["wall_ratio"] = copy.wall > 0 ? transfer.wall / copy.wall : 0;
  state.counters["cpu_ratio"] = copy.cpu > 0 ? transfer.cpu / copy.cpu : 0;
  state.counters["again_ms"] = again.wall * 1000;
  state.counters["again_wall_ratio"] = copy.wall > 0 ? again.wall / copy.wall : 0;
}

void BM_TransferLargeEstimate(benchmark::State& state) {
  Transfer(state, {fixture::kLargeJob, fixture::kLargeSections, fixture::kLargeItems});
}
void BM_TransferHalfEstimate(benchmark::State& state) { Transfer(state, {"HALF", 100, 10000}); }
BENCHMARK(BM_TransferHalfEstimate)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TransferLargeEstimate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
