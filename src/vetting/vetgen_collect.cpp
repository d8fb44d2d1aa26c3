// Collecting the estimate's bill items, section by section: each item read
// in turn, decided by the item rules and sent to its package, straight or
// through its workup; then the section's distributed amount checked
// against the section's own total.
#include <string>
#include <string_view>
#include <utility>

#include "base/recfile.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "vetting/vetgen.h"
#include "vetting/vetgen_rules.h"
#include "vetting/vetgen_text.h"
#include "worksheet/ews.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"

namespace {

std::string Number(double v) { return vetting::QuickFormatNumber(v); }

bool StartsWith(std::string_view s, char c) { return !s.empty() && s[0] == c; }

}  // namespace

// One section's collection, its phases as members and what they share as
// fields.
class VETGEN::COLLECT {
 public:
  COLLECT(VETGEN& gen, int section) : Gen(gen), Section(section), Sheet(gen.Project, -1, section) {}

  // 1 went on; 0 stopped.
  int Run() {
    // The sheet's file is the section file just found, unless its name differs.
    if (Sheet.DataFileName != Gen.Project->SectionFilePath(Section) && !Sheet.DataFileExists()) return 1;
    if (!OpenSheet()) return 1;
    StartItems();
    ReadItems();
    EndItems();
    if (Stopped) {
      Sheet.Close();
      return 0;
    }
    CheckDistributed();
    Sheet.Close();
    return 1;
  }

 private:
  // A sheet that cannot be read is listed as an error: a vetting sheet built
  // without this section's items would be short of them.
  bool OpenSheet() {
    Gen.Section = Section;
    Gen.SectionCode = Gen.Project->SectionCode(Section);
    Name = Gen.Project->SectionName(Section);
    Services().StatusLine(4, Name);
    if (Sheet.ParmsFailed || !Sheet.Open(RF_READ)) {
      Sheet.ShowUnavailable();
      Gen.ReportError(Gen.SectionCode, 0, "Section worksheet could not be read");
      Gen.ReadFailure(Sheet.DataFileName);
      return false;
    }
    return true;
  }

  void StartItems() {
    Gen.Distributed = 0;
    Total = Sheet.COST ? Sheet.ColumnTotal(Sheet.COST) : 0;
    Gen.Item1.Active = Gen.Item2.Active = 0;
    Gen.Item1.Item = Gen.Item2.Item = nullptr;
    // The code list cannot change while the run collects: its set is made
    // once, for the first section.
    if (Gen.CodeSet.size() != Gen.CodeIndex.size()) {
      Gen.CodeSet.clear();
      for (const auto& [code, position] : Gen.CodeIndex) Gen.CodeSet.insert(code);
    }
  }

  // Every item of the section, until the user stops the run.
  void ReadItems() {
    // Generation reads no item's resource use: clearing it for every item
    // would cost more than the rest of the read.
    BQITEM item(Gen.Project, &Sheet, BQITEM::WITHOUTRESOURCEUSE{});
    item.NextLine = 1;
    while (item.ReadNext()) {
      Services().Yield();
      if (Services().AbortRequested()) {
        Gen.Distributed = Total;
        Stopped = true;
        break;
      }
      CollectItem(item);
    }
  }

