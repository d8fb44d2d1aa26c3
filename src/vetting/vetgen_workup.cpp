// Distribution of a bill item through the workup sheets its rate or cost
// links to: each priced line goes to the package it names, nested workups
// are followed with their multipliers, composite resources are broken down
// into their components, and a bad code is reported with the chain of
// workup sheets that leads to it.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/link_walk.h"
#include "project/project.h"
#include "vetting/collection.h"
#include "vetting/vetgen.h"
#include "vetting/vetgen_text.h"
#include "worksheet/cell_text.h"
#include "worksheet/rcf.h"
#include "worksheet/resource_totals.h"
#include "worksheet/workup.h"

namespace {

std::string Number(double v) { return vetting::QuickFormatNumber(v); }

// One workup row, read before any link below it is followed: the nested
// chain lives in the same file and moves its rows.
struct WORKUPLINE {
  std::string Rc, Ref, Cc, Description, Scde, F, Unit, RateText, CostText;
  double Quantity = 0, Rate = 0, Cost = 0;
  int Composite = 0;  // library entry of a composite to break down (0 none)
};

}  // namespace

void VETITEM::WriteItemHeader(int p) {
  if (!Generator || !Active || p < 1 || p > static_cast<int>(Generator->CodeList.size())) return;
  if (static_cast<int>(HeaderWritten.size()) <= p) HeaderWritten.resize(static_cast<size_t>(p) + 1, 0);
  if (HeaderWritten[p]) return;
  // One item's headers for every package show the same quantity.
  if (QuantityText.empty()) QuantityText = Number(Quantity);
  Generator->AppendLineAt(
      p, [&](std::string& out) { vetting::AppendHeaderText(out, BQREF, Description, Unit, QuantityText); });
  if (Generator->Options.AllDescriptionLines && Item) {
    const std::string& code = Generator->CodeList[static_cast<size_t>(p) - 1];
    for (int l = 1; l < Item->LineCount; ++l)
      Generator->AppendLine(code, vetting::DescriptionLine(BQREF, Item->Lines[l]).Text());
  }
  HeaderWritten[p] = 1;
}

void VETGEN::WriteItemHeaderFor(const std::string& code) { WriteItemHeaderAt(CodePosition(code)); }

void VETGEN::WriteItemHeaderAt(int p) {
  if (!p) return;
  Item1.WriteItemHeader(p);
  Item2.WriteItemHeader(p);
}

void VETGEN::ReportWorkupChain() {
  const size_t n = Chain.size();
  const size_t from = n > static_cast<size_t>(kChainShown) ? n - kChainShown : 0;
  for (size_t i = from; i < n; ++i) ReportError("<- ", Chain[i].Row, Chain[i].Name);
}

void VETGEN::ReportCodeError(const std::string& package, int row) {
  const char* what = package.empty() ? "Undefined SCDE in WUS on line %d" : "Invalid SCDE in WUS on line %d";
  ReportError(SectionCode, UnitLine, plat::FormatCString(what, row));
  ReportWorkupChain();
}

// One workup sheet's distribution, its phases as members: the chain
// checked, the sheet's lines read, then each line followed into the sheet
// it links to, broken down as a composite, or priced to its package.
class VETGEN::WORKUP {
 public:
  WORKUP(VETGEN& gen, WS& parent, const std::string& link, double m, const std::string& ref, const std::string& kind)
      : Gen(gen), Parent(parent), Link(link), M(m), Ref(ref), Kind(kind) {}

  void Run() {
    Name = Gen.ChainName;
    Gen.ChainName.clear();
    Key = LinkWalkKey(Parent, Link.c_str());
    if (ReportBroken()) return;
    if (!Parent.Open(RF_READ)) return;
    RWUS& w = Gen.WorkupSheetUnder(Parent, Link);
    if (w.ParmsFailed || !w.Open(RF_READ)) {
      Parent.Close();
      return;
    }
    Sheet = &w;
    ReadLines();
    Gen.Chain.push_back({Name, 0, Key});
    for (size_t i = 0; i < Lines.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      Gen.Chain.back().Row = r;
      DistributeLine(Lines[i], r);
    }
    Gen.Chain.pop_back();
    w.Close();
    Parent.Close();
  }

 private:
  // A link into a sheet already being read, or a chain deeper than any
  // real build-up, is a broken estimate: it is reported, not followed.
  bool ReportBroken() {
    const int row = Gen.Chain.empty() ? Gen.UnitLine : Gen.Chain.back().Row;
    bool loop = false;
    for (const CHAINLINK& c : Gen.Chain)
      if (c.Key == Key) loop = true;
    if (!loop && static_cast<int>(Gen.Chain.size()) < kMaxWorkupDepth) return false;
    Gen.ReportError(
        Gen.SectionCode, Gen.UnitLine,
        plat::FormatCString(
            loop ? "Workup links back into itself on line %d" : "Workup links nested too deep on line %d", row));
    Gen.Chain.push_back({Name, 0, Key});
    Gen.ReportWorkupChain();
    Gen.Chain.pop_back();
    return true;
  }

