// Fixture builder: parameter files, project folders and their sheets,
// written through the worksheet engine's kinds.
#include "fixture_builder.h"  // beside this file: the benchmarks compile it too

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/recfile.h"
#include "platform/files.h"
#include "worksheet/fmt.h"
#include "worksheet/formula_services.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/workup.h"

namespace fixture {

namespace {

COLUMN Text(const char* name, int width) { return TextColumn(name, width); }
COLUMN Number(const char* name, int width, char code, int totals = 0, int workup = 0, const char* formula = "",
              int as = 1) {
  return NumberColumn(name, width, code, totals, workup, formula, as);
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps the CR LF that Lines puts after each line from being translated. An existing
  // file is replaced.
  std::ofstream out(plat::HostPath(path), std::ios::binary);
  out << text;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Writes the next row of a sheet open for update: row 1 of a fresh file
// first, then appended rows. Returns the row.
int NextRow(WS& sheet, int& used) {
  // `used` is a flag kept by the caller for each sheet, not a row count: it starts at 0 and stays
  // 1 after the first call. Sharing one between two sheets would leave row 1 of the second unused.
  if (!used) {
    used = 1;
    sheet.GotoRow(1);
    return 1;
  }
  // The steps run in this order: go to the last row, clear the buffer, then add. The new row's
  // number is the row count after the add, which the callers use for SetCell.
  sheet.GotoRow(sheet.Rows);
  sheet.ClearRecordBuffer();
  sheet.AddRecord();
  return sheet.Rows;
}

// A prefix followed by a number: "S1", "Bill item 12".
std::string Numbered(const char* prefix, int n) {
  std::string out = prefix;
  out += std::to_string(n);
  return out;
}

std::string Num(double v) {
  char text[40];
  // Two decimals are all that reach a sheet: 0.03 is kept, but a quantity of 0.125 would lose its
  // last digit.
  plat::FormatC(text, sizeof text, "%.2f", v);
  return text;
}

// Fills a new workup chain from the current cell of parent: rows of a
// first-column text and a quantity.
void FillWorkup(WS& parent, int row, int column, const std::vector<std::pair<std::string, double>>& rows,
                int textColumnIsCode) {
  // The new sheet is linked to the current cell, so both row and column must be set before the
  // call. If no sheet comes back, the function returns and the cell gets no build-up.
  parent.GotoRow(row);
  parent.CurrentColumn = column;
  WS* child = parent.LinkCellToNewSheet(nullptr, 0);
  if (!child) return;
  int used = 0;
  // Only the resource library is an RCF. For an estimate sheet the cast gives null and the table
  // step in the loop is skipped.
  RCF* library = dynamic_cast<RCF*>(&parent);
  for (const auto& [text, qty] : rows) {
    // A build-up's own records add no codes: the library's table stays good.
    if (library && library->TableBuilt) library->TableFileSize = library->DataFileSize();
    int r = NextRow(*child, used);
    // Rate build-ups name a resource, so their text goes into RC; quantity build-ups describe a
    // measurement, so it goes into DESCRIPTION. Only the matching kind of child sheet should be
    // asked for either.
    int textColumn = textColumnIsCode ? child->RC : child->DESCRIPTION;
    child->SetCell(r, textColumn, text.c_str());
    child->SetCell(r, child->QTY, Num(qty).c_str());
    // The row is recalculated only after both its text and its quantity are in, since its cost
    // depends on both.
    child->RecalcRange(r, r, 1, child->Parms.Columns());
  }
  child->WriteHeader();
  // The child's header is written before the edit is ended, and `child` is not used after this
  // call. A negative slot is passed as 0.
  FormulaServices().EndChildEdit(parent, child->SlotIndex >= 0 ? child->SlotIndex : 0);
  // The parent returns to the row that owns the build-up and recalculates all its columns, so that
  // its cost follows the figure the build-up has given.
  parent.GotoRow(row);
  parent.RecalcRange(row, row, 1, parent.Parms.Columns());
}

// A figure typed over a quote, rate or amount replaces it: inserted in
// front of the old figure, "4700" over "4600.00" would read 47004600.00.
void ReplaceNumbersWhenTyped(std::vector<COLUMN>& columns) {
  // Text columns and the "@RC" columns have format 0 and keep their edit mode; quotes, discounts,
  // rates and amounts are changed.
  for (COLUMN& c : columns)
    if (c.FormatAs != 0) c.EditMode = 2;
}

}  // namespace

// The values are given by position, so their order must match the members of COLUMN. The members
// not listed, such as Printable and Commas, keep their defaults.
COLUMN TextColumn(const char* name, int width) { return COLUMN{name, width, 0, '0', 0, 0, "", 0, 0}; }
COLUMN NumberColumn(const char* name, int width, char code, int totals, int workup, const char* formula, int as) {
  return COLUMN{name, width, as, code, totals, workup, formula, 0, 0};
}

std::vector<COLUMN> SectionColumns() {
  // Formulas name columns by letter in this order: F is QTY and G is RATE, so "FxG" in COST is
  // quantity times rate. Inserting or moving a column before RATE means changing the letters too.
  return {Text("BQREF", 10),
          Number("RC", 10, '0', 0, 0, "@RC", 0),
          Text("DESCRIPTION", 50),
          Text("UNIT", 6),
          Text("CC", 6),
          Number("QTY", 12, 'q', 0, 1),
          Number("RATE", 12, 'r', 0, 2, "", 2),
          Number("COST", 14, 'c', 1, 2, "FxG", 3),
          Text("SCDE", 8),
          Text("F", 3),
          Number("VETAMT", 14, 'c', 1, 0, "", 3)};
}
std::vector<COLUMN> SectionColumnsWithMarkups() {
  // The extra columns go after the first eleven, so the letters in "FxG" still name the same
  // columns. The result has 11 + 3 + 4 = 18 columns.
  std::vector<COLUMN> columns = SectionColumns();
  for (const char* name : {"ASSIGN", "MU", "OH"}) columns.push_back(Text(name, 20));
  for (const char* name : {"CCADJ", "MUAMT", "ASSIGNAMT", "OHAMT"})
    columns.push_back(Number(name, 14, 'c', 1, 0, "", 3));
  return columns;
}
std::vector<COLUMN> QuantityColumns() {
  return {Text("DESCRIPTION", 40),  Number("NO", 8, '2'),     Number("LENGTH", 10, '2'),
          Number("WIDTH", 10, '2'), Number("DEPTH", 10, '2'), Number("QTY", 12, 'q', 1)};
}
std::vector<COLUMN> RateColumns() {
  // There is no BQREF here and the order differs from the section sheet: QTY is E and RATE is F,
  // hence "ExF".
  return {Number("RC", 10, '0', 0, 0, "@RC", 0),
          Text("CC", 6),
          Text("DESCRIPTION", 40),
          Text("UNIT", 6),
          Number("QTY", 10, 'q', 0, 1),
          Number("RATE", 12, 'r', 0, 2, "", 2),
          Number("COST", 14, 'c', 1, 2, "ExF", 3)};
}
std::vector<COLUMN> ResourceColumns() {
  // RC is plain text here, because the library holds the codes themselves; in section and rate
  // sheets it is a column with the "@RC" formula. CreateProject adds a COST column at the end when
  // costs are wanted.
  return {
      Text("RC", 20),  Text("CC", 6), Text("DESCRIPTION", 40), Text("UNIT", 6), Number("RATE", 12, 'r', 0, 2, "", 2),
      Text("SCDE", 8), Text("F", 3),  Number("QTY", 10, 'q')};
}
std::vector<COLUMN> CodeListColumns() {
  return {Text("CODE", 10), Text("SECTION NAME", 50), Text("UNIT", 6), Number("QTY", 10, 'q'), Number("%MU", 8, '2')};
}
std::vector<COLUMN> ScheduleListColumns() {
  return {Text("TITLE", 40), Text("NOTES", 20), Text("STRUCTURE", 30), Number("NUMBER", 6, '0'),
          Number("USES", 6, '0')};
}
std::vector<COLUMN> DoorScheduleColumns() {
  return {Text("MARK", 8), Text("DESCRIPTION", 40), Number("NO", 8, '0', 1), Number("AREA", 10, '2', 1)};
}
std::vector<COLUMN> JobListColumns() { return {Text("JOB", 20), Text("TITLE", 60)}; }
std::vector<COLUMN> AreaColumns() {
  // B and C are LENGTH and WIDTH, so AREA is their product.
  return {Text("DESCRIPTION", 40), Number("LENGTH", 10, '2'), Number("WIDTH", 10, '2'),
          Number("AREA", 12, '2', 1, 0, "BxC")};
}

// Code, name, then name, quotation and discount of ten subcontractors.
std::vector<COLUMN> SubcontractListColumns() {
  // Counting from 1, subcontractor n has the name in column 3n, the quotation in 3n + 1 and the
  // discount in 3n + 2, which makes 2 + 10 * 3 = 32 columns. WriteSubcontracts relies on these
  // places.
  std::vector<COLUMN> c = {Text("CODE", 10), Text("SUBCONTRACT", 40)};
  for (int n = 1; n <= 10; ++n) {
    std::string i = std::to_string(n);
    c.push_back(Text(("SUBBY" + i).c_str(), 30));
    c.push_back(Number(("QUOTE" + i).c_str(), 14, '2'));
    c.push_back(Number(("DISC" + i).c_str(), 8, '2'));
  }
  // The printed list shows each package with its first three subcontractors
  // (as many as the sample's packages have): all thirty-two columns on one
  // page would not be readable.
  for (size_t k = 2 + 3 * 3; k < c.size(); ++k) c[k].Printable = 0;
  ReplaceNumbersWhenTyped(c);
  return c;
}
std::vector<COLUMN> SubbyListColumns() {
  return {Text("NAME", 30), Text("ADDRESS", 35), Text("POSTCODE", 10), Text("PHONE", 15),
          Text("FAX", 15),  Text("STATUS", 10),  Text("COMMENT1", 25), Text("COMMENT2", 28)};
}
// The estimate's eleven columns (cost is column 9), then rate, amount and
// tag of ten subcontractors.
std::vector<COLUMN> VetSheetColumns() {
  std::vector<COLUMN> c = {Text("BQREF", 12),
                           Text("LINE", 12),
                           Text("RC", 20),
                           Text("CC", 6),
                           Text("DESCRIPTION", 40),
                           Text("UNIT", 6),
                           Number("QTY", 12, 'q'),
                           Number("RATE", 12, 'r', 0, 0, "", 2),
                           Number("COST", 14, 'c', 1, 0, "", 3),
                           Number(" RATE", 12, 'r', 0, 0, "", 2),
                           Number(" COST", 14, 'c', 1, 0, "", 3)};
  // Each subcontractor takes three columns after the first eleven, so the sheet has 11 + 10 * 3 =
  // 41.
  for (int n = 1; n <= 10; ++n) {
    std::string i = std::to_string(n);
    c.push_back(Number(("RATE" + i).c_str(), 12, 'r', 0, 0, "", 2));
    // The amount is the rate times QTY (G) when the rate was the cell
    // typed; otherwise it keeps what it holds: a typed lump sum, a spread.
    const int rateColumn = 12 + 3 * (n - 1);
    // Columns after the 26th are named by small letters. Subcontractor 1 has the rate in column
    // 12, letter L, and the formula "?#L;GxL"; subcontractor 6 has it in column 27, letter a;
    // subcontractor 10 in column 39, letter m.
    const char letter = static_cast<char>(rateColumn <= 26 ? 'A' + rateColumn - 1 : 'a' + rateColumn - 27);
    const std::string formula = std::string("?#") + letter + ";Gx" + letter;
    c.push_back(Number(("AMOUNT" + i).c_str(), 14, 'c', 1, 0, formula.c_str(), 3));
    c.push_back(Text(("TAG" + i).c_str(), 6));
  }
  // The printed sheet shows the bill, the estimate, the accepted figures and
  // the first three subcontractors (as many as the sample's packages have):
  // all forty-one columns on one page would not be readable.
  for (size_t k : {1, 2, 3}) c[k].Printable = 0;
  // Indexes count from 0: 11 to 19 are the first three subcontractors, and 20 onwards, from RATE4,
  // is not printed.
  for (size_t k = 11 + 3 * 3; k < c.size(); ++k) c[k].Printable = 0;
  ReplaceNumbersWhenTyped(c);
  return c;
}

std::vector<COLUMN> SampleVetSheetColumns() {
  std::vector<COLUMN> c = VetSheetColumns();
  // BQREF, line kind, RC, CC, DESCRIPTION, UNIT, QTY, RATE, COST, " RATE",
  // " COST", then each subcontractor's rate, amount and tag. An amount of
  // 12 shows "108,941.00" whole; the description gives up what the amounts
  // take, so the first window still shows the first subcontractor.
  const int kWidths[] = {6, 2, 6, 5, 30, 5, 9, 8, 12, 8, 12};
  // Only widths change here. The order of the columns must stay, because the amount formulas taken
  // over from VetSheetColumns name them by letter.
  for (size_t k = 0; k < std::size(kWidths); ++k) c[k].Width = kWidths[k];
  // Steps through the rate, amount and tag triples; k + 2 keeps the last write inside the table.
  for (size_t k = std::size(kWidths); k + 2 < c.size(); k += 3) {
    c[k].Width = 8;
    c[k + 1].Width = 12;
    c[k + 2].Width = 6;
  }
  // The bill, the estimate, the accepted figures and every subcontractor
  // print; the line kind, resource and cost codes are the program's own.
  for (size_t k = 0; k < c.size(); ++k) c[k].Printable = k < 1 || k > 3;
  // Format 3 is used for costs and amounts, so these get thousands separators, while rates, with
  // format 2, do not.
  for (COLUMN& col : c)
    if (col.FormatAs == 3) col.Commas = 1;
  return c;
}

std::vector<COLUMN> SampleSubcontractListColumns() {
  std::vector<COLUMN> c = SubcontractListColumns();
  // SubcontractListColumns hides all but the first three subcontractors; here every column prints
  // again. Only the quotations get separators, not the discounts.
  for (COLUMN& col : c) {
    col.Printable = 1;
    if (col.Name.rfind("QUOTE", 0) == 0) col.Commas = 1;
  }
  return c;
}

std::vector<COLUMN> SampleSectionColumns() {
  std::vector<COLUMN> c = SectionColumns();
  for (COLUMN& col : c)
    if (col.FormatAs == 3) col.Commas = 1;
  return c;
}

std::vector<COLUMN> SampleCodeListColumns() {
  std::vector<COLUMN> c = CodeListColumns();
  // The same COST column that CreateProject adds when costs are asked for, so the two layouts
  // differ only in the separators.
  c.push_back(Number("COST", 14, 'c', 1, 0, "", 3));
  c.back().Commas = 1;
  return c;
}

int WriteParms(const std::string& path, const std::vector<COLUMN>& columns) {
  PARMS p;
  const int n = static_cast<int>(columns.size());
  // The tables in PARMS are filled from index 1, and the count stored is one more than the number
  // of columns: 12 for the eleven section columns.
  p.count = static_cast<int16_t>(n + 1);
  p.start[1] = 1;
  for (int c = 1; c <= n; ++c) {
    const COLUMN& col = columns[c - 1];
    p.width[c] = static_cast<int16_t>(col.Width);
    // A name or formula longer than its field is cut to fit, with its closing NUL.
    std::snprintf(p.name[c], PARMS::kNameSize, "%s", col.Name.c_str());
    std::snprintf(p.formula[c], PARMS::kFormulaSize, "%s", col.Formula.c_str());
    p.formatAs[c] = static_cast<int16_t>(col.FormatAs);
    p.formatCode[c] = col.Code;
    p.showTotals[c] = static_cast<int16_t>(col.Totals);
    p.workup[c] = static_cast<int16_t>(col.Workup);
    p.hide[c] = static_cast<int16_t>(col.Hide);
    p.ohSpread[c] = col.OhSpread;
    p.allowSpaces[c] = 1;
    p.printable[c] = static_cast<int16_t>(col.Printable);
    p.editMode[c] = static_cast<int16_t>(col.EditMode);
    p.commaFormat[c] = static_cast<int16_t>(col.Commas);
  }
  // Must run after all widths are set and before the record length is taken, which needs the start
  // just past the last column.
  p.RecomputeStarts();
  // The 20 bytes added are what a record holds besides its cells: the opening quote, the closing
  // quote and comma, and 17 bytes of links with the line end. DataFileReader::Rows takes off the
  // same 20.
  p.recordLength = static_cast<int16_t>(p.start[n + 1] + 20);
  p.SetFileName(path.c_str());
  return p.Save();
}

// ---- FIXTUREPROJECT ----

FIXTUREPROJECT::FIXTUREPROJECT(const std::string& dataFolder, const std::string& job)
    : DataFolder(dataFolder), Job(job), ProjectFolder(dataFolder + job + ".Dir/") {}

FIXTUREPROJECT::~FIXTUREPROJECT() = default;

void FIXTUREPROJECT::LoadMasters() {
  static const std::pair<int, const char*> kFiles[] = {{WSK_ESTIMATE, ".SECTIONPARMS"},
                                                       {WSK_QUANTITY, ".QUANTITYPARMS"},
                                                       {WSK_RATE, ".RATEPARMS"},
                                                       {WSK_RESOURCES, ".RESOURCEPARMS"}};
  // Everything is read again from disk, so pointers handed out earlier by MasterParms are no
  // longer valid after this call.
  Masters.clear();
  WorkupLength = 0;
  for (const auto& [kind, extension] : kFiles) {
    auto parms = std::make_unique<PARMS>();
    parms->SetFileName((ProjectFolder + Job + extension).c_str());
    // A file that does not load is left out, and MasterParms then answers null for its kind.
    if (!parms->Load()) continue;
    // Takes the longer of the quantity and rate record lengths, the two kinds of build-up; the
    // estimate and resource lengths play no part.
    if (kind == WSK_QUANTITY || kind == WSK_RATE) WorkupLength = std::max<int>(WorkupLength, parms->recordLength);
    Masters[kind] = std::move(parms);
  }
}

const PARMS* FIXTUREPROJECT::MasterParms(int kind) {
  // The project keeps ownership of the result, and null means the kind was not loaded.
  auto it = Masters.find(kind);
  return it == Masters.end() ? nullptr : it->second.get();
}

std::string FIXTUREPROJECT::SectionName(int section) {
  // Sections count from 1. A number without a stored title gets a made-up one, such as "Section
  // 7".
  if (section >= 1 && section <= static_cast<int>(SectionTitles.size())) return SectionTitles[section - 1];
  return "Section " + std::to_string(section);
}

int FIXTUREPROJECT::SectionFileExists(int section) {
  // The file's number is one below the section's: section 1 is stored in ".b0".
  return plat::Exists(ProjectFolder + Job + ".b" + std::to_string(section - 1));
}

int FIXTUREPROJECT::DecimalPlaces(char code) {
  if (code == 'q' || code == 'r' || code == 'c') return 2;
  // A digit is its own number of places, so '0' gives 0 and '2' gives 2; any other code gives 2.
  return code >= '0' && code <= '9' ? code - '0' : 2;
}

int FIXTUREPROJECT::FindScheduleKey(int key, std::string& structure, std::string& title, int& number) {
  for (size_t i = 0; i < Register.size(); ++i)
    if (Register[i].Key == key) {
      structure = Register[i].Structure;
      title = Register[i].Title;
      number = Register[i].Number;
      return static_cast<int>(i);
    }
  // Counts only the lookups that found nothing. The output arguments are then left as they were.
  ListOpens++;
  return -1;
}

int FIXTUREPROJECT::AddScheduleKey(int key, const std::string& structure, const std::string& title, int number) {
  // No check is made for a key already present, and FindScheduleKey answers with the first match.
  // The use count starts at 0, and the index returned is the one SetScheduleUseCount takes.
  Register.push_back({key, structure, title, number, 0});
  return static_cast<int>(Register.size()) - 1;
}

void FIXTUREPROJECT::SetScheduleUseCount(int index, int count) {
  if (index >= 0 && index < static_cast<int>(Register.size())) Register[index].Uses = count;
}

void FIXTUREPROJECT::ForgetEstimateSheet(int slot, WS* sheet) {
  auto it = OpenEstimates.find(slot);
  // The slot is cleared only if it still holds this very sheet, so a late call for an old sheet
  // cannot drop a newer one in the same slot.
  if (it != OpenEstimates.end() && it->second == sheet) OpenEstimates.erase(it);
}

// ---- FIXTUREBUILDER ----

FIXTUREBUILDER::FIXTUREBUILDER(const std::string& dataFolder, const std::string& programFolder)
    : DataFolder(dataFolder), ProgramFolder(programFolder.empty() ? dataFolder : programFolder) {}

void FIXTUREBUILDER::WriteProgramFiles() {
  WriteParms(ProgramFolder + "Estimate.NJL", JobListColumns());
  WriteParms(ProgramFolder + "Estimate.newsheet", DoorScheduleColumns());
}

FIXTUREPROJECT& FIXTUREBUILDER::CreateProject(const std::string& job, const std::string& title,
                                              const std::string& folder, bool withCosts) {
  const std::string& in = folder.empty() ? DataFolder : folder;
  auto project = std::make_unique<FIXTUREPROJECT>(in, job);
  const std::string& f = project->ProjectFolder;
  // Outer folders come before inner ones. DataFolder is created even when the project goes into
  // another folder.
  plat::CreateFolder(DataFolder);
  plat::CreateFolder(in);
  plat::CreateFolder(f);
  for (const char* sub : {"Vetting", "RATES", "QUANTS", "Schedules", "BackUp"}) plat::CreateFolder(f + sub);
  std::vector<std::string> defaults = {"2",
                                       "2",
                                       "2",
                                       title,
                                       "",
                                       "",
                                       "GBP",
                                       "Estimator",
                                       "m2",
                                       "",
                                       "$",
                                       "LA,MA,TM,PO,PE,SC",
                                       "Labour,Materials,Temporary Materials,Plant Owned,Plant External,Subcontract",
                                       "0"};
  for (int i = 0; i < 7; ++i) defaults.push_back("0.000000");
  for (const char* l : {"3", "0", "0", "", "", "SECTION", "0", "0", "0"}) defaults.push_back(l);
  WriteText(f + job + ".DEFAULTS", Lines(defaults));
  // The name a project writes its control file under; it is found case-blind.
  WriteText(f + job + ".Control", Lines({"Version 6 Release 2.408"}));
  WriteParms(f + job + ".SECTIONPARMS", SectionColumns());
  WriteParms(f + job + ".QUANTITYPARMS", QuantityColumns());
  WriteParms(f + job + ".RATEPARMS", RateColumns());
  std::vector<COLUMN> resources = ResourceColumns(), codes = CodeListColumns();
  // Without costs, neither the resource list nor the code list has a COST column. The sample's
  // code list does have one, so it fits only a project created with costs.
  if (withCosts) {
    resources.push_back(Number("COST", 14, 'c', 0, 0, "", 3));
    codes.push_back(Number("COST", 14, 'c', 1, 0, "", 3));
  }
  WriteParms(f + job + ".RESOURCEPARMS", resources);
  WriteParms(f + job + ".CODELISTPARMS", codes);
  WriteParms(f + job + ".SCHLISTPARMS", ScheduleListColumns());
  WriteParms(f + job + ".AREAPARMS", AreaColumns());
  WriteParms(f + job + ".SCLISTPARMS", SubcontractListColumns());
  WriteParms(f + job + ".subbylistparms", SubbyListColumns());
  WriteParms(f + job + ".VetSheetParms", VetSheetColumns());
  WriteParms(f + "Schedules/" + job + ".DOORS", DoorScheduleColumns());
  // Reads back the parameter files just written, so it must follow them and come before the lists
  // below are opened on the project.
  project->LoadMasters();
  {
    FMT list(project.get());
    ALTERNATEFMT alternate(project.get());
    alternate.Open(RF_UPDATE);
    alternate.Close();
    SCHEDULELIST schedules(project.get());
    schedules.Open(RF_UPDATE);
    schedules.Close();
  }
  // The builder owns its projects through pointers, so the reference returned stays good when more
  // projects are added, as long as the builder lives.
  Projects.push_back(std::move(project));
  return *Projects.back();
}

int FIXTUREBUILDER::WriteResources(FIXTUREPROJECT& project, const std::vector<RESOURCE>& resources) {
  // The services in force are remembered here and put back at the end. The library is a local
  // object, so both pointers to it must also be cleared before it goes.
  FORMULASERVICES& before = FormulaServices();
  SetFormulaServices(&Services);
  RCF library(&project);
  project.Library = &library;
  Services.SetLibrary(&library);
  int ok = library.Open(RF_UPDATE);
  if (ok) {
    int used = 0;
    // Basic resources first: the build-ups look them up.
    for (int pass = 0; pass < 2; ++pass)
      for (const RESOURCE& res : resources) {
        // A type that begins with "+" marks a resource priced by a build-up. Within a pass the
        // order given is kept, so a composite used by another must be listed before it, as MORTAR
        // is before BRICKWK.
        bool composite = !res.Type.empty() && res.Type[0] == '+';
        if (composite != (pass == 1)) continue;
        int r = NextRow(library, used);
        library.SetCell(r, library.RC, res.Code.c_str());
        library.SetCell(r, library.CC, res.Type.c_str());
        library.SetCell(r, library.DESCRIPTION, res.Description.c_str());
        library.SetCell(r, library.UNIT, res.Unit.c_str());
        if (library.SCDE) library.SetCell(r, library.SCDE, res.Scde.c_str());
        if (!composite) {
          // A basic resource gets its rate as a figure; a composite gets a build-up on the same
          // cell, whose rows name other resources by code.
          library.SetCell(r, library.RATE, Num(res.Rate).c_str());
        } else {
          FillWorkup(library, r, library.RATE, res.BuildUp, 1);
        }
        // The row is on disk before the code table is built or extended, so that the next
        // composite can look this code up. The table is built once, after the first resource, and
        // each later row is only added to it.
        library.WriteHeader();
        library.Flush();
        if (!library.TableBuilt) library.BuildCodeTable(0);
        else library.NoteNewRow(r);
      }
    library.WriteHeader();
    library.Close();
  }
  Services.SetLibrary(nullptr);
  project.Library = nullptr;
  // If this builder's own services were already in force, null is set instead, so they do not stay
  // installed after the builder is gone.
  SetFormulaServices(&before == &Services ? nullptr : &before);
  return ok;
}

int FIXTUREBUILDER::WriteSections(FIXTUREPROJECT& project, const std::vector<SECTION>& sections) {
  FORMULASERVICES& before = FormulaServices();
  SetFormulaServices(&Services);
  RCF library(&project);
  project.Library = &library;
  Services.SetLibrary(&library);
  int ok = 1;
  {
    // The code list is closed before any section sheet is opened. Section n of the list goes with
    // the sheet numbered n below.
    FMT list(&project);
    if (list.Open(RF_UPDATE)) {
      int used = 0;
      for (const SECTION& s : sections) {
        int r = NextRow(list, used);
        list.SetCell(r, 1, s.Code.c_str());
        list.SetCell(r, 2, s.Name.c_str());
      }
      list.Close();
    } else {
      ok = 0;
    }
  }
  // The titles are replaced, not added to, so SectionName answers from this list.
  project.SectionTitles.clear();
  for (const SECTION& s : sections) project.SectionTitles.push_back(s.Name);
  // Sections count from 1, their places in the vector from 0. The first sheet that cannot be
  // opened ends the loop, and the sections before it stay written.
  for (size_t n = 1; n <= sections.size() && ok; ++n) {
    EWS sheet(&project, 0, static_cast<int>(n));
    if (!sheet.Open(RF_UPDATE)) {
      ok = 0;
      break;
    }
    int used = 0;
    for (const ITEM& item : sections[n - 1].Items) {
      int first = 0, last = 0;
      // Each line of the description takes a row of its own. An item needs at least one line:
      // without any, first and last stay 0 and name no row.
      for (size_t i = 0; i < item.Lines.size(); ++i) {
        int r = NextRow(sheet, used);
        if (!first) first = r;
        last = r;
        sheet.SetCell(r, sheet.DESCRIPTION, item.Lines[i].c_str());
      }
      // The reference goes on the item's first row; unit, package and figures go on its last. Item
      // B1 has three lines, so if it starts on row 1, its figures are on row 3.
      sheet.SetCell(first, sheet.BQREF, item.Ref.c_str());
      sheet.SetCell(last, sheet.UNIT, item.Unit.c_str());
      sheet.SetCell(last, sheet.SCDE, item.Subcontract.c_str());
      if (!item.Cc.empty()) sheet.SetCell(last, sheet.CC, item.Cc.c_str());
      // A build-up takes the place of the plain figure. B1 gives quantity 0 and three walls of
      // 6.5, 6.5 and 4.2, and B2 gives rate 0 and one MORTAR. A rate of 0 without a build-up
      // leaves the rate cell empty.
      if (!item.QuantityWorkup.empty()) FillWorkup(sheet, last, sheet.QTY, item.QuantityWorkup, 0);
      else sheet.SetCell(last, sheet.QTY, Num(item.Quantity).c_str());
      if (!item.RateWorkup.empty()) FillWorkup(sheet, last, sheet.RATE, item.RateWorkup, 1);
      else if (item.Rate) sheet.SetCell(last, sheet.RATE, Num(item.Rate).c_str());
      sheet.RecalcRange(last, last, 1, sheet.Parms.Columns());
      NextRow(sheet, used);  // a blank row ends the item
    }
    sheet.WriteHeader();
    sheet.Close();
  }
  Services.SetLibrary(nullptr);
  project.Library = nullptr;
  SetFormulaServices(&before == &Services ? nullptr : &before);
  return ok;
}

int FIXTUREBUILDER::WriteDoorSchedule(FIXTUREPROJECT& project, int section, const std::string& ref,
                                      const std::string& package, int valueColumn, double rate) {
  SCHEDULELIST list(&project);
  if (!list.Open(RF_UPDATE)) return 0;
  // An entry already in the list is used again, so a second door item shares its key instead of
  // adding another.
  int key = list.FindByStructure("DOORS");
  if (!key) key = list.AddEntry("DOORS", "Door Schedule", 1);
  list.Close();
  // The character after "`s" names the column whose total the cell takes
  // (its number plus 20); without one it is the key's first digit.
  char link[40];
  // With key 1, section 1 and column 3 the link is "`s", the character numbered 23, "01" and
  // "0001"; without a column it is "`s0010001". Both forms have nine characters.
  if (valueColumn > 0)
    std::snprintf(link, sizeof link, "`s%c%.02d%.04d", static_cast<char>(valueColumn + 20), key, section);
  else std::snprintf(link, sizeof link, "`s%.03d%.04d", key, section);
  EWS sheet(&project, 0, section);
  if (!sheet.Open(RF_UPDATE)) return 0;
  sheet.GotoRow(sheet.Rows);
  sheet.ClearRecordBuffer();
  sheet.AddRecord();
  int r = sheet.Rows;
  sheet.SetCell(r, sheet.BQREF, ref.c_str());
  sheet.SetCell(r, sheet.DESCRIPTION, "Doors as scheduled");
  sheet.SetCell(r, sheet.UNIT, "nr");
  if (sheet.SCDE) sheet.SetCell(r, sheet.SCDE, package.c_str());
  // The link is put into the QTY cell and that cell is made current before the schedule is opened
  // from this sheet.
  sheet.SetCell(r, sheet.QTY, link);
  sheet.GotoRow(r);
  sheet.CurrentColumn = sheet.QTY;
  // The schedule is given the link without its leading "`s", the seven characters after it.
  SCHEDULE schedule(&sheet, link + 2);
  if (schedule.Open(RF_UPDATE)) {
    int used = 0;
    // The door numbers add up to 4 + 2 + 1 = 7 and the areas to 12.21. The sample takes column 3
    // at a rate of 285, so its item should come to 7 x 285 = 1995.
    const struct {
      const char *mark, *description, *number, *area;
    } kDoors[] = {{"D1", "Flush door 826 x 2040", "4", "6.74"},
                  {"D2", "Fire door FD30", "2", "3.37"},
                  {"D3", "Glazed entrance door", "1", "2.10"}};
    for (const auto& d : kDoors) {
      int row = NextRow(schedule, used);
      schedule.SetCell(row, 1, d.mark);
      schedule.SetCell(row, 2, d.description);
      schedule.SetCell(row, 3, d.number);
      schedule.SetCell(row, 4, d.area);
    }
    schedule.WriteHeader();
    schedule.Close();
  }
  // With a rate of 0 the rate cell is left empty and the row is not recalculated here. The
  // schedule is closed by then, so its total is there to be multiplied.
  if (rate) {
    sheet.SetCell(r, sheet.RATE, Num(rate).c_str());
    sheet.RecalcRange(r, r, 1, sheet.Parms.Columns());
  }
  sheet.WriteHeader();
  sheet.Close();
  return 1;
}

std::vector<RESOURCE> FIXTUREBUILDER::DemoResources() {
  // The rates follow from the build-ups: MORTAR is 2 x 5 + 3 x 4 = 22.00 and BRICKWK is 1.5 x 8 +
  // 0.06 x 450 + 0.03 x 22 = 39.66. Changing a basic rate changes both the composites and the
  // items priced by them. WriteStandardTemplate picks entries 0 and 3 by position.
  return {
      // The brickwork package takes the resources of the brick and mortar
      // build-ups, so that items priced through them are vetted with it.
      {"LA10", "LA", "Labourer", "hr", 5.0, "BRICK", {}},
      {"LA20", "LA", "Bricklayer", "hr", 8.0, "BRICK", {}},
      {"LAES", "LAES", "Labour escalation", "item", 1.0, "", {}},
      {"MA20", "MA", "Cement", "bag", 4.0, "BRICK", {}},
      {"MA30", "MA", "Sand", "t", 12.0, "", {}},
      {"MA40", "MA", "Facing bricks", "1000", 450.0, "BRICK", {}},
      {"PE10", "PE", "Concrete mixer", "day", 40.0, "", {}},
      {"SC10", "SC", "Roofing subcontract", "m2", 32.5, "ROOF", {}},
      {"MORTAR", "+", "Cement mortar 1:3", "m3", 0, "", {{"LA10", 2}, {"MA20", 3}}},
      {"BRICKWK", "+", "Half brick wall", "m2", 0, "", {{"LA20", 1.5}, {"MA40", 0.06}, {"MORTAR", 0.03}}},
  };
}

std::vector<SECTION> FIXTUREBUILDER::DemoSections() {
  // Between them the items cover plain figures, descriptions of one to three lines, a quantity
  // build-up in B1 and rate build-ups in B2 and C1. The codes MORTAR and BRICKWK must exist in
  // DemoResources.
  SECTION a{"A", "Preliminaries", {}};
  a.Items.push_back({"A1", {"Site establishment"}, "item", 1, 2500, "PRELIM", {}, {}});
  a.Items.push_back({"A2", {"Hoarding around the site", "1.8 m high plywood"}, "m", 120, 18.5, "PRELIM", {}, {}});
  SECTION b{"B", "Substructure", {}};
  b.Items.push_back({"B1",
                     {"Excavate trenches for foundations", "not exceeding 1.0 m deep", "starting at ground level"},
                     "m3",
                     0,
                     12.0,
                     "GROUND",
                     {{"Front wall", 6.5}, {"Rear wall", 6.5}, {"Cross walls", 4.2}},
                     {}});
  b.Items.push_back({"B2", {"Mortar bedding"}, "m3", 2.5, 0, "", {}, {{"MORTAR", 1}}});
  SECTION c{"C", "Superstructure", {}};
  c.Items.push_back({"C1", {"Half brick wall in facings", "in cement mortar"}, "m2", 85, 0, "", {}, {{"BRICKWK", 1}}});
  c.Items.push_back({"C2", {"Roof covering"}, "m2", 140, 32.5, "ROOF", {}, {}});
  return {a, b, c};
}

int FIXTUREBUILDER::WriteStandardTemplate() {
  // Where project creation looks for its default template. Its lists carry
  // the cost columns, so a project made from it passes the structure check
  // when it opens.
  FIXTUREPROJECT& p = CreateProject("Standard", "Standard Template", DataFolder + "Templates/", true);
  // Takes LA10 and MA20, two basic resources, so the template has no build-ups.
  return WriteResources(p, {DemoResources()[0], DemoResources()[3]});
}

int FIXTUREBUILDER::WriteSampleSectionParms(FIXTUREPROJECT& p) {
  // The same widths, so the sheets written keep their layout: only the way
  // the money is shown changes.
  int ok = WriteParms(p.ProjectFolder + p.Job + ".SECTIONPARMS", SampleSectionColumns());
  // The call stands before "&& ok", so this file is written even if the first one failed, and the
  // failure is still reported.
  ok = WriteParms(p.ProjectFolder + p.Job + ".CODELISTPARMS", SampleCodeListColumns()) && ok;
  // The masters were loaded when the project was created, so they are read again to pick up the
  // new settings.
  p.LoadMasters();
  return ok;
}

int FIXTUREBUILDER::WriteDemonstration(bool asSample) {
  WriteProgramFiles();
  int ok = WriteStandardTemplate();
  FIXTUREPROJECT& p = CreateProject("DEMO", "Demonstration Office Building", "", true);
  // Resources come first because the rate build-ups of the sections look up their codes. As the
  // call stands before "&& ok", a failed step does not stop the later ones but still makes the
  // result 0.
  ok = WriteResources(p, DemoResources()) && ok;
  ok = WriteSections(p, DemoSections()) && ok;
  ok = (asSample ? WriteDoorSchedule(p, 1, "A9", "JOINERY", 3, 285.0) : WriteDoorSchedule(p)) && ok;
  if (asSample) ok = WriteParms(p.ProjectFolder + "DEMO.VetSheetParms", SampleVetSheetColumns()) && ok;
  // Must come before WriteSubcontracts, which opens its list with these parameters. The widths are
  // those CreateProject used.
  if (asSample) ok = WriteParms(p.ProjectFolder + "DEMO.SCLISTPARMS", SampleSubcontractListColumns()) && ok;
  if (asSample) ok = WriteSampleSectionParms(p) && ok;
  ok = WriteSubcontracts(p, DemoPackages()) && ok;
  return ok;
}

// Packages of every coded item of the demonstration, with subcontractors
// whose names test whole-name lookups (Smith and Smithson).
std::vector<PACKAGE> FIXTUREBUILDER::DemoPackages() {
  return {
      {"ROOF",
       "Roof coverings",
       {{"Northern Roofing Ltd", 4600, 2.5, "12 Slate Row", "0161 555 0101"},
        {"Apex Roofs", 4450, 0, "3 Ridge Way", "0161 555 0102"},
        {"Weatherseal & Co", 4900, 5, "Unit 7, Dock Road", "0161 555 0103"}}},
      {"BRICK",
       "Brickwork",
       {{"Cornerstone Masonry", 9800, 0, "1 Quarry Lane", "0113 555 0201"},
        {"Smith Brickwork", 10250, 3, "22 Kiln Street", "0113 555 0202"}}},
      {"GROUND",
       "Groundworks",
       {{"Deepdig Civils", 3100, 0, "Pit Farm", "0114 555 0301"},
        {"Smithson Plant Hire", 2950, 1.5, "9 Yard Road", "0114 555 0302"}}},
      {"PRELIM", "Site set-up and hoarding", {{"Fenceline Hire", 4700, 0, "4 Post Street", "0115 555 0401"}}},
      {"JOINERY",
       "Doors and ironmongery",
       {{"Hinge & Frame Joinery", 1850, 0, "8 Mill Yard", "0116 555 0501"},
        {"Oakline Doors", 1990, 2.5, "15 Timber Walk", "0116 555 0502"}}},
  };
}

int FIXTUREBUILDER::WriteSubcontracts(FIXTUREPROJECT& project, const std::vector<PACKAGE>& packages) {
  int ok = 1;
  {
    WORKSHEET list(&project, "SCLISTPARMS", "SCLIST", 0);
    // A failure here returns at once, so the sheet of subcontractor details is not written either.
    if (list.ParmsFailed || !list.Open(RF_UPDATE)) return 0;
    int used = 0;
    for (const PACKAGE& p : packages) {
      const int r = NextRow(list, used);
      list.SetCell(r, 1, p.Code.c_str());
      list.SetCell(r, 2, p.Name.c_str());
      // The first subcontractor starts at column 3 and each takes three columns, so ten fit, the
      // last one in columns 30 to 32. A package must not have more.
      int c = 3;
      for (const PACKAGE::SUBBY& s : p.Subbies) {
        list.SetCell(r, c, s.Name.c_str());
        list.SetCell(r, c + 1, Num(s.Quote).c_str());
        list.SetCell(r, c + 2, Num(s.Discount).c_str());
        c += 3;
      }
    }
    // Left on its first row, as a list nobody has looked at yet: the
    // program opens a sheet where it was last left.
    list.GotoRow(1);
    list.WriteHeader();
    list.Close();
  }
  WORKSHEET details(&project, "subbylistparms", "subbylist", 0);
  if (details.ParmsFailed || !details.Open(RF_UPDATE)) return 0;
  int used = 0;
  std::set<std::string> written;
  for (const PACKAGE& p : packages)
    for (const PACKAGE::SUBBY& s : p.Subbies) {
      // A subcontractor who is in several packages gets one row, with the address and phone from
      // the first package that names them.
      if (!written.insert(s.Name).second) continue;
      const int r = NextRow(details, used);
      details.SetCell(r, 1, s.Name.c_str());
      details.SetCell(r, 2, s.Address.c_str());
      // Columns follow SubbyListColumns: 4 is the phone, 7 and 8 are the comments. Postcode, fax
      // and status stay blank.
      details.SetCell(r, 4, s.Phone.c_str());
      if (!s.Comment1.empty()) details.SetCell(r, 7, s.Comment1.c_str());
      if (!s.Comment2.empty()) details.SetCell(r, 8, s.Comment2.c_str());
    }
  details.GotoRow(1);
  details.WriteHeader();
  details.Close();
  return ok;
}

int FIXTUREBUILDER::WriteLarge(const std::string& job, int sectionCount, int items, int resourceCount) {
  FIXTUREPROJECT& p = CreateProject(job, "Large synthetic estimate");
  std::vector<RESOURCE> resources;
  static const char* const kTypes[] = {"LA", "MA", "TM", "PO", "PE", "SC", "XX"};
  // A tenth of the resources are composites: 1000 gives 900 basic ones and 100 composites. The
  // count must be at least 10, because the items below divide by the number of composites.
  const int composites = resourceCount / 10;
  for (int i = 0; i < resourceCount - composites; ++i) {
    char code[20];
    std::snprintf(code, sizeof code, "R%05d", i + 1);
    resources.push_back({code, kTypes[i % 7], "Basic resource", "nr", 1.0 + i % 50, "", {}});
  }
  for (int i = 0; i < composites; ++i) {
    char code[20];
    std::snprintf(code, sizeof code, "C%05d", i + 1);
    RESOURCE c{code, "+", "Composite resource", "nr", 0, "", {}};
    // Composite 0 uses basic resources 0, 1 and 2, composite 1 uses 3, 4 and 5, with quantities 1,
    // 2 and 3. Three for each composite need under a third of the list, so the picks are all basic
    // and none depends on another composite.
    for (int k = 0; k < 3; ++k) c.BuildUp.push_back({resources[(i * 3 + k) % resources.size()].Code, 1.0 + k});
    resources.push_back(c);
  }
  int ok = WriteResources(p, resources);
  std::vector<SECTION> sections;
  // The division drops the remainder: 1000 items in 7 sections give 142 each, 994 in all. The
  // section count must not be 0.
  const int perSection = items / sectionCount;
  for (int s = 0; s < sectionCount; ++s) {
    SECTION sec{Numbered("S", s + 1), Numbered("Section ", s + 1), {}};
    for (int i = 0; i < perSection; ++i) {
      ITEM item{std::to_string(i + 1), {Numbered("Bill item ", i + 1)}, "m2", 10.0 + i % 7, 5.0 + i % 11, "", {}, {}};
      // Every fifth item, from the first, is priced by a composite. WriteSections then uses the
      // build-up and ignores the plain rate set above.
      if (i % 5 == 0) {
        // Composite codes are C and five digits.
        const std::string number = std::to_string(i % composites + 1);
        std::string code = "C";
        // Zeros fill the number up to the five digits of the "C%05d" codes above: with 100
        // composites, i = 45 gives number 46 and code "C00046".
        code.append(5 - number.size(), '0').append(number);
        item.RateWorkup = {{code, 1}};
      }
      sec.Items.push_back(item);
    }
    sections.push_back(sec);
  }
  return WriteSections(p, sections) && ok;
}

int EnsureLargeEstimate(const std::string& dataFolder) {
  const std::string marker = dataFolder + "LARGE.complete";
  if (plat::Exists(marker)) return 1;
  // The whole folder is emptied before building, so it must hold nothing but this estimate.
  std::filesystem::remove_all(plat::HostPath(dataFolder));
  std::filesystem::create_directories(plat::HostPath(dataFolder));
  FIXTUREBUILDER builder(dataFolder);
  FORMULASERVICES& before = FormulaServices();
  SetFormulaServices(&builder.Services);
  int ok = builder.WriteLarge(kLargeJob, kLargeSections, kLargeItems, kLargeResources);
  // The services belong to the local builder, so they are taken out of use before it is destroyed.
  SetFormulaServices(&before == &builder.Services ? nullptr : &before);
  // The marker is written last and only on success. A run that failed or was cut short leaves
  // none, and the next call clears the folder and starts again.
  if (ok) WriteText(marker, "");
  return ok;
}

}  // namespace fixture
