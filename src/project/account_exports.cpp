// The account-code export with its bid bill and rate build-ups, and the
// explosion of composites through every section (files in account_exports.h).
#include "project/account_exports.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "ui/draw.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/rcf.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"
#include "wswindow/account_bridging.h"

namespace accountfile {

// Exports a project's sections as text lines with fields parted by '|', and explodes the
// composites of its sections. ExportAccountCodes sets up one ACCOUNTEXPORT and walks the chosen
// sections item by item; WriteBidFile appends the item's line and, without markups, follows its
// link into ExportRateBuildUp, which recurses through linked build-ups. The walk carries account,
// activity and item reference forward, so a row without its own takes the last one met and the
// reading order matters. Item and build-up lines go through Append, which counts failures for a
// report at the end.
std::string Field(const std::string& text) {
  std::string out = text;
  // A separator or line break left inside a text would split its field or line for the reader, so
  // these become blanks.
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string Number(double value) {
  // Fifteen significant figures in the general form: what the receiving
  // program parses, without the six-figure form's loss of the cents of any
  // amount above a few thousand.
  std::string text = plat::FormatCString("%.15g", value);
  // The general form prints a negative zero as "-0"; zero is given one spelling.
  return text == "-0" ? "0" : text;
}

}  // namespace accountfile

namespace {

std::string Join(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    // An empty field still gets its separator, so later fields keep their position in the line.
    if (i) line.push_back('|');
    line += fields[i];
  }
  return line;
}

// One row of a rate build-up, read before any link below it is followed
// (the nested walk moves the rows of the same file).
struct BUILDUPROW {
  // The rate and cost are kept as text beside their values because those cells may hold a link,
  // and an empty CostText makes the walk write no estimate line for the row.
  std::string Bqref, Description, Unit, Code, Category, Activity, AccountCode, RateText, CostText;
  double Quantity = 0, Rate = 0, Cost = 0;
};

}  // namespace

// Opens and closes the file for one line at a time, so nothing stays open while the walk recurses.
// A line that fails does not stop the export; it is counted under the file's full path.
void ACCOUNTEXPORT::Append(const char* file, const std::string& line) {
  const std::string path = Folder + file;
  FILE* f = plat::OpenFile(path, "ab");
  bool ok = f != nullptr;
  if (f) {
    const std::string bytes = line + "\n";
    ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may fail to reach the disk only at that point.
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok) ++Lost[path];
}

