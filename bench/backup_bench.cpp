// Archive backup and restore of the large synthetic estimate's project
// (200 sections, 20,000 bill items, 5,000 resources), and the backup of one
// of half its size, each against a "cp -r" of the project folder timed in
// the same run (best of three each), both into a target that does not
// exist yet. The counter "ratio" is the operation's time divided by the
// copy's (goal: at most 3 for both).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "project/control_lock.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/project_restore.h"
#include "project/project_services.h"
#include "ui/project_services.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws_services.h"
// Defined in kinds_bench.cpp, which builds the fixture builder into the
// benchmarks.
#include "../tests/support/fixture_builder.h"

extern char** environ;

namespace {

const std::string kFolder = "/tmp/brondel-large-estimate/";
const std::string kBackups = "/tmp/brondel-backup-bench/";
const std::string kRestoreData = "/tmp/brondel-restore-bench/";
const std::string kCopyTarget = "/tmp/brondel-copy-bench";

const std::string kHalfFolder = "/tmp/brondel-half-estimate/";
constexpr const char* kHalfJob = "HALF";

std::string ProjectFolder(const std::string& data = kFolder, const char* job = fixture::kLargeJob) {
  return data + job + ".Dir";
}

// The estimate of half the large one's size (100 sections, 10,000 items),
// built once.
bool EnsureHalfEstimate() {
  const std::string marker = kHalfFolder + "complete";
  if (std::filesystem::exists(marker)) return true;
  std::filesystem::remove_all(kHalfFolder);
  std::filesystem::create_directories(kHalfFolder);
  fixture::FIXTUREBUILDER builder(kHalfFolder);
  FORMULASERVICES& before = FormulaServices();
  SetFormulaServices(&builder.Services);
  const int ok = builder.WriteLarge(kHalfJob, 100, 10000, fixture::kLargeResources);
  SetFormulaServices(&before == &builder.Services ? nullptr : &before);
  if (ok) std::filesystem::create_directories(marker);
  return ok != 0;
}

// "cp -r" of the project folder, started without a shell.
double CopySeconds(const std::string& data = kFolder, const char* job = fixture::kLargeJob) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove_all(kCopyTarget);
    std::string source = ProjectFolder(data, job);
    char cp[] = "cp", r[] = "-r";
    char* argv[] = {cp, r, source.data(), const_cast<char*>(kCopyTarget.c_str()), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) return 0;
    int status = 0;
    waitpid(pid, &status, 0);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(kCopyTarget);
  return best;
}

// Quiet services: nothing recorded, no dialogs, nothing waits.
class QUIETSERVICES : public RECORDINGSERVICES {
 public:
  void StatusLine(int, const std::string&) override {}
  void Inform(const std::string&) override {}
};

struct SETUP {
  SETUP() {
    SetWsServices(&services);
    backup.Folder = kBackups;
    backup.Compress = 1;
    SetBackupHost(&backup);
    host.Data = kRestoreData;
    SetProjectHost(&host);
    InstallProjectServices();
    std::filesystem::create_directories(kBackups);
    std::filesystem::create_directories(kRestoreData);
  }
  ~SETUP() {
    SetBackupHost(nullptr);
    SetProjectHost(nullptr);
    SetWsServices(nullptr);
  }
  QUIETSERVICES services;
  RECORDINGBACKUPHOST backup;
  RECORDINGPROJECTHOST host;
};

std::string ArchivePath(const SETUP& s, const char* job = fixture::kLargeJob) {
  return kBackups + job + " " + s.backup.Date + ".backup";
}

void Backup(benchmark::State& state, const std::string& data, const char* job) {
  SETUP setup;
  const double copy = CopySeconds(data, job);
  PROJECT p(job, data.c_str());
  if (!p.LoadFiles()) {
    state.SkipWithError("the project did not load");
    return;
  }
  double best = 1e9;
  int ok = 1;
  for (auto _ : state) {
    p.Lock(CONTROLLOCK::kExclusive);
    // Into no earlier archive, as the copy goes into no earlier folder:
    // setting aside and removing the last run's 12 MB is not the backup's
    // own work (the second backup of a day pays it; the first does not).
    std::filesystem::remove(ArchivePath(setup, job));
    auto start = std::chrono::steady_clock::now();
    ok = BackupProject(p, 0) && ok;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    p.Lock(CONTROLLOCK::kShared);
  }
  p.CloseFiles();
  if (!ok) state.SkipWithError("a backup failed");
  state.counters["copy_ms"] = copy * 1000;
  state.counters["backup_ms"] = best * 1000;
  state.counters["ratio"] = copy > 0 ? best / copy : 0;
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(ArchivePath(setup, job))) / 1e6;
}

void BM_ArchiveBackupOfTheLargeEstimate(benchmark::State& state) {
  fixture::EnsureLargeEstimate(kFolder);
  Backup(state, kFolder, fixture::kLargeJob);
}
void BM_ArchiveBackupOfTheHalfEstimate(benchmark::State& state) {
  if (!EnsureHalfEstimate()) {
    state.SkipWithError("the estimate could not be built");
    return;
  }
  Backup(state, kHalfFolder, kHalfJob);
}
BENCHMARK(BM_ArchiveBackupOfTheHalfEstimate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveBackupOfTheLargeEstimate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArchiveRestoreOfTheLargeEstimate(benchmark::State& state) {
  fixture::EnsureLargeEstimate(kFolder);
  SETUP setup;
  const double copy = CopySeconds();
  if (!std::filesystem::exists(ArchivePath(setup))) {
    PROJECT p(fixture::kLargeJob, kFolder.c_str());
    if (!p.LoadFiles() || !p.Lock(CONTROLLOCK::kExclusive) || !BackupProject(p, 0)) {
      state.SkipWithError("no archive to restore");
      return;
    }
    p.CloseFiles();
  }
  double best = 1e9;
  int ok = 1;
  for (auto _ : state) {
    std::filesystem::remove_all(kRestoreData + fixture::kLargeJob + ".Dir");
    auto start = std::chrono::steady_clock::now();
    ok = RestoreProjectFrom(ArchivePath(setup)) && ok;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(kRestoreData + fixture::kLargeJob + ".Dir");
  if (!ok) state.SkipWithError("a restore failed");
  state.counters["copy_ms"] = copy * 1000;
  state.counters["restore_ms"] = best * 1000;
  state.counters["ratio"] = copy > 0 ? best / copy : 0;
}
BENCHMARK(BM_ArchiveRestoreOfTheLargeEstimate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
