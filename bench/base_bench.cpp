// Benchmarks of the base helpers the worksheet engine leans on: number
// texts, comma lists, and reading a large comma-field file through RECFILE.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"

namespace {

void BM_FormatNumber(benchmark::State& state) {
  double x = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumber(x));
    // A changing value makes each call format a different number.
    x += 0.01;
  }
}
BENCHMARK(BM_FormatNumber);

void BM_FormatNumberInPlace(benchmark::State& state) {
  for (auto _ : state) {
    // The buffer is filled anew in each iteration, so each call starts from the same text whatever
    // the previous one left there.
    char text[32] = "1234567.891";
    benchmark::DoNotOptimize(FormatNumberInPlace(text, 2, 12, 1));
  }
}
BENCHMARK(BM_FormatNumberInPlace);

void BM_NextCommaField(benchmark::State& state) {
  std::string list;
  for (int i = 0; i < 40; ++i) list += "field" + std::to_string(i) + ",";
  for (auto _ : state) {
    int position = 1;
    int fields = 0;
    for (;;) {
      NextCommaField(list.c_str(), position);
      // This is the loop's one exit: NextCommaField must set HelperError once the list is used up.
      // The position carries over from call to call.
      if (HelperError) break;
      ++fields;
    }
    benchmark::DoNotOptimize(fields);
  }
}
BENCHMARK(BM_NextCommaField);

// Reads rows of ten comma fields, the shape of parameter and list files.
void BM_RecfileReadFields(benchmark::State& state) {
  char tmpl[] = "/tmp/base_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(tmpl) + "/fields.txt";
  const int rows = static_cast<int>(state.range(0));
  {
    // The inner block destroys the writing RECFILE before the timed loop opens the same path for
    // reading.
    RECFILE f;
    f.Open(path.c_str(), RF_CREATE);
    for (int r = 0; r < rows; ++r) {
      // Row r holds r * 10 to r * 10 + 9, so row 3 is 30 to 39.
      for (int c = 0; c < 10; ++c) f.WriteIntField(r * 10 + c);
      f.WriteLine("");
    }
  }
  for (auto _ : state) {
    RECFILE f;
    f.Open(path.c_str(), RF_READ);
    char field[64];
    long long sum = 0;
    for (;;) {
      // Fields are read straight on across the line ends until a read fails, with no row count.
      f.ReadField(field);
      if (f.Failed()) break;
      sum += field[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  // The items are fields: 10,000 rows give 100,000 per iteration.
  state.SetItemsProcessed(state.iterations() * rows * 10);
  std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_RecfileReadFields)->Arg(10000);

}  // namespace
