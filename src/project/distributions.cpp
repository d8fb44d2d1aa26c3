// Markup and overhead distributions: three walks over every section that
// turn each bill item's cost into its price and store the add-ons in the
// CCADJ, MUAMT, ASSIGNAMT and OHAMT columns; then the "NoDistributions" flag.
#include "project/distributions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "worksheet/cell_text.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"

namespace distribution {

double ReadNumber(const char* text) { return text && text[0] ? plat::ParseDoubleC(text) : 0; }

double Markup(const char* muText, double runningTotal, double sectionPercent) {
  if (!muText || !muText[0]) return runningTotal * sectionPercent / 100;
  if (muText[0] == '%') return ReadNumber(muText + 1) * runningTotal / 100;
  return ReadNumber(muText) * runningTotal / 100;
}

ASSIGNMENT ReadAssignment(const char* assignText, double amount) {
  ASSIGNMENT a;
  if (!assignText || !assignText[0]) return a;
  const char* rest = assignText + 1;
  const char* semicolon = std::strchr(rest, ';');
  std::string name = semicolon ? std::string(rest, static_cast<size_t>(semicolon - rest)) : std::string(rest);
  if (name.size() > static_cast<size_t>(kNameLength)) name.resize(kNameLength);
  a.Name = name;
  if (assignText[0] == '<') {
    a.Kind = '<';
    a.Weight = semicolon ? ReadNumber(semicolon + 1) : amount;
  } else if (assignText[0] == '>') {
    a.Kind = '>';
  }
  return a;
}

OVERHEAD ReadOverhead(const char* ohText) {
  OVERHEAD o;
  if (!ohText || !ohText[0]) return o;
  switch (ohText[0]) {
    case '*':
      o.Kind = OVERHEAD::kScaled;
      o.Number = ReadNumber(ohText + 1);
      break;
    case '+':
    case '-':
      o.Kind = OVERHEAD::kFixed;
      o.Number = ReadNumber(ohText);
      break;
    case '=':
      o.Kind = OVERHEAD::kPool;
      break;
    default:
      o.Kind = OVERHEAD::kNone;
  }
  return o;
}

double SpreadBase(int anyColumn, double base, double runningTotal, double amount) {
  if (!anyColumn) return runningTotal;
  if (base != 0 && amount != 0) return base + (runningTotal - amount) * base / amount;
  return base;
}

}  // namespace distribution

namespace {

using distribution::ASSIGNMENT;
using distribution::OVERHEAD;

struct VARIABLE {
  std::string Name;
  double Given = 0;   // amount given, then the factor
  double Weight = 0;  // weight received
};

// The run's variables: 499 usable slots, names compared exactly.
class VARIABLES {
 public:
  // The entry of a name, added when new; -1 when the table is full (the
  // message is shown once, the name then takes part in nothing).
  int Enter(const std::string& name) {
    for (size_t i = 0; i < Table.size(); ++i)
      if (Table[i].Name == name) return static_cast<int>(i);
    if (static_cast<int>(Table.size()) >= distribution::kVariableSlots) {
      if (!FullShown) Services().Inform("Maximum number of variables reached");
      FullShown = 1;
      return -1;
    }
    Table.push_back(VARIABLE{name, 0, 0});
    return static_cast<int>(Table.size()) - 1;
  }
  int Find(const std::string& name) const {
    for (size_t i = 0; i < Table.size(); ++i)
      if (Table[i].Name == name) return static_cast<int>(i);
    return -1;
  }
  std::vector<VARIABLE> Table;
  int FullShown = 0;
};

// The sum of the amount line's values in the columns that receive the
// overhead spread; any = some column does.
double SpreadColumns(EWS& sheet, int amountLine, int& any) {
  any = 0;
  double sum = 0;
  for (int c = 1; c <= sheet.Parms.Columns(); ++c) {
    if (!sheet.Parms.ohSpread[c]) continue;
    any = 1;
    if (amountLine > 0) sum += sheet.CellValue(amountLine, c);
  }
  return sum;
}

double SpreadBaseOf(EWS& sheet, const BQITEM& item, double runningTotal) {
  int any = 0;
  const double sum = SpreadColumns(sheet, item.AmountLine, any);
  return distribution::SpreadBase(any, sum, runningTotal, item.Amount);
}

// One run of the distributions over every section: the first walk writes
// each item's CC adjustment and gathers what each variable gives and
// receives, the second finds the overhead pool and the base it is spread
// over, and the saving walk writes every item's markup, assignment and
// overhead.
class DISTRIBUTIONS {
 public:
  explicit DISTRIBUTIONS(PROJECT& project) : Project(project), Sections(project.SectionCount()) {}

