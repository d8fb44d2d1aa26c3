// Generating every vetting sheet of the large synthetic estimate (20,000
// bill items in 200 sections, a composite build-up on every fifth item)
// coded for 60 packages: the direct items by their own code, the build-ups'
// resources by the library's. Measured against `cp -r` of the project folder
// in the same run (counter "ratio" = generation / copy), with the process's
// peak memory against the project's bytes, and the same estimate at half
// its size (counter "per_item_us" shows whether the time grows linearly).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_services.h"
#include "ui/project_services.h"
#include "vetting/vetgen.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_services.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"
// Defined in kinds_bench.cpp, which builds the fixture builder into the
// benchmarks.
#include "../tests/support/fixture_builder.h"

namespace {

// Two checkouts measuring at once must not share the fixture's Vetting
// folder: BRONDEL_VETGEN_BENCH_DIR names another (ending in '/').
const std::string kFolder = [] {
  const char* dir = std::getenv("BRONDEL_VETGEN_BENCH_DIR");
  return std::string(dir && *dir ? dir : "/tmp/brondel-vetgen-bench/");
}();
constexpr int kPackages = 60;

std::string PackageCode(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "P%02d", i % kPackages + 1);
  return code;
}

// Answers as a user who proceeds with the defaults and always overwrites;
// the project stays open and unlocked so the next run finds it as it was.
class BENCHUI : public RECORDINGVETGENUI {
 public:
  BENCHUI() { Action = 1; }
  void ToggleLock(PROJECT&) override {}
  void InformSep(const char*, char) override {}
};

// Codes the items and the library and writes the subcontract list.
int CodeForPackages(PROJECT& project) {
  for (int s = 1; s <= project.SectionCount(); ++s) {
    EWS sheet(&project, -1, s);
    if (!sheet.Open(RF_UPDATE)) return 0;
    int item = 0;
    for (int r = 1; r <= sheet.Rows; ++r) {
      if (!sheet.GotoRow(r)) continue;
      // References are numbered per section; generation needs them unique.
      const std::string ref = cells::Text(sheet, sheet.BQREF);
      if (!ref.empty()) sheet.SetCell(r, sheet.BQREF, (std::to_string(s) + "." + ref).c_str());
      if (cells::Text(sheet, sheet.UNIT).empty()) continue;
      if (!cells::IsLink(cells::Text(sheet, sheet.RATE))) sheet.SetCell(r, sheet.SCDE, PackageCode(s + item).c_str());
      ++item;
    }
    sheet.WriteHeader();
    sheet.Close();
  }
  if (RCF* library = project.Resources) {
    if (!library->Open(RF_UPDATE)) return 0;
    for (int r = 1; r <= library->Rows; ++r)
      if (library->GotoRow(r) && cells::Text(*library, library->CC) != "+")
        library->SetCell(r, library->SCDE, PackageCode(r).c_str());
    library->WriteHeader();
    library->Close();
    library->RebuildCodeTable(0);
  }
  SCLIST list(&project);
  if (!list.Open(RF_UPDATE)) return 0;
  for (int i = 0; i < kPackages; ++i) {
    if (i) {
      list.GotoRow(list.Rows);
      list.ClearRecordBuffer();
      list.AddRecord();
    }
    const int r = list.Rows;
    list.SetCell(r, 1, PackageCode(i).c_str());
    list.SetCell(r, 2, ("Package " + PackageCode(i)).c_str());
    list.SetCell(r, 3, "First subcontractor");
    list.SetCell(r, 6, "Second subcontractor");
  }
  list.WriteHeader();
  list.Close();
  return 1;
}

// The coded estimate of `items` items, built once.
std::string EnsureCoded(const char* job, int sections, int items) {
  const std::string data = kFolder + job + "/";
  const std::string marker = data + "complete";
  if (plat::Exists(marker)) return data;
  std::filesystem::remove_all(plat::HostPath(data));
  std::filesystem::create_directories(plat::HostPath(data));
  {
    fixture::FIXTUREBUILDER builder(data);
    FORMULASERVICES& before = FormulaServices();
    SetFormulaServices(&builder.Services);
    const int ok = builder.WriteLarge(job, sections, items, fixture::kLargeResources);
    SetFormulaServices(&before == &builder.Services ? nullptr : &before);
    if (!ok) return "";
  }
  InstallProjectServices();
  PROJECT p(job, data.c_str());
  if (!p.LoadFiles() || !CodeForPackages(p)) return "";
  p.CloseFiles();
  FILE* f = std::fopen(marker.c_str(), "wb");
  if (f) std::fclose(f);
  return data;
}

long FolderBytes(const std::string& folder) {
  long bytes = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) bytes += static_cast<long>(e.file_size());
  return bytes;
}

double CopySeconds(const std::string& folder) {
  const std::string target = kFolder + "copy";
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove_all(target);
    const std::string command = "cp -r '" + folder + "' '" + target + "'";
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(target);
  return best;
}

void Generate(benchmark::State& state, const char* job, int sections, int items) {
  const std::string data = EnsureCoded(job, sections, items);
  if (data.empty()) {
    state.SkipWithError("the coded estimate could not be built");
    return;
  }
  const std::string projectFolder = data + job + ".Dir";
  InstallProjectServices();
  RECORDINGSERVICES quiet;
  SetWsServices(&quiet);
  BENCHUI ui;
  SetVetGenUi(&ui);
  PROJECT project(job, data.c_str());
  if (!project.LoadFiles()) {
    state.SkipWithError("the project did not load");
    return;
  }
  // The folder as the estimate stands, without the sheets of earlier runs.
  std::filesystem::remove_all(projectFolder + "/Vetting");
  std::filesystem::create_directories(projectFolder + "/Vetting");
  const double copy = CopySeconds(projectFolder);
  const long bytes = FolderBytes(projectFolder);
  int errors = 0, built = 0;
  double best = 1e9, bestCpu = 1e9, bestSystem = 1e9;
  auto systemSeconds = [] {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
  };
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const double systemStart = systemSeconds();
    VETGEN gen(&project);
    gen.ErrorReportName = kFolder + "Vetting Error Report";
    if (!gen.Generate()) errors = gen.ErrorCount ? gen.ErrorCount : -1;
    built = static_cast<int>(gen.Built.size());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    bestCpu = std::min(bestCpu, static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    bestSystem = std::min(bestSystem, systemSeconds() - systemStart);
  }
  project.CloseFiles();
  SetVetGenUi(nullptr);
  SetWsServices(nullptr);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["items"] = items;
  state.counters["sheets"] = built;
  state.counters["errors"] = errors;
  state.counters["best_ms"] = best * 1000;
  // Under a loaded machine the wall time waits on others; the CPU time
  // shows the run's own cost.
  state.counters["best_cpu_ms"] = bestCpu * 1000;
  // Of which in the kernel (file creation, syncs, renames).
  state.counters["best_system_ms"] = bestSystem * 1000;
  state.counters["per_item_us"] = best * 1e6 / items;
  state.counters["copy_ms"] = copy * 1000;
  state.counters["ratio"] = copy > 0 ? best / copy : 0;
  state.counters["project_mb"] = bytes / 1048576.0;
  state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
  state.counters["rss_limit_mb"] = 3.0 * bytes / 1048576.0 + 50;
}

void BM_GenerateVettingSheets20000(benchmark::State& state) { Generate(state, "VETLARGE", 200, 20000); }
void BM_GenerateVettingSheets10000(benchmark::State& state) { Generate(state, "VETHALF", 100, 10000); }
BENCHMARK(BM_GenerateVettingSheets10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GenerateVettingSheets20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