  void ReadLines() {
    RWUS& w = *Sheet;
    Lines.reserve(static_cast<size_t>(w.Rows > 0 ? w.Rows : 0));
    for (int r = 1; r <= w.Rows; ++r) {
      if (!(r == 1 ? w.LoadRow(w.Head, 1) : w.NextRow())) break;
      Lines.push_back(LoadedLine());
    }
  }

  // The sheet's loaded row as a line.
  WORKUPLINE LoadedLine() {
    RWUS& w = *Sheet;
    WORKUPLINE l;
    l.Rc.assign(w.CurrentCellView(w.RC));
    l.Ref.assign(w.CurrentCellView(w.BQREF));
    l.Cc.assign(w.CurrentCellView(w.CC));
    l.Description.assign(w.CurrentCellView(w.DESCRIPTION));
    l.Scde.assign(w.CurrentCellView(w.SCDE));
    l.F.assign(w.CurrentCellView(w.F));
    l.Unit.assign(w.CurrentCellView(w.UNIT));
    l.RateText.assign(w.CurrentCellView(w.RATE));
    l.CostText.assign(w.CurrentCellView(w.COST));
    const int at = w.CurrentRow;
    l.Quantity = w.QTY ? w.CellValue(at, w.QTY) : 0;
    // The library's code table stays as it is through the run.
    l.Composite = Gen.CompositeEntry(l.Rc, l.Cc, l.F);
    // A composite broken down takes only its quantity; a plain figure's
    // value is not worked out for nothing (a link's is, for its reads).
    const bool plainFigures = !cells::IsLink(l.RateText) && !cells::IsLink(l.CostText);
    if (!plainFigures || !l.Composite) {
      l.Rate = w.RATE ? w.CellValue(at, w.RATE) : 0;
      l.Cost = w.COST ? w.CellValue(at, w.COST) : 0;
    }
    return l;
  }

  // Line r (from 1) of the sheet.
  void DistributeLine(const WORKUPLINE& l, int r) {
    const bool noCode = l.Scde.empty();
    if (noCode && cells::IsChainLink(l.CostText)) {
      Follow(l, l.CostText, M);
      return;
    }
    if (noCode && cells::IsChainLink(l.RateText)) {
      Follow(l, l.RateText, M * l.Quantity);
      return;
    }
    if (!l.Cc.empty() && l.Cc[0] == '+' && (l.F.empty() || l.F[0] != '0')) {
      if (!l.Scde.empty()) Carried = l.Scde;
      if (l.Composite) {
        Gen.ExplodeComposite(r, l.Composite, l.Quantity, M, Carried, Ref, Kind);
        return;
      }
    }
    PriceLine(l, r);
  }

  // A line without a code whose figure links to a workup below.
  void Follow(const WORKUPLINE& l, const std::string& link, double m) {
    Gen.SetBillItem(Gen.Item2, l.Description, Ref, l.Scde, l.Unit, l.Quantity, &Gen.Item1);
    Gen.ChainName = l.Description.empty() ? l.Ref : l.Description;
    Gen.DistributeWorkup(*Sheet, link, m, Ref, l.Ref);
    Gen.Item2.Active = 0;
  }

  // A priced line to the package of its item, or else its own.
  void PriceLine(const WORKUPLINE& l, int r) {
    double amount = l.Cost;
    if (amount == 0) return;
    amount *= M;
    Carried.clear();
    std::string package;
    if (Gen.Item1.Active) package = Gen.Item1.SCDE;
    if (package.empty() && Gen.Item2.Active) package = Gen.Item2.SCDE;
    if (package.empty()) package = l.Scde;
    const int p = Gen.CodePosition(package);
    if (!p) {
      Gen.ReportCodeError(package, r);
      return;
    }
    std::string unit = l.Unit, description = l.Description;
    double quantity = l.Quantity * M, rate = l.Rate;
    if (Gen.Options.UseBQQuantitiesForRCs && Parent.Kind == WSK_ESTIMATE && !l.Rc.empty()) {
      unit = Gen.Item1.Unit;
      description = Gen.Item1.Description;
      quantity = Gen.Item1.Quantity;
      rate = quantity != 0 ? amount / quantity : 0;
      RoundNumber(rate, Gen.Project ? Gen.Project->Decimals[2] : 2);
    }
    Gen.WriteItemHeaderAt(p);
    const std::string qt = Number(quantity), rt = Number(rate), at = Number(amount);
    Gen.AppendLineAt(p, [&](std::string& out) {
      vetting::AppendResourceText(out, Ref, Kind, l.Rc, l.Cc, description, unit, qt, rt, at);
    });
    Gen.Distributed += amount;
  }

