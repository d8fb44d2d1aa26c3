// Import benchmarks: a CSV file of n lines into a new sheet, and the same
// file as a keyed update ("<=>" on the reference) of a sheet that already
// holds those n rows. The keyed update looks rows up in an index, so its
// time grows with n, not n squared; peak memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/recfile.h"
#include "worksheet/clip_services.h"
#include "worksheet/clip_reader.h"
#include "worksheet/parms.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace {

// Binary mode keeps the CR LF pairs that the callers put in the text exactly as they are.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Owns the scratch folder, the column definition file and the worksheet services that both
// benchmarks share.
struct BENCHWORLD {
  BENCHWORLD() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/importbenchXXXXXX";
    dir = std::string(mkdtemp(pattern)) + "/";
    std::string p = "5\r\n1,11,41,53,65\r\nREF,DESC,QTY,RATE\r\n";
    const char* rows[12] = {"0012", "1111", "0000", "0000", "0000", "0000",
                            "2222", "0000", "0010", "0000", "0000", "1111"};
    for (const char* r : rows) p += std::string(r) + "\r\n";
    p += "0000\r\n0000\r\n\r\n";
    for (int i = 0; i < 4; i++) p += "\"\"\r\n";
    Write(dir + "B.PARMS", p);
    SetWsServices(&services);
  }
  ~BENCHWORLD() {
    // Unregistered here because the services member is destroyed right after this body, and the
    // global pointer must not outlive it.
    SetWsServices(nullptr);
    std::filesystem::remove_all(dir);
  }
  // Returns the path of a CSV file of n rows and writes it only if it is not there yet. Csv(5000,
  // "a") gives in5000a.csv, which both benchmarks reuse.
  std::string Csv(int n, const char* suffix) {
    std::string path = dir + "in" + std::to_string(n) + suffix + ".csv";
    if (!std::filesystem::exists(path)) {
      std::string text;
      char line[160];
      for (int i = 1; i <= n; i++) {
        // The suffix goes into the description but not the reference, so files "a" and "b" of one
        // size have the same keys and different text: R000098 carries "item 98 a" or "item 98 b",
        // both with quantity 1.5.
        std::snprintf(line, sizeof line, "\"R%06d\",\"item %d %s\",\"%d.5\",\"12.25\",\r\n", i, i, suffix, i % 97);
        text += line;
      }
      Write(path, text);
    }
    return path;
  }
  std::string dir;
  RECORDINGSERVICES services;
};

BENCHWORLD& World() {
  // Built on the first call and destroyed at normal process exit, which removes the folder.
  static BENCHWORLD world;
  return world;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux this is in kilobytes and is the high-water mark of the whole process, so a figure
  // also covers the benchmarks that ran before it.
  return usage.ru_maxrss;
}

// Returns the sheet's row count after the import, or 0 when the sheet cannot be initialised or
// opened, which the callers' comparison with n then reports.
int Import(const std::string& sheetFile, const std::string& csv, int keyed) {
  BENCHWORLD& w = World();
  WS ws;
  ws.Define(nullptr, 1, sheetFile.c_str(), (w.dir + "B.PARMS").c_str(), "Bench");
  if (!ws.Init() || !ws.Open(RF_UPDATE)) return 0;
  CLIPREADER wizard(csv.c_str(), "", &ws, 0);
  wizard.MapColumns(1, 4);
  wizard.RecalcEachRecord = 0;
  wizard.SetInsertMode(0);
  if (keyed) wizard.SetSelectCriteria(1, "<=>");
  ws.GotoRow(1);
  ws.ImportClipRows(1, 4, 1, 0, &wizard);
  int rows = ws.Rows;
  ws.Close();
  return rows;
}

void BM_ImportIntoNewSheet(benchmark::State& state) {
  BENCHWORLD& w = World();
  const int n = static_cast<int>(state.range(0));
  std::string csv = w.Csv(n, "a");
  std::string sheet = w.dir + "new";
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, every iteration after the first would import into a sheet that already has
    // rows.
    std::filesystem::remove(sheet);
    state.ResumeTiming();
    rows = Import(sheet, csv, 0);
  }
  if (rows != n) state.SkipWithError("rows missing");
  state.counters["rows"] = rows;
  state.counters["peak_kb"] = static_cast<double>(PeakKb());
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_KeyedUpdate(benchmark::State& state) {
  BENCHWORLD& w = World();
  const int n = static_cast<int>(state.range(0));
  std::string base = w.dir + "base" + std::to_string(n);
  // Built outside the timed loop and kept, since the library may call this function several times
  // while it settles on an iteration count.
  if (!std::filesystem::exists(base)) Import(base, w.Csv(n, "a"), 0);
  std::string update = w.Csv(n, "b");
  std::string sheet = w.dir + "upd";
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh copy makes each iteration change the "a" descriptions to "b"; otherwise later
    // iterations would find the new text already there.
    std::filesystem::copy_file(base, sheet, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    rows = Import(sheet, update, 1);
  }
  // Every key in the update exists in the base, so the count must stay at n.
  if (rows != n) state.SkipWithError("keyed update added rows");
  state.counters["rows"] = rows;
  state.counters["peak_kb"] = static_cast<double>(PeakKb());
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// The sizes differ by a factor of 4: linear work takes about 4 times as long at the larger one,
// quadratic work about 16 times.
BENCHMARK(BM_ImportIntoNewSheet)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedUpdate)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