namespace {

std::vector<BUILDUPROW> ReadBuildUpRows(WS& s, int bqrefColumn, int activityColumn, int accountColumn) {
  std::vector<BUILDUPROW> rows;
  for (int r = 1; r <= s.Rows; ++r) {
    // The first row is loaded from the sheet's head and the others by stepping on from it; a
    // failed load ends the list with the rows read so far.
    if (!(r == 1 ? s.LoadRow(s.Head, 1) : s.NextRow())) break;
    BUILDUPROW row;
    row.Bqref = cells::Text(s, bqrefColumn);
    row.Description = cells::Text(s, s.DESCRIPTION);
    row.Unit = cells::Text(s, s.UNIT);
    row.Code = cells::Text(s, s.RC);
    row.Category = cells::Text(s, s.CC);
    row.Activity = cells::Text(s, activityColumn);
    row.AccountCode = cells::Text(s, accountColumn);
    row.RateText = cells::Text(s, s.RATE);
    row.CostText = cells::Text(s, s.COST);
    // Column number 0 means the sheet has no such column, and the value is then 0.
    row.Quantity = s.QTY ? s.CellValue(s.CurrentRow, s.QTY) : 0;
    row.Rate = s.RATE ? s.CellValue(s.CurrentRow, s.RATE) : 0;
    row.Cost = s.COST ? s.CellValue(s.CurrentRow, s.COST) : 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

// A row with a reference starts a sub-item of the build-up; its
// description runs on over the rows that carry no unit, and i ends on the
// row that has one.
void AppendSubItem(ACCOUNTEXPORT& walk, const std::vector<BUILDUPROW>& rows, size_t& i, const std::string& rowRef,
                   double factor, const std::string& sectionText) {
  std::string description = rows[i].Description;
  // The last row ends the run even without a unit, which keeps i in range. If "Concrete" has no
  // unit and the next row is "in footings" with one, the text becomes "Concrete in footings" and
  // the second row's unit, quantity and rate are written.
  while (rows[i].Unit.empty() && i + 1 < rows.size()) {
    ++i;
    description += " " + rows[i].Description;
  }
  walk.Append("subboqfile.dat",
              Join({sectionText, accountfile::Field(walk.Account), accountfile::Field(walk.ItemReference),
                    accountfile::Field(rowRef), accountfile::Field(description), accountfile::Field(rows[i].Unit),
                    accountfile::Number(rows[i].Quantity * factor), accountfile::Number(rows[i].Rate),
                    accountfile::Number(rows[i].Cost * factor)}));
}

// The build-up a row links to, at the row's quantity; a circular link is
// reported once and left out, a schedule or data-file link has no rows.
void ExportLinked(PROJECT& project, WS& s, ACCOUNTEXPORT& walk, const std::string& link, int row,
                  const std::string& rowRef, double q, int section) {
  const std::string key = LinkWalkKey(s, link.c_str());
  // Entered is false when this link is already being walked further up, which is how a circle
  // shows. The guard must therefore live until the nested export below has returned.
  LINKWALKGUARD guard(project.LinkWalks, key);
  if (!guard.Entered) {
    if (project.LinkWalks.FirstReport(key)) {
      char kind[40] = {};
      s.KindName(kind, sizeof kind);
      char text[200];
      std::snprintf(text, sizeof text, "Rate build-ups link to each other,The circular link is left out,'%s' Row %d",
                    kind, row);
      Services().ShowError(text);
    }
    return;
  }
  if (!cells::IsChainLink(link)) return;
  RWUS nested(&s, link.c_str() + 1, 0, 0);
  // q becomes the nested factor, so quantities multiply down a chain of rate links: an item of 10,
  // a row of 2 and a linked row of 3 export 60. The same walk object is passed on, so an account
  // or activity set in the nested sheet still holds for the rows after the link.
  if (!nested.ParmsFailed) ExportRateBuildUp(project, nested, walk, rowRef, q, section);
}

void AppendEstimateRow(ACCOUNTEXPORT& walk, const BUILDUPROW& row, const std::string& rowRef, double q,
                       const std::string& sectionText) {
  // The cost is worked from the scaled quantity, not taken from the row's own cost cell: quantity
  // 2, factor 10 and rate 5 give 100 before rounding.
  double cost = q * row.Rate;
  RoundNumber(cost, walk.CostDecimals);
  walk.Append("estfile.dat",
              Join({sectionText, accountfile::Field(walk.Activity), accountfile::Field(walk.Account),
                    accountfile::Field(row.Code), accountfile::Field(walk.ItemReference), accountfile::Field(rowRef),
                    accountfile::Field(row.Category), accountfile::Field(row.Description), accountfile::Field(row.Unit),
                    accountfile::Number(q), accountfile::Number(row.Rate), accountfile::Number(cost)}));
}

}  // namespace

// Writes the lines of one build-up sheet and of those it links to, with factor as the multiplier
// for its quantities. It returns 1 even when the sheet cannot be opened, so the result does not
// tell whether lines were written.
int ExportRateBuildUp(PROJECT& project, WS& s, ACCOUNTEXPORT& walk, const std::string& rowReference, double factor,
                      int section) {
  const int activityColumn = s.FindColumn("ACTVTY");
  const int bqrefColumn = s.FindColumn("BQREF");
  if (!s.Open(RF_READ)) return 1;
  // The column number was found in the rate build-up template; a sheet with fewer columns is
  // treated as having no account column.
  const int accountColumn =
      walk.WorkupAccountColumn > 0 && walk.WorkupAccountColumn <= s.Parms.Columns() ? walk.WorkupAccountColumn : 0;
  const std::vector<BUILDUPROW> rows = ReadBuildUpRows(s, bqrefColumn, activityColumn, accountColumn);
  const std::string sectionText = std::to_string(section);
  std::string rowRef = rowReference;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (bqrefColumn && !rows[i].Bqref.empty()) {
      // The reference stays in force for the following rows until another row brings its own.
      rowRef = rows[i].Bqref;
      AppendSubItem(walk, rows, i, rowRef, factor, sectionText);
    }
    // Taken only now because AppendSubItem may have moved i on; the rows it ran over are part of
    // the sub-item's description and get no estimate line.
    const BUILDUPROW& row = rows[i];
    if (activityColumn && !row.Activity.empty()) walk.Activity = row.Activity;
    if (accountColumn && !row.AccountCode.empty()) walk.Account = row.AccountCode;
    // A row without a cost text writes no estimate line, but its activity and account have already
    // been taken over for the rows below.
    if (row.CostText.empty()) continue;
    double q = row.Quantity * factor;
    std::string link;
    if (cells::IsLink(row.RateText)) link = row.RateText;
    // A cost link wins over a rate link. A rate link prices one unit, so the row's quantity
    // counts; a cost link stands for the whole cost, so only the factor from above applies. With
    // quantity 4 and factor 10, q is 40 for a rate link and 10 for a cost link.
    if (cells::IsLink(row.CostText)) {
      link = row.CostText;
      q = factor;
    }
    if (!link.empty()) ExportLinked(project, s, walk, link, static_cast<int>(i) + 1, rowRef, q, section);
    else AppendEstimateRow(walk, row, rowRef, q, sectionText);
  }
  s.Close();
  return 1;
}

// Writes the item's own line, then the build-up its rate or cost links to. With markups included,
// or without a sheet, it stops after that line.
int BQITEM::WriteBidFile(ACCOUNTEXPORT& walk) {
  const int section = Sheet ? Sheet->Section : 0;
  std::string description = LineCount > 0 ? Lines[0] : "";
  for (int k = 1; k < LineCount && k < 5; ++k) description += std::string(" ") + Lines[k];
  walk.Append(walk.Markups ? "bidbill.dat" : "boqfile.dat",
              Join({std::to_string(section), accountfile::Field(walk.Activity), accountfile::Field(walk.Account),
                    accountfile::Field(Reference), accountfile::Field(description), accountfile::Field(Unit),
                    accountfile::Number(Quantity), accountfile::Number(Rate), accountfile::Number(BidAmount)}));
  if (walk.Markups || !Sheet) return 1;
  std::string link;
  // A link in the cost alone stands for the whole item and keeps the factor 1; a rate link prices
  // one unit and takes the item's quantity.
  double factor = 1.0;
  if (cells::IsLink(RateText)) {
    link = RateText;
    factor = Quantity;
  }
  if (cells::IsLink(CostText)) link = CostText;
  if (link.empty() || !cells::IsChainLink(link)) return 1;
  const std::string key = LinkWalkKey(*Sheet, link.c_str());
  LINKWALKGUARD guard(Project->LinkWalks, key);
  if (!guard.Entered) return 1;
  RWUS sheet(Sheet, link.c_str() + 1, 0, 0);
  if (!sheet.ParmsFailed) ExportRateBuildUp(*Project, sheet, walk, "", factor, section);
  return 1;
}

// The dialog edits a separate set of choices, copied back only when it ends with 1, so cancelling
// leaves the project's section range and markup setting alone. The title handed back is the column
// heading that ExportAccountCodes looks up.
int PROJECTHOST::AskAccountExport(PROJECT* project, std::string& title) {
  if (!project) return 0;
  BRIDGINGCHOICES choices;
  for (int n = 1; n <= project->SectionCount(); ++n)
    choices.Sections.emplace_back(project->SectionCode(n), project->SectionName(n));
  if (project->EstimateTemplate) {
    WS& model = *project->EstimateTemplate;
    // Column names count from 1, and their length is capped by the fixed name size, so reading
    // stops there even without a closing null.
    for (int c = 1; c <= model.Parms.Columns(); ++c)
      choices.Columns.emplace_back(model.Parms.name[c], strnlen(model.Parms.name[c], PARMS::kNameSize - 1));
  }
  choices.First = project->FirstSection;
  choices.Last = project->LastSection;
  choices.Markups = project->IncludeMarkups;
  ACCOUNT_BRIDGING dialog(choices);
  if (dialog.Result != 1) return 0;
  project->FirstSection = choices.First;
  project->LastSection = choices.Last;
  project->IncludeMarkups = choices.Markups;
  title = choices.Column;
  return 1;
}

// Answers from preset fields in place of a dialog and records the step, including when the preset
// answer is a refusal.
int RECORDINGPROJECTHOST::AskAccountExport(PROJECT* project, std::string& title) {
  Steps.push_back("account export");
  if (!AccountAnswer) return 0;
  title = AccountTitle;
  if (project) {
    project->FirstSection = AccountFirst;
    project->LastSection = AccountLast;
    project->IncludeMarkups = AccountMarkups;
  }
  return 1;
}

int PROJECT::ExportAccountCodes() {
  std::string title;
  if (!ProjectHost().AskAccountExport(this, title)) return 0;
  ACCOUNTEXPORT walk;
  walk.Folder = FolderText;
  walk.Markups = IncludeMarkups ? 1 : 0;
  walk.CostDecimals = Decimals[2];
  // The chosen heading is looked up separately in the estimate and the rate build-up templates,
  // since the same heading may stand at a different position in each.
  const int accountColumn = EstimateTemplate ? EstimateTemplate->FindColumn(title.c_str()) : 0;
  if (IncludeMarkups) CollectDistributions();
  if (Resources) Resources->RebuildCodeTable(0);
  const int activityColumn = EstimateTemplate ? EstimateTemplate->FindColumn("ACTVTY") : 0;
  walk.WorkupAccountColumn = RateWorkups ? RateWorkups->FindColumn(title.c_str()) : 0;

  // Append only adds to a file, so results of an earlier run must be deleted first. Just the files
  // of the chosen kind are removed; the other kind's stay.
  if (walk.Markups) {
    plat::DeleteFile(walk.Folder + "bidbill.dat");
  } else {
    for (const char* name : {"secthdr.dat", "estfile.dat", "subboqfile.dat", "boqfile.dat"})
      plat::DeleteFile(walk.Folder + name);
    std::string header;
    for (int n = FirstSection; n <= LastSection; ++n)
      header += accountfile::Field(SectionCode(n)) + "|" + accountfile::Field(SectionName(n)) + "\n";
    FILE* f = plat::OpenFile(walk.Folder + "secthdr.dat", "wb");
    bool ok = f != nullptr;
    if (f) {
      ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
      ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) Services().ShowError("The section headers could not be written,'" + plat::HostPath(walk.Folder + "secthdr.dat") + "'");
  }

  Services().StatusLine(1, "Exporting Account Codes");
  for (int n = FirstSection; n <= LastSection; ++n) {
    if (!SectionFileExists(n)) continue;
    EWS sheet(this, -1, n);
    if (sheet.ParmsFailed || !sheet.Open(RF_READ)) continue;
    Services().StatusLine(2, SectionName(n));
    BQITEM item(this, &sheet);
    while (item.ReadNext()) {
      Services().StatusLine(3, item.Reference);
      // An item without a reference keeps the previous one, under which its build-up lines are
      // then filed.
      if (item.Reference[0]) walk.ItemReference = item.Reference;
      const int first = item.GetFirstLine();
      // Account and activity come from the item's first line. An empty cell leaves the last value
      // standing, also across sections, because walk is not reset between them.
      if (accountColumn > 0 && first > 0) {
        const std::string code = sheet.PeekCell(first, accountColumn);
        if (!code.empty()) walk.Account = code;
      }
      if (activityColumn > 0 && first > 0) {
        const std::string code = sheet.PeekCell(first, activityColumn);
        if (!code.empty()) walk.Activity = code;
      }
      item.WriteBidFile(walk);
    }
    sheet.Close();
  }
  // Reported after the walk, once per file with its count, so a full disk does not raise a message
  // for each line.
  for (const auto& [path, lines] : walk.Lost)
    Services().ShowError("Lines of the account export were lost,'" + plat::HostPath(path) + "'," + std::to_string(lines) +
                         " line(s) could not be written");
  Services().StatusLine(1, "");
  ShowReady();
  return 1;
}

// Works through the sections under an exclusive lock and returns 0 only when that lock is refused.
// A section that has no file or cannot be opened for update is passed over, and the result is
// still 1.
int PROJECT::ExplodeAllComposites() {
  CloseSheets(*this);
  if (!Lock(CONTROLLOCK::kExclusive)) {
    ReportInUse(3);
    return 0;
  }
  Services().BeginWait();
  Services().StatusLine(1, "Exploding ALL Composites");
  const int sections = SectionCount();
  for (int n = 1; n <= sections; ++n) {
    if (!SectionFileExists(n)) continue;
    EWS sheet(this, -1, n);
    if (sheet.ParmsFailed || !sheet.Open(RF_UPDATE)) continue;
    Services().StatusLine(2, SectionName(n));
    sheet.PushAllQuantities();
    sheet.Close();
  }
  Services().EndWait();
  ShowReady();
  // Back to the shared hold, as backup and re-rating do, so the other
  // modules are not shut out until the project closes.
  Lock(CONTROLLOCK::kShared);
  return 1;
}
