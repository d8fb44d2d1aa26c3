// Worksheet engine speed, each operation paired with a baseline over the
// same bytes in the same run, at two sizes: walking every row against a raw
// read of the file (also with the file mapped anew at each open),
// recalculating four formula columns against one pass that reads every
// cell, importing CSV lines against a naive split of them, and creating a
// file row by row against a read-and-write copy of its bytes. The ratio
// counter is CPU time of the operation over the baseline; a ratio that
// holds at both sizes shows linear growth.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "bench_sheet.h"
#include "platform/mapped_file.h"
#include "worksheet/clip_reader.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace {

// The static runs mkdtemp once, so the benchmarks here share one folder and can reuse each other's
// files. The path ends in a slash, and file names are appended directly.
std::string Folder() {
  static std::string folder = bench::ScratchFolder("wsspeed");
  return folder;
}

// This is CPU time of the whole process, all threads together, so time spent waiting for the disk
// is not in it. Only the difference of two calls is used.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both times are sums in seconds over all iterations, so the ratio compares totals while the
// millisecond counters are per iteration: 0.05 s over 10 iterations gives an op_ms of 5. A
// baseline of zero reports a ratio of 0 instead of dividing by it.
void Report(benchmark::State& state, double operation, double baseline, long bytes) {
  state.counters["ratio"] = baseline > 0 ? operation / baseline : 0;
  state.counters["op_ms"] = operation * 1000 / static_cast<double>(state.iterations());
  state.counters["base_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // This is the peak of the whole process so far, so benchmarks that ran earlier in the same run
  // count towards it. Linux gives it in kilobytes.
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The baseline of a file: fopen and fread of every byte.
size_t RawRead(const std::string& path, std::vector<char>& into) {
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened counts as 0 bytes, the same result as an empty one.
  if (!f) return 0;
  size_t total = 0, got;
  while ((got = std::fread(into.data(), 1, into.size(), f)) > 0) total += got;
  std::fclose(f);
  return total;
}

// Returns a sheet that is defined but not yet open; the caller picks the mode and closes it. Calls
// with the same name refer to the same file, and all of these sheets share one parameter file,
// written on first use.
std::unique_ptr<WS> FourColumnSheet(const std::string& name, int rows) {
  auto ws = std::make_unique<WS>();
  std::string parms = Folder() + "four.PARMS";
  if (!std::filesystem::exists(parms)) bench::WriteFourColumnParms(parms);
  ws->Define(nullptr, 1, (Folder() + name).c_str(), parms.c_str(), "Bench");
  ws->Init();
  ws->FindStandardColumns();
  // The limit follows the requested size, with 10,000 records to spare.
  ws->MaxRecords = rows + 10000;
  return ws;
}

// Adds rows - 1 records to an open sheet, filling the buffer first and then adding it: for 10,000
// the codes run from C1 to C9999. The fourth column is left as ClearRecordBuffer sets it.
void FillRows(WS& ws, int rows) {
  for (int i = 1; i < rows; i++) {
    ws.ClearRecordBuffer();
    // The remainder has at most 8 digits, so with the C and the closing zero the text fits the 10
    // bytes.
    std::snprintf(ws.CellPtr(1), 10, "C%d", i % 100000000);
    std::snprintf(ws.CellPtr(2), 40, "Row %d of the benchmark sheet", i);
    std::snprintf(ws.CellPtr(3), 10, "%d.5", i % 100);
    ws.AddRecord();
  }
}

// Builds the sheet of a given size once per process and returns its name without the folder. Both
// walk benchmarks use the 50,000-row file, so it must not be changed after this. It is closed
// before the name is handed out, which lets the walk open it for reading.
std::string BuiltSheet(int rows) {
  static std::map<int, std::string> built;
  auto it = built.find(rows);
  if (it != built.end()) return it->second;
  std::string name = "walk" + std::to_string(rows);
  auto ws = FourColumnSheet(name, rows);
  ws->Open(RF_UPDATE);
  FillRows(*ws, rows);
  ws->Close();
  return built[rows] = name;
}

// The walk over a sheet of rows against a raw read of its file.
void WalkAgainstRawRead(benchmark::State& state, bool firstOpen) {
  const int rows = static_cast<int>(state.range(0));
  const std::string name = BuiltSheet(rows);
  const std::string path = Folder() + name;
  std::vector<char> chunk(65536);
  double walk = 0, raw = 0;
  for (auto _ : state) {
    // Dropped before the clock starts, so only the new mapping made by Open is charged to the
    // walk.
    if (firstOpen) plat::MappedFile::DropKept();
    // Defining the sheet stays outside the timing; open, walk and close are inside.
    auto ws = FourColumnSheet(name, rows);
    double t0 = CpuSeconds();
    ws->Open(RF_READ);
    size_t seen = 0;
    // FirstRow already stands on a row, so the body runs before NextRow is asked; a sheet without
    // a first row skips the loop.
    if (ws->FirstRow()) do {
        seen += ws->CurrentCellView(1).size();
      } while (ws->NextRow());
    ws->Close();
    walk += CpuSeconds() - t0;
    benchmark::DoNotOptimize(seen);
    t0 = CpuSeconds();
    benchmark::DoNotOptimize(RawRead(path, chunk));
    raw += CpuSeconds() - t0;
  }
  Report(state, walk, raw, static_cast<long>(std::filesystem::file_size(path)));
}
void BM_WalkAgainstRawRead(benchmark::State& state) { WalkAgainstRawRead(state, false); }
BENCHMARK(BM_WalkAgainstRawRead)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same walk where each open maps the file anew, as the first open of a
// file in a run does: no mapping kept from a close before.
void BM_FirstOpenWalkAgainstRawRead(benchmark::State& state) { WalkAgainstRawRead(state, true); }
BENCHMARK(BM_FirstOpenWalkAgainstRawRead)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CreateAgainstCopy(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string path = Folder() + "create";
  const std::string copy = Folder() + "create.copy";
  double create = 0, copying = 0;
  for (auto _ : state) {
    // Removed before the clock starts, so each iteration creates the file from nothing.
    std::filesystem::remove(path);
    double t0 = CpuSeconds();
    {
      // Unlike in the walk, defining and destroying the sheet are part of the measured time, as
      // the block ends before the clock is read.
      auto ws = FourColumnSheet("create", rows);
      ws->Open(RF_UPDATE);
      FillRows(*ws, rows);
      ws->Close();
    }
    create += CpuSeconds() - t0;
    t0 = CpuSeconds();
    {
      // The block closes the output stream before the clock is read, so its last buffered bytes
      // are counted in the copy.
      std::string bytes = ReadAll(path);
      std::ofstream out(copy, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    copying += CpuSeconds() - t0;
  }
  Report(state, create, copying, static_cast<long>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_CreateAgainstCopy)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

// DESCRIPTION, QTY, RATE and four formula columns that read them and each
// other (one reads the row above).
const char kFormulaParms[] =
    "8\r\n1,31,43,55,67,79,91,103\r\nDESCRIPTION,QTY,RATE,COST,W,X,Y\r\n0123111\r\n1111111\r\n0000000\r\n"
    "0000000\r\n0000000\r\n0000000\r\n0222222\r\n0000000\r\n0101111\r\n0000000\r\n0000000\r\n1111111\r\n"
    "0000000\r\n0000000\r\n\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"BxC\"\r\n\"B*2+D\"\r\n\"{-1,F}+E/2\"\r\n"
    "\"D+E-F/3\"\r\n";

void BM_RecalculateAgainstReadPass(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  // The parameter text is written without the literal's closing zero, hence the size less one.
  const std::string parms = Folder() + "formula.PARMS";
  if (!std::filesystem::exists(parms))
    std::ofstream(parms, std::ios::binary).write(kFormulaParms, sizeof kFormulaParms - 1);
  const std::string path = Folder() + "formula" + std::to_string(rows);
  WS ws;
  ws.Define(nullptr, 1, path.c_str(), parms.c_str(), "Bench");
  ws.Init();
  ws.FindStandardColumns();
  ws.MaxRecords = rows + 10000;
  ws.Open(RF_UPDATE);
  // Kept off while the cells are filled; the timed loop turns it on just before Recalculate.
  ws.AutoRecalc = 0;
  // The file name carries the row count, so a repeated call in the same run finds the rows already
  // there and skips the filling.
  if (ws.Rows < rows) {
    for (int r = 1; r <= rows; ++r) {
      // Row 1 goes into the record that is current after Open. Each later row is added first and
      // filled afterwards, the reverse of FillRows.
      if (r > 1) {
        ws.ClearRecordBuffer();
        ws.AddRecord();
      }
      std::snprintf(ws.CellPtr(1), 30, "Item %d", r);
      std::snprintf(ws.CellPtr(2), 12, "%d", 1 + r % 7);
      std::snprintf(ws.CellPtr(3), 12, "%d.25", 10 + r % 13);
      // The cells are written through raw pointers, so the record has to be marked as changed by
      // hand.
      ws.Modified = 1;
    }
    // No AddRecord follows the last row, so its buffer is written out here.
    ws.WriteRecord();
  }
  double recalc = 0, pass = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    ws.AutoRecalc = 1;
    ws.Recalculate();
    recalc += CpuSeconds() - t0;
    benchmark::DoNotOptimize(ws.Totals[4]);
    t0 = CpuSeconds();
    size_t seen = 0;
    // The baseline walks the same open sheet right after the recalculation, and strlen makes it
    // touch the text of each cell.
    if (ws.FirstRow()) do {
        for (int c = 1; c <= ws.Parms.Columns(); c++) seen += std::strlen(ws.CellPtr(c));
      } while (ws.NextRow());
    pass += CpuSeconds() - t0;
    benchmark::DoNotOptimize(seen);
  }
  ws.Close();
  Report(state, recalc, pass, static_cast<long>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_RecalculateAgainstReadPass)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

const char kImportParms[] =
    "5\r\n1,11,41,53,65\r\nREF,DESC,QTY,RATE\r\n0012\r\n1111\r\n0000\r\n0000\r\n0000\r\n0000\r\n"
    "2222\r\n0000\r\n0010\r\n0000\r\n0000\r\n1111\r\n0000\r\n0000\r\n\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";

// The baseline: every line split at its commas into texts without quotes.
size_t NaiveSplit(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::vector<std::string> fields;
  size_t count = 0;
  while (std::getline(in, line)) {
    fields.clear();
    size_t start = 0;
    // The index runs one past the last character so that the end of the line closes the final
    // field: "a,b" gives two. The import lines end in a comma and "\r\n", so each gives five, the
    // last being just "\r".
    for (size_t i = 0; i <= line.size(); i++)
      if (i == line.size() || line[i] == ',') {
        std::string f = line.substr(start, i - start);
        // The size test keeps a lone quote from counting as both ends. Quotes do not protect
        // commas here, which is enough because the generated texts contain none.
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
        fields.push_back(f);
        start = i + 1;
      }
    count += fields.size();
  }
  return count;
}

void BM_ImportAgainstSplit(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  // Static, so the object outlives the call; the pointer to it is still reset to null after the
  // loop.
  static RECORDINGSERVICES services;
  SetWsServices(&services);
  const std::string parms = Folder() + "import.PARMS";
  if (!std::filesystem::exists(parms))
    std::ofstream(parms, std::ios::binary).write(kImportParms, sizeof kImportParms - 1);
  const std::string csv = Folder() + "in" + std::to_string(lines) + ".csv";
  if (!std::filesystem::exists(csv)) {
    std::string text;
    char line[160];
    for (int i = 1; i <= lines; i++) {
      std::snprintf(line, sizeof line, "\"R%06d\",\"item %d of the import\",\"%d.5\",\"12.25\",\r\n", i, i, i % 97);
      text += line;
    }
    std::ofstream(csv, std::ios::binary) << text;
  }
  const std::string sheet = Folder() + "imported";
  double import = 0, split = 0;
  int rows = 0;
  for (auto _ : state) {
    std::filesystem::remove(sheet);
    double t0 = CpuSeconds();
    {
      WS ws;
      ws.Define(nullptr, 1, sheet.c_str(), parms.c_str(), "Bench");
      ws.Init();
      ws.MaxRecords = lines + 10000;
      ws.Open(RF_UPDATE);
      // The reader holds a pointer to the sheet, so it is declared after it and destroyed first.
      // Both are destroyed within the measured time.
      CLIPREADER wizard(csv.c_str(), "", &ws, 0);
      wizard.MapColumns(1, 4);
      wizard.RecalcEachRecord = 0;
      wizard.SetInsertMode(0);
      ws.GotoRow(1);
      ws.ImportClipRows(1, 4, 1, 0, &wizard);
      rows = ws.Rows;
      ws.Close();
    }
    import += CpuSeconds() - t0;
    t0 = CpuSeconds();
    benchmark::DoNotOptimize(NaiveSplit(csv));
    split += CpuSeconds() - t0;
  }
  SetWsServices(nullptr);
  // Each CSV line must end up as exactly one row. The count is taken from the last iteration, and
  // a mismatch marks the benchmark as failed.
  if (rows != lines) state.SkipWithError("rows missing");
  Report(state, import, split, static_cast<long>(std::filesystem::file_size(sheet)));
}
BENCHMARK(BM_ImportAgainstSplit)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
