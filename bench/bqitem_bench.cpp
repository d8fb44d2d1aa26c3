// The bill-item reader over the large synthetic estimate (200 sections,
// 20,000 items, a rate workup on every fifth): every item read with the
// resources of its workups collected, against one pass that reads every
// cell of the same section sheets and workup chains ("ratio" = reader time /
// cell pass time; "ratio_with_buildups" also counts the composites'
// build-up chains in the library, which the reader walks too). Then the distributions over a growing number of sections,
// whose time per item should stay flat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "worksheet/cell_text.h"
#include "worksheet/resource_totals.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"
#include "../tests/support/fixture_builder.h"

namespace {

// A folder of its own: the distributions write into the sections.
const std::string kFolder = "/tmp/brondel-large-estimate-billitems/";

long ReadCells(WS& sheet) {
  long n = 0;
  const int columns = sheet.Parms.Columns();
  for (int r = 1; r <= sheet.Rows; ++r) {
    if (!(r == 1 ? sheet.LoadRow(sheet.Head, 1) : sheet.NextRow())) break;
    for (int c = 1; c <= columns; ++c) n += static_cast<long>(cells::Text(sheet, c).size());
  }
  return n;
}

// The build-up link of each composite of the library, found before timing.
std::map<std::string, std::string> BuildUps(RCF& library) {
  std::map<std::string, std::string> out;
  if (!library.TableBuilt) library.BuildCodeTable(0);
  for (int i = 1; i < library.NextFreeEntry; ++i) {
    const RESOURCERECORD& r = library.Lookup(library.Table[i].Code.c_str());
    if (r.Type[0] == '+' && cells::IsChainLink(r.RateCell)) out[r.Code] = r.RateCell;
  }
  return out;
}

long ReadChain(WS& parent, const std::string& link) {
  RWUS chain(&parent, link.c_str() + 1, 0, 0);
  if (!chain.Open(RF_READ)) return 0;
  const long n = ReadCells(chain);
  chain.Close();
  return n;
}

// Every cell of every section sheet, of each workup chain its RATE cells
// link to and, with buildUps, of the composites' build-ups those rows name.
long CellPass(PROJECT& p, const std::map<std::string, std::string>* buildUps) {
  long n = 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    EWS sheet(&p, -1, s);
    if (!sheet.Open(RF_READ)) continue;
    n += ReadCells(sheet);
    for (int r = 1; r <= sheet.Rows; ++r) {
      const std::string link = sheet.PeekCell(r, sheet.RATE);
      if (!cells::IsChainLink(link)) continue;
      RWUS chain(&sheet, link.c_str() + 1, 0, 0);
      if (!chain.Open(RF_READ)) continue;
      n += ReadCells(chain);
      for (int k = 1; buildUps && k <= chain.Rows; ++k) {
        auto it = buildUps->find(chain.PeekCell(k, chain.RC));
        if (it != buildUps->end()) n += ReadChain(*p.Resources, it->second);
      }
      chain.Close();
    }
    sheet.Close();
  }
  return n;
}

long ReaderPass(PROJECT& p, RESOURCETOTALS* totals) {
  long items = 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    EWS sheet(&p, -1, s);
    if (!sheet.Open(RF_READ)) continue;
    BQITEM item(&p, &sheet);
    while (item.ReadNext()) {
      if (totals) item.CollectResources(sheet, totals);
      ++items;
    }
    sheet.Close();
  }
  return items;
}

template <class F>
double Seconds(F&& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadEveryBillItem(benchmark::State& state) {
  fixture::EnsureLargeEstimate(kFolder);
  PROJECT p(fixture::kLargeJob, kFolder.c_str());
  if (!p.LoadFiles()) {
    state.SkipWithError("the project did not load");
    return;
  }
  p.Resources->Open(RF_READ);
  RESOURCETOTALS totals(*p.Resources);
  const auto buildUps = BuildUps(*p.Resources);
  double cellPass = 1e9, withBuildUps = 1e9;
  for (int i = 0; i < 3; ++i) {
    cellPass = std::min(cellPass, Seconds([&] { benchmark::DoNotOptimize(CellPass(p, nullptr)); }));
    withBuildUps = std::min(withBuildUps, Seconds([&] { benchmark::DoNotOptimize(CellPass(p, &buildUps)); }));
  }
  long items = 0;
  double reader = 1e9;
  for (auto _ : state) {
    totals.Clear();
    const double t = Seconds([&] { items = ReaderPass(p, state.range(0) ? &totals : nullptr); });
    reader = std::min(reader, t);
    state.SetIterationTime(t);
  }
  p.Resources->Close();
  state.counters["items"] = static_cast<double>(items);
  state.counters["cell_pass_ms"] = cellPass * 1000;
  state.counters["reader_ms"] = reader * 1000;
  state.counters["ratio"] = reader / cellPass;
  state.counters["buildups_pass_ms"] = withBuildUps * 1000;
  state.counters["ratio_with_buildups"] = reader / withBuildUps;
  p.CloseFiles();
}
// Argument 1: with the resources of the workups collected; 0: items only.
BENCHMARK(BM_ReadEveryBillItem)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The distributions over the first n sections of the large estimate.
void BM_Distributions(benchmark::State& state) {
  fixture::EnsureLargeEstimate(kFolder);
  PROJECT p(fixture::kLargeJob, kFolder.c_str());
  if (!p.LoadFiles()) {
    state.SkipWithError("the project did not load");
    return;
  }
  const int sections = static_cast<int>(state.range(0));
  p.SectionCountLoaded = std::min(p.SectionCountLoaded, sections);
  int items = 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    EWS sheet(&p, -1, s);
    if (!sheet.Open(RF_READ)) continue;
    BQITEM item(&p, &sheet);
    while (item.ReadNext()) ++items;
    sheet.Close();
  }
  for (auto _ : state) {
    p.SetFlagFile(PROJECT::kNoDistributions, 1);
    p.CollectDistributions();
  }
  p.SetFlagFile(PROJECT::kNoDistributions, 1);
  state.counters["items"] = items;
  state.counters["us_per_item"] = benchmark::Counter(
      static_cast<double>(items) * 1e-6,
      benchmark::Counter::Flags(benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert));
  p.CloseFiles();
}
BENCHMARK(BM_Distributions)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
