// Generating every vetting sheet of the large synthetic estimate (20,000
// bill items in 200 sections, a composite build-up on every fifth item)
// coded for 60 packages: the direct items by their own code, the build-ups'
// resources by the library's. Each generation is measured against a `cp -r`
// of the project folder taken just before it, so that both meet the same
// load of the machine (counter "ratio" = the median of the runs' generation
// / copy, "ratio_min" and "ratio_max" their spread). The memory counter is
// generation's own: the peak resident size of a process of its own that
// loads the project and generates once (this binary started again with only
// that run registered), against the project's bytes; the benchmark's own
// process holds the fixture's building and every earlier run. The same
// estimate at half its size (counter "per_item_us") shows whether the time
// grows linearly. An Update over the sheets of an earlier run is measured
// against the same copy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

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

// One `cp -r` of the folder, in seconds (0 when it failed). The copy's own
// removal is not timed.
double CopySeconds(const std::string& folder) {
  const std::string target = kFolder + "copy";
  std::filesystem::remove_all(target);
  const std::string command = "cp -r '" + folder + "' '" + target + "'";
  auto start = std::chrono::steady_clock::now();
  const bool ok = std::system(command.c_str()) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove_all(target);
  return ok ? seconds : 0;
}

// The environment variable that makes this binary the process of one
// generation: "job,sections,items".
constexpr char kOnceVariable[] = "BRONDEL_VETGEN_ONCE";

// Where the process of one generation leaves its peak resident size.
std::string OncePeakFile() { return kFolder + "once-peak"; }

// The peak resident size (VmHWM), in kB, of this process. Its own: the
// accounting of a child's wait also counts what the spawning process held.
long OwnPeakKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

