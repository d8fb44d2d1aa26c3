// Consolidating one package's collection file as generation writes it
// (2,000 bill items, each with its header and two or three resource lines,
// some of one resource that merge): the one pass over the lines' bytes
// against the line-by-line rules it falls back to, and writing the lines
// themselves. Counter "bytes_per_second" is the collection text consumed.
#include <benchmark/benchmark.h>

#include <string>

#include "vetting/collection.h"
#include "vetting/vetgen_text.h"

namespace {

std::string PackageText() {
  std::string text;
  for (int i = 1; i <= 2000; ++i) {
    const std::string ref = std::to_string(i / 100 + 1) + "." + std::to_string(i);
    vetting::AppendBillItemText(text, ref, "Bill item " + std::to_string(i), "m2", vetting::QuickFormatNumber(10 + i % 7),
                                "", "");
    text += '\n';
    for (int r = 0; r < 2 + i % 2; ++r) {
      // Every fourth item names one resource twice: those lines merge.
      const int resource = i % 4 == 0 ? 1 : r;
      const double qty = 1.5 + r, rate = 20 + i % 13;
      vetting::AppendResourceText(text, ref, "", "R" + std::to_string(resource), "LA", "Basic resource \"grade A\"",
                                  "hr", vetting::QuickFormatNumber(qty), vetting::QuickFormatNumber(rate),
                                  vetting::QuickFormatNumber(qty * rate));
      text += '\n';
    }
  }
  return text;
}

void BM_ConsolidateOnePass(benchmark::State& state) {
  const std::string input = PackageText();
  for (auto _ : state) {
    vetting::FIELDTEXTS fields;
    std::string out = vetting::ConsolidateText(input, true, &fields);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_ConsolidateOnePass)->Unit(benchmark::kMicrosecond);

void BM_ConsolidateByLines(benchmark::State& state) {
  const std::string input = PackageText();
  for (auto _ : state) {
    vetting::FIELDTEXTS fields;
    std::string out = vetting::ConsolidateTextByLines(input, true, &fields);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_ConsolidateByLines)->Unit(benchmark::kMicrosecond);

void BM_WriteCollectionLines(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = PackageText();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteCollectionLines)->Unit(benchmark::kMicrosecond);

}  // namespace
