// The transfer of accepted amounts against copying the project folder with
// "cp -r", measured in turns in the same run: on an estimate whose 10,000
// bill items each have a reference of their own (the transfer's table
// holds at most 10,000), and on the large synthetic estimate (200
// sections, 20,000 items, about 100 distinct references). Each project has
// one vetting sheet per section holding every item's reference.
//
// Each of kRounds rounds empties every VETAMT cell (untimed), times a
// transfer that writes every one of them, a second transfer that finds
// nothing to change, and one copy of the folder. Counters: the median,
// lowest and highest of the rounds' ratios transfer / copy ("ratio_*", the
// goal is at most 5), of the second transfer's ("again_ratio_*"), and the
// median milliseconds of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "vetting/transfer.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ews.h"
#include "worksheet/formula_services.h"
// Defined in kinds_bench.cpp, which builds the fixture builder into the
// benchmarks.
#include "../tests/support/fixture_builder.h"

namespace {

const std::string kFolder = "/tmp/brondel-transfer-bench/";

// The vetting data of the copy: a package per section whose sheet carries
// every bill item of the section with an accepted cost of its estimate.
int WriteVetting(PROJECT& p) {
  plat::CreateFolder(p.VettingFolder);
  SCLIST list(&p);
  if (list.ParmsFailed || !list.Open(RF_UPDATE)) return 0;
  list.ReadOnly = 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    if (s > 1) {
      list.GotoRow(list.Rows);
      list.ClearRecordBuffer();
      if (!list.AddRecord()) return 0;
    } else {
      list.GotoRow(1);
    }
    const std::string code = "P" + std::to_string(s);
    list.SetCell(list.CurrentRow, 1, code.c_str());
    list.SetCell(list.CurrentRow, 2, ("Package " + code).c_str());

    EWS section(&p, -1, s);
    if (section.ParmsFailed || !section.Open(RF_READ)) continue;
    VETSHEET sheet(&p, code);
    if (sheet.ParmsFailed || !sheet.Open(RF_UPDATE)) return 0;
    sheet.ReadOnly = 0;
    const int cost = sheet.AcceptedCostColumn();
    BQITEM item(&p, &section);
    bool first = true;
    while (item.ReadNext()) {
      if (!item.Reference[0]) continue;
      if (!first) {
        sheet.GotoRow(sheet.Rows);
        sheet.ClearRecordBuffer();
        if (!sheet.AddRecord()) return 0;
      } else {
        sheet.GotoRow(1);
      }
      first = false;
      const int r = sheet.CurrentRow;
      sheet.SetCell(r, 1, item.Reference);
      sheet.SetCell(r, 2, "B");
      sheet.SetCell(r, cost, FormatNumber(item.Amount));
    }
    sheet.Close();
    section.Close();
  }
  list.Close();
  return 1;
}

int ClearVettedAmounts(PROJECT& p) {
  const int v = p.VetAmountColumn;
  if (v <= 0) return 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    EWS section(&p, -1, s);
    if (section.ParmsFailed || !section.Open(RF_UPDATE)) continue;
    section.ReadOnly = 0;
    for (int r = 1; r <= section.Rows; ++r)
      if (!section.PeekCell(r, v).empty()) section.SetCell(r, v, "");
    section.Close();
  }
  return 1;
}

struct ESTIMATE;
int WriteUnique(const ESTIMATE& e, const std::string& data);

// The estimate of the size given, in its own folder, with its vetting
// sheets, built once.
struct ESTIMATE {
  const char* Job;
  int Sections, Items;
  bool UniqueReferences = false;  // else each section numbers its items from 1
  std::string Data() const { return kFolder + Job + "/"; }
  std::string ProjectFolder() const { return Data() + Job + ".Dir"; }
};