// The peak resident size, in kB, of this binary run again for one
// generation of the estimate; 0 when that run failed.
long PeakOfOneGeneration(const char* job, int sections, int items) {
  std::filesystem::remove(OncePeakFile());
  const std::string once =
      std::string(kOnceVariable) + "=" + job + "," + std::to_string(sections) + "," + std::to_string(items);
  const std::string dir = "BRONDEL_VETGEN_BENCH_DIR=" + kFolder;
  std::vector<std::string> env = {once, dir};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "BRONDEL_VETGEN_", 15) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = "brondel_bench", filter = "--benchmark_filter=^BM_GenerateOnce/";
  char* argv[] = {name.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  long kb = 0;
  if (FILE* f = std::fopen(OncePeakFile().c_str(), "r")) {
    if (std::fscanf(f, "%ld", &kb) != 1) kb = 0;
    std::fclose(f);
  }
  return kb;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// action 1 runs Overwrite on a folder without sheets each time; 2 runs
// Update over the sheets a first, untimed Overwrite made (each Update finds
// the sheets the one before left).
void Generate(benchmark::State& state, const char* job, int sections, int items, int action = 1) {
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
  // The folder as the estimate stands, without the sheets of earlier runs:
  // every run copies the same folder and generates the same sheets anew.
  auto clearSheets = [&] {
    std::filesystem::remove_all(projectFolder + "/Vetting");
    std::filesystem::create_directories(projectFolder + "/Vetting");
  };
  clearSheets();
  const long bytes = FolderBytes(projectFolder);
  if (action == 2) {
    VETGEN gen(&project);
    gen.ErrorReportName = kFolder + "Vetting Error Report";
    if (!gen.Generate()) {
      state.SkipWithError("the first Overwrite failed");
      return;
    }
    ui.Action = 2;
  }
  int errors = 0, built = 0;
  double best = 1e9, bestCpu = 1e9, bestSystem = 1e9;
  std::vector<double> copies, generations, ratios;
  auto systemSeconds = [] {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
  };
  for (auto _ : state) {
    // The baseline just before the generation it is compared with.
    if (action == 1) clearSheets();
    const double copy = CopySeconds(projectFolder);
    if (copy <= 0) {
      state.SkipWithError("the copy failed");
      break;
    }
    auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const double systemStart = systemSeconds();
    {
      VETGEN gen(&project);
      gen.ErrorReportName = kFolder + "Vetting Error Report";
      if (!gen.Generate()) errors = gen.ErrorCount ? gen.ErrorCount : -1;
      built = static_cast<int>(gen.Built.size());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    bestCpu = std::min(bestCpu, static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    bestSystem = std::min(bestSystem, systemSeconds() - systemStart);
    copies.push_back(copy);
    generations.push_back(seconds);
    ratios.push_back(seconds / copy);
  }
  project.CloseFiles();
  SetVetGenUi(nullptr);
  SetWsServices(nullptr);
  if (ratios.empty()) return;
  const long peakKb = action == 1 ? PeakOfOneGeneration(job, sections, items) : 0;
  if (action == 1 && !peakKb) state.SkipWithError("the generation of its own failed");
  state.counters["items"] = items;
  state.counters["sheets"] = built;
  state.counters["errors"] = errors;
  state.counters["best_ms"] = best * 1000;
  // Under a loaded machine the wall time waits on others; the CPU time
  // shows the run's own cost.
  state.counters["best_cpu_ms"] = bestCpu * 1000;
  // Of which in the kernel (file creation, syncs, renames).
  state.counters["best_system_ms"] = bestSystem * 1000;
  state.counters["median_ms"] = Median(generations) * 1000;
  state.counters["per_item_us"] = Median(generations) * 1e6 / items;
  state.counters["copy_ms"] = Median(copies) * 1000;
  state.counters["copy_min_ms"] = *std::min_element(copies.begin(), copies.end()) * 1000;
  state.counters["copy_max_ms"] = *std::max_element(copies.begin(), copies.end()) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["project_mb"] = bytes / 1048576.0;
  if (action == 1) {
    state.counters["peak_rss_mb"] = peakKb / 1024.0;
    state.counters["rss_limit_mb"] = 3.0 * bytes / 1048576.0 + 50;
  }
}

// The process of one generation: the estimate loaded and generated once.
void BM_GenerateOnce(benchmark::State& state) {
  char job[32] = {};
  int sections = 0, items = 0;
  const char* once = std::getenv(kOnceVariable);
  if (!once || std::sscanf(once, "%31[^,],%d,%d", job, &sections, &items) != 3) {
    state.SkipWithError("no generation named");
    return;
  }
  const std::string data = EnsureCoded(job, sections, items);
  InstallProjectServices();
  RECORDINGSERVICES quiet;
  SetWsServices(&quiet);
  BENCHUI ui;
  SetVetGenUi(&ui);
  int ok = 0;
  for (auto _ : state) {
    PROJECT project(job, data.c_str());
    if (data.empty() || !project.LoadFiles()) break;
    const std::string projectFolder = data + job + ".Dir";
    std::filesystem::remove_all(projectFolder + "/Vetting");
    std::filesystem::create_directories(projectFolder + "/Vetting");
    VETGEN gen(&project);
    gen.ErrorReportName = kFolder + "Vetting Error Report";
    ok = gen.Generate();
    project.CloseFiles();
  }
  SetVetGenUi(nullptr);
  SetWsServices(nullptr);
  if (!ok) std::exit(1);
  if (FILE* f = std::fopen(OncePeakFile().c_str(), "w")) {
    std::fprintf(f, "%ld\n", OwnPeakKb());
    std::fclose(f);
  }
}
// Registered only in the process started for it.
const bool kOnceRegistered = [] {
  if (std::getenv(kOnceVariable)) benchmark::RegisterBenchmark("BM_GenerateOnce", BM_GenerateOnce)->Iterations(1);
  return true;
}();

void BM_GenerateVettingSheets20000(benchmark::State& state) { Generate(state, "VETLARGE", 200, 20000); }
void BM_GenerateVettingSheets10000(benchmark::State& state) { Generate(state, "VETHALF", 100, 10000); }
BENCHMARK(BM_GenerateVettingSheets10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GenerateVettingSheets20000)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_UpdateVettingSheets20000(benchmark::State& state) { Generate(state, "VETLARGE", 200, 20000, 2); }
BENCHMARK(BM_UpdateVettingSheets20000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