  // One bill item, decided by the item rules and sent where they say.
  void CollectItem(BQITEM& item) {
    vetting::ITEMFACTS facts;
    facts.F = item.FText;
    if (StartsWith(facts.F, '0')) return;
    const std::string_view first = item.LineCount > 0 ? std::string_view(item.Lines[0]) : std::string_view();
    Gen.SetBillItem(Gen.Item1, first, item.Reference, item.Scde, item.Unit, item.Quantity, nullptr);
    Gen.Item1.Item = &item;
    Gen.Item2.Active = 0;
    Gen.UnitLine = item.AmountLine;
    VetGenUi().ShowItemRow(item.GetFirstLine());
    facts.Ref = item.Reference;
    facts.Scde = item.Scde;
    facts.Unit = item.Unit;
    facts.HasUnitLine = item.AmountLine != 0;
    facts.Quantity = item.Quantity;
    facts.Cost = item.Amount;
    if (item.AmountLine) {
      // As the reader kept them: the row is no longer the loaded one.
      if (Sheet.RATE) facts.RateText = item.AmountLineRate;
      if (Sheet.COST) facts.CostText = item.AmountLineCost;
    }
    // Decided and sent in the one body: this runs for every bill item.
    const vetting::ITEMDECISION d = vetting::DecideItem(facts, Gen.Options, Gen.RefsSeen, Gen.CodeSet);
    switch (d.Action) {
      case vetting::ITEMACTION::kSkip: break;
      case vetting::ITEMACTION::kUnvetted: Gen.Distributed += item.Amount; break;
      case vetting::ITEMACTION::kError: Gen.ReportError(Gen.SectionCode, item.GetFirstLine(), d.Error); break;
      case vetting::ITEMACTION::kDirect: SendDirect(item, first); break;
      case vetting::ITEMACTION::kRateWorkup:
        Gen.ChainName.assign(first.empty() ? facts.Ref : first);
        Gen.DistributeWorkup(Sheet, item.AmountLineRate, item.Quantity, item.Reference, "");
        break;
      case vetting::ITEMACTION::kCostWorkup:
        Gen.ChainName.assign(first.empty() ? facts.Ref : first);
        Gen.DistributeWorkup(Sheet, item.AmountLineCost, 1.0, item.Reference, "");
        break;
    }
    Gen.Item1.Item = nullptr;
  }

  // The item's own lines to the package its code names.
  void SendDirect(const BQITEM& item, std::string_view first) {
    const std::string& code = Gen.Item1.SCDE;
    const std::string quantity = Number(item.Quantity), rate = Number(item.Rate), cost = Number(item.Amount);
    const int p = Gen.CodePosition(code);
    auto put = [&](std::string& out) {
      vetting::AppendBillItemText(out, item.Reference, first, item.Unit, quantity, rate, cost);
    };
    if (p) Gen.AppendLineAt(p, put);
    else Gen.AppendLineWith(code, put);
    if (Gen.Options.AllDescriptionLines) {
      for (int l = 1; l < item.LineCount; ++l)
        Gen.AppendLine(code, vetting::DescriptionLine(item.Reference, item.Lines[l]).Text());
      Gen.AppendLine(code, vetting::SeparatorLine().Text());
    }
    Gen.Distributed += item.Amount;
  }

  void EndItems() {
    Gen.Item1.Active = Gen.Item2.Active = 0;
    // The workup sheets kept for this section go before it does; its top
    // one is kept, detached, for the next section.
    auto top = Gen.WorkupSheets.find(&Sheet);
    if (top != Gen.WorkupSheets.end() && top->second && !top->second->Dead() && top->second->OpenCount == 0) {
      top->second->AttachToParent(nullptr, 0, 0, 0);
      Gen.SpareWorkupSheet = std::move(top->second);
    }
    Gen.WorkupSheets.clear();
    Gen.GrandTotal += Gen.Distributed;
  }

  void CheckDistributed() {
    if (!vetting::OutsideTolerance(Total, Gen.Distributed)) return;
    if (Gen.Project->MisformedItems) {
      Gen.ReportError(Gen.SectionCode, Sheet.Rows, "Misformed Bill Items Exist");
      Gen.Project->MisformedItems = 0;
    }
    Gen.ReportError(Gen.SectionCode, Sheet.Rows,
                    plat::FormatCString("Element '%s - %s',Totals '%.0f',but '%.0f' distributed",
                                        Gen.SectionCode.c_str(), Name.c_str(), Total, Gen.Distributed));
  }

  VETGEN& Gen;
  const int Section;
  EWS Sheet;
  std::string Name;  // the section's, for the status line and the report
  double Total = 0;  // the section's cost column's
  bool Stopped = false;
};

int VETGEN::Collect() {
  const int sections = Project->SectionCount();
  int collected = 1;
  for (int s = 1; s <= sections && collected; ++s) {
    Services().Yield();
    // The lines go to their files when the collection ends, stopped or not
    // (Generate flushes), or as a package's lines pass 1 MB.
    collected = !Services().AbortRequested() && CollectSection(s);
  }
  SpareWorkupSheet.reset();
  return collected;
}

int VETGEN::CollectSection(int s) {
  if (!Project->SectionFileExists(s)) return 1;
  return COLLECT(*this, s).Run();
}