// Sections of items whose references are all different ("S<section>-<item>"),
// each priced directly.
int WriteUnique(const ESTIMATE& e, const std::string& data) {
  fixture::FIXTUREBUILDER builder(data);
  FORMULASERVICES& before = FormulaServices();
  SetFormulaServices(&builder.Services);
  fixture::FIXTUREPROJECT& p = builder.CreateProject(e.Job, "Unique references");
  std::vector<fixture::SECTION> sections;
  const int perSection = e.Items / e.Sections;
  for (int s = 0; s < e.Sections; ++s) {
    fixture::SECTION sec{"S" + std::to_string(s + 1), "Section " + std::to_string(s + 1), {}};
    for (int i = 0; i < perSection; ++i)
      sec.Items.push_back({"S" + std::to_string(s + 1) + "-" + std::to_string(i + 1),
                           {"Bill item " + std::to_string(i + 1)},
                           "m2",
                           10.0 + i % 7,
                           5.0 + i % 11,
                           "",
                           {},
                           {}});
    sections.push_back(std::move(sec));
  }
  const int built = builder.WriteSections(p, sections);
  SetFormulaServices(&before == &builder.Services ? nullptr : &before);
  return built;
}

int PrepareCopy(const ESTIMATE& e) {
  const std::string data = e.Data();
  const std::string marker = data + "vetting.complete";
  if (plat::Exists(marker)) return 1;
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  // A project of its own, in the current file formats (the shared large
  // estimate may have been written by an earlier fixture builder), which
  // the transfer may write into.
  if (e.UniqueReferences) {
    if (!WriteUnique(e, data)) return 0;
  } else if (e.Items == fixture::kLargeItems) {
    if (!fixture::EnsureLargeEstimate(data)) return 0;
  } else {
    fixture::FIXTUREBUILDER builder(data);
    FORMULASERVICES& before = FormulaServices();
    SetFormulaServices(&builder.Services);
    const int built = builder.WriteLarge(e.Job, e.Sections, e.Items, fixture::kLargeResources);
    SetFormulaServices(&before == &builder.Services ? nullptr : &before);
    if (!built) return 0;
  }
  PROJECT p(e.Job, data.c_str());
  if (!p.LoadFiles()) return 0;
  const int ok = WriteVetting(p);
  p.CloseFiles();
  if (ok) {
    if (std::FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
  }
  return ok;
}

constexpr int kRounds = 7;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One copy of the project folder, wall time; negative when it failed.
double CopySeconds(const ESTIMATE& e) {
  const std::string to = "/tmp/brondel-transfer-bench-copy";
  std::filesystem::remove_all(to);
  const std::string command = "cp -r '" + e.ProjectFolder() + "' '" + to + "'";
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  const double took = Seconds(start);
  std::filesystem::remove_all(to);
  return took;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Transfer(benchmark::State& state, const ESTIMATE& e) {
  if (!PrepareCopy(e)) {
    state.SkipWithError("the estimate could not be prepared");
    return;
  }
  PROJECT p(e.Job, e.Data().c_str());
  if (!p.LoadFiles()) {
    state.SkipWithError("the project did not load");
    return;
  }
  int stored = 0;
  std::vector<double> transfer, again, copy, ratio, againRatio;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      if (!ClearVettedAmounts(p)) {
        state.SkipWithError("the VETAMT cells could not be emptied");
        return;
      }
      auto start = std::chrono::steady_clock::now();
      stored = TransferAcceptedQuotes(&p);
      transfer.push_back(Seconds(start));
      start = std::chrono::steady_clock::now();
      TransferAcceptedQuotes(&p);
      again.push_back(Seconds(start));
      copy.push_back(CopySeconds(e));
      if (copy.back() <= 0) {
        state.SkipWithError("cp -r failed");
        return;
      }
      ratio.push_back(transfer.back() / copy.back());
      againRatio.push_back(again.back() / copy.back());
    }
  }
  p.CloseFiles();
  state.counters["items"] = e.Items;
  state.counters["stored"] = stored;
  state.counters["transfer_ms"] = Median(transfer) * 1000;
  state.counters["again_ms"] = Median(again) * 1000;
  state.counters["copy_ms"] = Median(copy) * 1000;
  state.counters["ratio_median"] = Median(ratio);
  state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.counters["again_ratio_median"] = Median(againRatio);
  state.counters["again_ratio_max"] = *std::max_element(againRatio.begin(), againRatio.end());
}

void BM_TransferLargeEstimate(benchmark::State& state) {
  Transfer(state, {fixture::kLargeJob, fixture::kLargeSections, fixture::kLargeItems});
}
void BM_TransferUniqueReferences(benchmark::State& state) {
  Transfer(state, {"UNIQUE", 100, vetting::kMaxReferences, true});
}
BENCHMARK(BM_TransferUniqueReferences)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TransferLargeEstimate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
