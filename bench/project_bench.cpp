// Opening the large synthetic estimate's project (200 sections, 20,000 bill
// items): its files loaded and the totals of every section computed from
// the section files' headers (the load computes them), against reading every section file's bytes
// once. The counter "ratio" is the first divided by the second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "project/project.h"
#include "ui/project_services.h"
// Defined in kinds_bench.cpp, which builds the fixture builder into the
// benchmarks.
#include "../tests/support/fixture_builder.h"

namespace {

const std::string kFolder = "/tmp/brondel-large-estimate/";

// Reads every section file of the large project once, whole.
long ReadEverySectionFile() {
  long bytes = 0;
  std::vector<char> block(1 << 16);
  for (int s = 1; s <= fixture::kLargeSections; ++s) {
    std::string path = kFolder + fixture::kLargeJob + ".Dir/" + fixture::kLargeJob + ".b" + std::to_string(s - 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) continue;
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) bytes += static_cast<long>(got);
    std::fclose(f);
  }
  return bytes;
}

double SecondsOf(long (*work)()) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_OpenLargeProject(benchmark::State& state) {
  fixture::EnsureLargeEstimate(kFolder);
  const double reading = SecondsOf(ReadEverySectionFile);
  double total = 0;
  int sections = 0;
  for (auto _ : state) {
    PROJECT p(fixture::kLargeJob, kFolder.c_str());
    if (!p.LoadFiles()) {
      state.SkipWithError("the project did not load");
      break;
    }
    total = p.ProjectTotal;
    sections = p.SectionCount();
    p.CloseFiles();
  }
  state.counters["sections"] = sections;
  state.counters["total"] = total;
  state.counters["read_ms"] = reading * 1000;
  state.counters["ratio"] = benchmark::Counter(
      reading, benchmark::Counter::Flags(benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert));
}
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
