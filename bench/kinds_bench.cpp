// Benchmarks of the sheet kinds on the large synthetic estimate (200
// sections, 20,000 bill items, rate workups on a fifth of them, a library
// of 5,000 codes): opening every section and exploding every composite.
#include <benchmark/benchmark.h>

#include <string>

#include "base/recfile.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/formula_internal.h"
#include "worksheet/rcf.h"
// The fixture builder lives with the tests; the benchmarks build the same
// estimate with it.
#include "../tests/support/fixture_builder.cpp"

namespace {

const std::string kFolder = "/tmp/brondel-large-estimate/";

fixture::FIXTUREPROJECT& Project() {
  static fixture::FIXTUREPROJECT* project = [] {
    fixture::EnsureLargeEstimate(kFolder);
    auto* p = new fixture::FIXTUREPROJECT(kFolder, fixture::kLargeJob);
    p->LoadMasters();
    for (int s = 1; s <= fixture::kLargeSections; ++s) p->SectionTitles.push_back("Section " + std::to_string(s));
    return p;
  }();
  return *project;
}

void BM_OpenEverySection(benchmark::State& state) {
  fixture::FIXTUREPROJECT& p = Project();
  long rows = 0;
  for (auto _ : state) {
    for (int s = 1; s <= fixture::kLargeSections; ++s) {
      EWS sheet(&p, 0, s);
      if (!sheet.Open(RF_READ)) state.SkipWithError("a section did not open");
      for (int r = 1; r <= sheet.Rows; ++r) sheet.GotoRow(r);
      rows += sheet.Rows;
      sheet.Close();
    }
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenEverySection)->Unit(benchmark::kMillisecond);

void BM_ExplodeEveryComposite(benchmark::State& state) {
  fixture::FIXTUREPROJECT& p = Project();
  fixture::FIXTURESERVICES services;
  RCF library(&p);
  services.SetLibrary(&library);
  FORMULASERVICES& before = FormulaServices();
  SetFormulaServices(&services);
  library.BuildCodeTable(0);
  std::vector<std::string> composites;
  if (library.Open(RF_READ)) {
    for (int r = 1; r <= library.Rows; ++r) {
      library.GotoRow(r);
      if (cells::Text(library, library.CC) == "+") composites.push_back(cells::Text(library, library.RC));
    }
    library.Close();
  }
  double total = 0;
  for (auto _ : state) {
    for (const std::string& code : composites) {
      CATEGORYTOTALS k;
      library.ExplodeComposite(code.c_str(), k, 1.0);
      total += k.Amount[1];
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["composites"] = static_cast<double>(composites.size());
  SetFormulaServices(&before == &services ? nullptr : &before);
}
BENCHMARK(BM_ExplodeEveryComposite)->Unit(benchmark::kMillisecond);

}  // namespace