  // False when the user stopped it.
  bool Run() {
    if (!FirstWalk()) return false;
    Factors();
    if (!SecondWalk()) return false;
    ReportUnspread();
    SavingWalk();
    return true;
  }

 private:
  double Percent(int section) const {
    const SECTIONSLOT* s = Project.SectionRecord(section);
    return s ? s->Markup : 0.0;
  }
  double FactorOf(const std::string& name) const {
    const int v = Variables.Find(name);
    return v >= 0 ? Variables.Table[static_cast<size_t>(v)].Given : 0.0;
  }
  // A section sheet with data, open for the walk; one that cannot be
  // opened is reported and skipped.
  static bool OpenSection(EWS& sheet, int mode) {
    if (sheet.ParmsFailed || !sheet.DataFileExists()) return false;
    // The derived columns are written into a locked project too: the open
    // is a writer's, which mends counts that miss the file's last records.
    if (mode != RF_READ) sheet.ReadOnly = 0;
    if (!sheet.Open(mode)) {
      sheet.ShowUnavailable();
      return false;
    }
    return true;
  }

  // ---- first walk: CC adjustments, markups, what each variable gives and receives ----
  bool FirstWalk() {
    Services().StatusLine(1, "Collecting Distributions (Pass 1)");
    for (int n = 1; n <= Sections; ++n) {
      if (Services().AbortRequested()) return false;
      Project.SectionCategories[static_cast<size_t>(n)].Clear();
      EWS sheet(&Project, -1, n);
      if (!OpenSection(sheet, RF_UPDATE)) continue;
      const int keptRow = sheet.CurrentRow;
      Services().StatusLine(2, Project.SectionTitle(n));
      for (int r = 1; r <= sheet.Rows; ++r)
        for (int c : {Project.ASSIGNAMTcol, Project.OHAMTcol, Project.MUAMTcol, Project.CCADJcol})
          if (c > 0 && c <= sheet.Parms.Columns() && !sheet.PeekCell(r, c).empty()) sheet.SetCellText("", r, c);
      GatherSection(sheet, n);
      if (keptRow >= 1) sheet.GotoRow(keptRow);
      sheet.Close();
    }
    return true;
  }
  void GatherSection(EWS& sheet, int n) {
    BQITEM item(&Project, &sheet);
    while (item.ReadNext()) {
      double running = item.Amount;
      Services().Yield();
      if (Services().AbortRequested()) break;
      Services().StatusLine(3, item.StatusText());
      item.Analyse(sheet);
      Project.SectionCategories[static_cast<size_t>(n)].Add(item.Categories);
      item.CalcCCAdjustment();
      running += item.CcAdj;
      if (Project.CCADJcol > 0 && item.AmountLine > 0)
        sheet.SetCellValue(item.CcAdj, item.AmountLine, Project.CCADJcol);
      running += distribution::Markup(item.MuText, running, Percent(n));
      if (item.AssignText[0]) {
        const ASSIGNMENT a = distribution::ReadAssignment(item.AssignText, item.Amount);
        const int v = Variables.Enter(a.Name);
        if (v >= 0 && a.Kind == '<') Variables.Table[static_cast<size_t>(v)].Weight += a.Weight;
        if (v >= 0 && a.Kind == '>') Variables.Table[static_cast<size_t>(v)].Given += running;
      }
    }
  }

  // ---- between the walks: each variable's factor ----
  void Factors() {
    for (VARIABLE& v : Variables.Table) {
      if (v.Given != 0 && v.Weight == 0) {
        char text[120];
        std::snprintf(text, sizeof text, "'>%s' has no destination for $ %f", v.Name.c_str(), v.Given);
        Services().ShowError(text);
      }
      v.Given = v.Weight != 0 ? v.Given / v.Weight : 0;
    }
  }