  VETGEN& Gen;
  WS& Parent;  // the sheet whose cell holds the link
  const std::string& Link;
  const double M;  // the quantity multiplier
  const std::string& Ref;
  const std::string& Kind;
  std::string Name, Key;  // the chain link's
  RWUS* Sheet = nullptr;  // the workup sheet read
  std::vector<WORKUPLINE> Lines;
  // The code a '+' line last gave: its composite's components and those
  // of the composites after it go there, until a line is priced.
  std::string Carried;
};

void VETGEN::DistributeWorkup(WS& s, const std::string& link, double m, const std::string& ref,
                              const std::string& kind) {
  if (!cells::IsChainLink(link)) return;
  WORKUP(*this, s, link, m, ref, kind).Run();
}

int VETGEN::CompositeEntry(const std::string& rc, const std::string& cc, const std::string& f) {
  if (cc.empty() || cc[0] != '+' || (!f.empty() && f[0] == '0')) return 0;
  if (!Library || rc.empty()) return 0;
  if (!Library->TableBuilt) Library->BuildCodeTable(0);
  return Library->FindResourceIndex(rc.c_str());
}

RWUS& VETGEN::WorkupSheetUnder(WS& parent, const std::string& link) {
  std::unique_ptr<RWUS>& kept = WorkupSheets[&parent];
  // A section sheet's first chain takes the sheet the section before set
  // up: as for every further chain, only its parent and chain change.
  if (!kept && !parent.Parent && SpareWorkupSheet) kept = std::move(SpareWorkupSheet);
  // Set up as for the first chain; a sheet that met damage is not used
  // again.
  if (!kept || kept->Dead() || kept->OpenCount > 0) {
    kept = std::make_unique<RWUS>(&parent, link.c_str() + 1, 0, 0);
  } else {
    kept->AttachToParent(&parent, cells::ChainRecord(link), parent.CurrentRow, parent.CurrentColumn);
  }
  return *kept;
}

const VETGEN::COMPONENT& VETGEN::Component(int entry) {
  auto it = Components.find(entry);
  if (it != Components.end()) return it->second;
  const RESOURCERECORD& r = Library->Lookup(Library->Table[static_cast<size_t>(entry)].Code.c_str());
  const double rate = plat::ParseDoubleC(r.RateText);
  COMPONENT c{r.Code, r.Type, r.Description, r.Unit, r.Scde, rate, Number(rate)};
  return Components.emplace(entry, std::move(c)).first->second;
}

const std::vector<std::pair<int, double>>& VETGEN::UnitBreakdown(RCF& library, int entry) {
  auto known = UnitBreakdowns.find(entry);
  if (known != UnitBreakdowns.end()) return known->second;
  // One unit of the composite alone, posted to its build-up: what
  // RESOURCETOTALS::PostToComposites does for a table holding that one
  // amount, without a table of the whole library to scan for it.
  RESOURCETOTALS exploded(library);
  const int posted = std::min<int>(library.NextFreeEntry - 1, static_cast<int>(exploded.Amounts.size()) - 1);
  if (entry > 0 && entry <= posted) {
    const RESOURCERECORD record = library.Lookup(library.Table[static_cast<size_t>(entry)].Code.c_str());
    if (record.Type[0] == '+' && cells::IsLink(record.RateCell)) exploded.AddLink(library, record.RateCell, 1.0);
  }
  std::vector<std::pair<int, double>> parts;
  const int entries = std::min<int>(library.NextFreeEntry - 1, static_cast<int>(exploded.Amounts.size()) - 1);
  for (int i = 1; i <= entries; ++i)
    if (exploded.Amounts[i] != 0) parts.push_back({i, exploded.Amounts[i]});
  return UnitBreakdowns.emplace(entry, std::move(parts)).first->second;
}

void VETGEN::ExplodeComposite(int row, int entry, double quantity, double m, const std::string& carried,
                              const std::string& ref, const std::string& kind) {
  RCF& library = *Library;
  if (!library.Open(RF_READ)) return;
  for (const auto& [i, unit] : UnitBreakdown(library, entry)) {
    const double a = unit * quantity;
    if (a == 0) continue;
    const COMPONENT& record = Component(i);
    if (!record.Type.empty() && record.Type[0] == '+') continue;
    const std::string* package = &carried;
    if (package->empty() && Item1.Active) package = &Item1.SCDE;
    if (package->empty() && Item2.Active) package = &Item2.SCDE;
    if (package->empty()) package = &record.Scde;
    const double q = m * a;
    const double rate = record.Rate;
    const double amount = q * rate;
    const int p = CodePosition(*package);
    if (!p) {
      ReportCodeError(*package, row);
      continue;
    }
    WriteItemHeaderAt(p);
    const std::string qt = Number(q), at = Number(amount);
    AppendLineAt(p, [&](std::string& out) {
      vetting::AppendResourceText(out, ref, kind, record.Code, record.Type, record.Description, record.Unit, qt,
                                  record.RateText, at);
    });
    Distributed += amount;
  }
  library.Close();
}