  // ---- second walk: the overhead pool and the spread base total ----
  bool SecondWalk() {
    Services().StatusLine(1, "Collecting Distributions (Pass 2)");
    for (int n = 1; n <= Sections; ++n) {
      if (Services().AbortRequested()) return false;
      EWS sheet(&Project, -1, n);
      if (!OpenSection(sheet, RF_READ)) continue;
      Services().StatusLine(2, Project.SectionTitle(n));
      PoolSection(sheet, n);
      sheet.Close();
    }
    return true;
  }
  void PoolSection(EWS& sheet, int n) {
    BQITEM item(&Project, &sheet);
    while (item.ReadNext()) {
      double running = item.Amount;
      Services().StatusLine(3, item.StatusText());
      item.Analyse(sheet);
      item.CalcCCAdjustment();
      running += item.CcAdj;
      const double markup = distribution::Markup(item.MuText, running, Percent(n));
      running += markup;
      double assigned = 0;
      if (item.AssignText[0]) {
        const ASSIGNMENT a = distribution::ReadAssignment(item.AssignText, item.Amount);
        if (a.Kind == '<') assigned = a.Weight * FactorOf(a.Name), running += assigned;
        if (a.Kind == '>') running = 0;
      }
      const double base = SpreadBaseOf(sheet, item, running);
      const OVERHEAD o = distribution::ReadOverhead(item.OhText);
      switch (o.Kind) {
        case OVERHEAD::kProportional: BaseTotal += base; break;
        case OVERHEAD::kScaled: BaseTotal += base * o.Number; break;
        case OVERHEAD::kFixed: Pool -= o.Number; break;
        case OVERHEAD::kPool:
          Pool += item.Amount + markup + item.CcAdj;
          if (assigned != 0 && LostAssignment.empty()) LostAssignment = item.StatusText();
          break;
        case OVERHEAD::kNone: break;
      }
    }
  }
  void ReportUnspread() {
    Rate = BaseTotal != 0 ? Pool / BaseTotal : Pool;
    // Overhead nobody receives would leave the bid short without a word.
    if (BaseTotal == 0 && Pool != 0) {
      char text[160];
      std::snprintf(text, sizeof text, "No item receives the overhead of $ %f,It is not spread", Pool);
      Services().ShowError(text);
    }
    if (!LostAssignment.empty())
      Services().ShowError("An overhead item receives an assignment,The assignment is not spread:," + LostAssignment);
    Services().StatusLine(1, "");
  }

  // ---- saving walk: the add-ons of every item, its price at the rate precision ----
  void SavingWalk() {
    Services().StatusLine(1, "Saving Distributions");
    for (int n = 1; n <= Sections; ++n) {
      EWS sheet(&Project, -1, n);
      if (!OpenSection(sheet, RF_UPDATE)) continue;
      const int keptRow = sheet.CurrentRow;
      Services().StatusLine(2, Project.SectionTitle(n));
      SaveSection(sheet, n);
      if (keptRow >= 1) sheet.GotoRow(keptRow);
      sheet.Close();
    }
  }
  void SaveSection(EWS& sheet, int n) {
    BQITEM item(&Project, &sheet);
    while (item.ReadNext()) {
      double running = item.Amount + item.CcAdj;
      Services().StatusLine(3, item.StatusText());
      const double markup = distribution::Markup(item.MuText, running, Percent(n));
      running += markup;
      double assigned = 0;
      if (item.AssignText[0]) {
        const ASSIGNMENT a = distribution::ReadAssignment(item.AssignText, item.Amount);
        if (a.Kind == '<') assigned = a.Weight * FactorOf(a.Name), running += assigned;
        if (a.Kind == '>') assigned = -running, running = 0;
      }
      const double base = SpreadBaseOf(sheet, item, running);
      const OVERHEAD o = distribution::ReadOverhead(item.OhText);
      double overhead = 0;
      switch (o.Kind) {
        case OVERHEAD::kProportional: overhead = base * Rate; break;
        case OVERHEAD::kScaled: overhead = base * Rate * o.Number; break;
        case OVERHEAD::kFixed: overhead = o.Number; break;
        case OVERHEAD::kPool: overhead = -running; break;
        case OVERHEAD::kNone: break;
      }
      item.MuAmt = markup;
      item.AssignAmt = assigned;
      item.OhAmt = overhead;
      if (item.AmountLine > 0) item.StoreAddOns();
    }
  }

  PROJECT& Project;
  const int Sections;
  VARIABLES Variables;
  double BaseTotal = 0, Pool = 0, Rate = 0;
  std::string LostAssignment;  // an overhead item whose assignment the pool does not carry
};

}  // namespace

void PROJECT::CollectDistributions() {
  // A flag made on the other basis describes other figures.
  if (FlagFileExists(FlagFileName(kNoDistributions))) {
    if (DistributionBasis == UseVettedAmounts) return;
    SetFlagFile(kNoDistributions, 1);
  }
  if (!Resources || !SectionList) return;
  RCF& library = *Resources;
  if (!library.TableBuilt) library.RebuildCodeTable(0);
  Categories.Clear();
  if (!library.Open(RF_READ)) return;
  const int sections = SectionCount();
  if (static_cast<int>(SectionCategories.size()) < sections + 1)
    SectionCategories.resize(static_cast<size_t>(sections) + 1);
  Services().BeginWait();
  const bool done = DISTRIBUTIONS(*this).Run();
  library.Close();
  Services().EndWait();
  if (!done) return;
  Services().StatusLine(1, "");
  SetFlagFile(kNoDistributions, 0, 0, 0);
  DistributionBasis = UseVettedAmounts;
}
