// The subcontract list, the subcontractor details and the vetting sheets.
#include "vetting/vetting_sheets.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "vetting/vswdw.h"

using vetting::CutText;
using vetting::SUBBYDETAILS;

namespace {
// Gives the two subcontractor lists and the per-package vetting sheets their files, lookups and
// column arithmetic on top of WS. Each constructor builds a data path and a parameters path, hands
// them to Define and goes on only if Init succeeds. The row finders need a list that is already
// open; the methods that read or write a list open it, find the row, copy or set cells and close
// it. The lists are joined by name: a package's row in SCLIST names firm n, and that name finds
// the row in SUBBYLIST. VETSHEET converts between firm numbers and columns.
std::string Folder(WSPROJECT* p) { return p ? p->Folder() : std::string(); }
std::string Job(WSPROJECT* p) { return p ? p->JobCode() : std::string(); }
std::string Number(double v) { return FormatNumber(v); }
}  // namespace

// ---- SCLIST ----

SCLIST::SCLIST(WSPROJECT* project) {
  std::string data = vetting::SubcontractListPath(Folder(project), Job(project));
  std::string parms = vetting::SubcontractListParmsPath(Folder(project), Job(project));
  Define(project, WSK_SUBCONTRACTS, data.c_str(), parms.c_str(), "Editing Subcontractor's List");
  if (!Init()) return;
  UseProjectRecordLength();
}

SCLIST::~SCLIST() = default;

int SCLIST::OpenList(uint8_t mode) {
  // The file is checked for first because Open can create a missing one, and a mere lookup should
  // not.
  if (ParmsFailed || !DataFileExists()) return 0;
  return Open(mode);
}

int SCLIST::RowOfCode(const std::string& code) {
  // Rows are read from the open list; a closed one has none to find.
  assert(OpenCount > 0);
  for (int r = 1; r <= Rows; ++r)
    if (vetting::CodeMatches(PeekCell(r, 1), code)) return r;
  return -1;
}

std::string SCLIST::GetCode(int row) {
  if (!OpenList(RF_READ)) return std::string();
  // The text is copied before Close, and a row outside 1..Rows gives an empty string without
  // touching a cell.
  std::string s = row >= 1 && row <= Rows ? PeekCell(row, 1) : std::string();
  Close();
  return CutText(s, kCodeSize);
}

int SCLIST::FindCode(const std::string& code) {
  if (!OpenList(RF_READ)) return -1;
  int r = RowOfCode(code);
  Close();
  return r;
}

std::string SCLIST::GetName(int row) {
  if (!OpenList(RF_READ)) return std::string();
  std::string s = row >= 1 && row <= Rows ? PeekCell(row, 2) : std::string();
  Close();
  return CutText(s, kNameSize);
}

std::string SCLIST::GetSubbyName(const std::string& code, int n) {
  // The firm number is tested before the open, so a bad one returns with nothing to close.
  if (n < 1 || n > vetting::kMaxSubbies || !OpenList(RF_READ)) return std::string();
  int r = RowOfCode(code);
  std::string s = r > 0 ? PeekCell(r, vetting::SubbyNameColumn(n)) : std::string();
  Close();
  return CutText(s, kNameSize);
}

int SCLIST::SetSubbyName(const std::string& code, int n, const std::string& name) {
  if (n < 1 || n > vetting::kMaxSubbies || !OpenList(RF_UPDATE)) return 0;
  // The project's lock keeps the estimate as the sheets were generated from
  // it; the subcontractors are entered afterwards.
  ReadOnly = 0;
  int r = RowOfCode(code);
  if (r > 0) {
    SetCell(r, vetting::SubbyNameColumn(n), name.c_str());
    Modified = 1;
  }
  Close();
  return r > 0 ? 1 : 0;
}

std::string SubbyNameOfSheet(WSPROJECT* project, WS& sheet, int n) {
  auto* vetting = dynamic_cast<VETSHEET*>(&sheet);
  // strnlen keeps the copy inside Def.Title even if the title fills the array with no terminating
  // zero.
  const std::string code =
      vetting ? vetting->Code : std::string(sheet.Def.Title, strnlen(sheet.Def.Title, sizeof sheet.Def.Title));
  SCLIST list(project);
  return list.GetSubbyName(code, n);
}

// ---- SUBBYLIST ----

SUBBYLIST::SUBBYLIST(WSPROJECT* project) {
  std::string data = vetting::SubbyListPath(Folder(project), Job(project));
  std::string parms = vetting::SubbyListParmsPath(Folder(project), Job(project));
  Define(project, WSK_VETTING, data.c_str(), parms.c_str(), "");
  CopyBounded(Def.Menu, sizeof Def.Menu, "VSMenu");
  if (!Init()) return;
  UseProjectRecordLength();
}

SUBBYLIST::~SUBBYLIST() = default;

int SUBBYLIST::RowOfName(const std::string& name) {
  // The assert is gone in a build with NDEBUG, so opening the list first remains the caller's
  // duty.
  assert(OpenCount > 0);
  for (int r = 1; r <= Rows; ++r)
    if (vetting::NameMatches(PeekCell(r, 1), name)) return r;
  return -1;
}

int SUBBYLIST::ReadDetails(const std::string& code, int n, SUBBYDETAILS& d) {
  d.Clear();
  if (n < 1 || n > vetting::kMaxSubbies) return 0;
  {
    // The inner block destroys this list before the details file is opened. One open serves the
    // name and both figures, which is why GetSubbyName is not used.
    SCLIST list(Project);
    if (!list.ParmsFailed && list.DataFileExists() && list.Open(RF_READ)) {
      int r = list.RowOfCode(code);
      if (r > 0) {
        std::string name = list.PeekCell(r, vetting::SubbyNameColumn(n));
        if (!name.empty()) {
          d.Name = CutText(name, SUBBYDETAILS::kNameSize);
          d.Quotation = list.CellValue(r, vetting::SubbyQuoteColumn(n));
          d.Discount = list.CellValue(r, vetting::SubbyDiscountColumn(n));
          d.Discounted = vetting::DiscountedQuotation(d.Quotation, d.Discount);
        }
      }
      list.Close();
    }
  }
  // Open stands last, so it is tried only when there is a name to look for and a file to read;
  // each 0 returned here leaves nothing to close.
  if (d.Name.empty() || ParmsFailed || !DataFileExists() || !Open(RF_READ)) return 0;
  int r = RowOfName(d.Name);
  if (r > 0) {
    d.Address = PeekCell(r, 2);
    d.Postcode = PeekCell(r, 3);
    d.Phone = PeekCell(r, 4);
    d.Fax = PeekCell(r, 5);
    d.Status = PeekCell(r, 6);
    d.Comment1 = PeekCell(r, 7);
    d.Comment2 = PeekCell(r, 8);
    d.CutToFields();
  }
  Close();
  return r > 0 ? 1 : 0;
}

int SUBBYLIST::WriteDetails(const std::string& code, int n, const SUBBYDETAILS& d) {
  // The name is the key that ReadDetails follows from one list to the other, so a record without
  // one is refused before either file is touched.
  if (d.Name.empty() || n < 1 || n > vetting::kMaxSubbies || ParmsFailed) return 0;
  // A details file made by this open starts with one empty row, which the
  // first subcontractor takes.
  const bool fresh = !DataFileExists();
  if (Open(RF_UPDATE)) {
    ReadOnly = 0;  // as SetSubbyName: the lock is the estimate's
    int r = RowOfName(d.Name);
    // Both tests are needed: in an older file a single row may belong to another firm and must not
    // be overwritten.
    if (r < 0 && fresh && Rows == 1) r = 1;
    if (r < 0) {
      // The buffer is cleared so that the new row does not inherit cells from the row loaded last.
      // If AddRecord fails, r stays -1 and nothing is written.
      ClearRecordBuffer();
      if (AddRecord()) r = CurrentRow;
    }
    if (r > 0) {
      const std::string* texts[] = {&d.Name, &d.Address, &d.Postcode, &d.Phone,
                                    &d.Fax,  &d.Status,  &d.Comment1, &d.Comment2};
      // Columns count from 1 and the array from 0: column 3 takes texts[2], the postcode. The
      // order must stay that of the PeekCell calls in ReadDetails.
      for (int c = 1; c <= 8; ++c) SetCell(r, c, texts[c - 1]->c_str());
      WriteRecord();
    }
    if (!CheckIntegrity()) Services().Inform("Subby Details worksheet has been corrupted");
    Close();
  }
  SCLIST list(Project);
  if (list.ParmsFailed || !list.DataFileExists() || !list.Open(RF_UPDATE)) return 0;
  list.ReadOnly = 0;
  int r = list.RowOfCode(code);
  if (r > 0) {
    list.SetCell(r, vetting::SubbyNameColumn(n), d.Name.c_str());
    // Only the quotation and the discount are stored; ReadDetails works out the discounted figure
    // afresh.
    list.SetCell(r, vetting::SubbyQuoteColumn(n), Number(d.Quotation).c_str());
    list.SetCell(r, vetting::SubbyDiscountColumn(n), Number(d.Discount).c_str());
  }
  list.Close();
  return r > 0 ? 1 : 0;
}

// ---- VETSHEET ----

VETSHEET::VETSHEET(WSPROJECT* project, const std::string& code) : Code(code) {
  std::string data = vetting::VetSheetPath(Folder(project), Job(project), code);
  // The code goes into the data path but not into this one, so the vetting sheets of a project
  // share one parameters file.
  std::string parms = vetting::VetSheetParmsPath(Folder(project), Job(project));
  Define(project, WSK_VETTING, data.c_str(), parms.c_str(), code.c_str());
  CopyBounded(Def.Menu, sizeof Def.Menu, "VSMenu");
  if (!Init()) return;
  UseProjectRecordLength();
  FindStandardColumns();
}

VETSHEET::~VETSHEET() = default;

int VETSHEET::OpenWindow(const WSDEF* def, int slot, int show) {
  SlotIndex = slot;
  return OpenVetSheetWindow(*this, def, show);
}

int VETSHEET::SubbyOfAmountColumn(int column) {
  for (int n = 1; n <= vetting::kMaxSubbies; ++n) {
    int a = SubbyAmountColumn(n);
    // Tested before the comparison, so that column 0 is not taken for a match when the sheet has
    // no RATE1.
    if (a == 0) return 0;
    if (a == column) return n;
  }
  return 0;
}

int VETSHEET::SubbyOfColumn(int column) {
  for (int n = 1; n <= vetting::kMaxSubbies; ++n) {
    const int r = SubbyRateColumn(n);
    // A sheet may have room for fewer firms than kMaxSubbies; the search ends at the first group
    // that starts past its last column.
    if (r == 0 || r > Parms.Columns()) return 0;
    if (column >= r && column <= r + 2) return n;
  }
  return 0;
}

int VETSHEET::SubbyOfSelection(int firstColumn, int lastColumn) {
  // On a sheet of 37 columns with RATE1 at 8, a selection of 1 to 37 with the cursor in column 12
  // gives firm 2, while 8 to 12 gives firm 1.
  if (firstColumn <= 1 && lastColumn >= Parms.Columns()) return SubbyOfColumn(static_cast<int>(CurrentColumn));
  return SubbyOfColumn(firstColumn);
}

int VETSHEET::AcceptedRateColumn() { return FindColumn(" RATE"); }
int VETSHEET::AcceptedCostColumn() { return FindColumn(" COST"); }
int VETSHEET::SubbyRateColumn(int n) {
  int r1 = FindColumn("RATE1");
  // Only RATE1 is looked up; the other firms' groups must follow it at steps of three. With RATE1
  // at 8, firm 3 starts at 8 + 3 * 2 = 14. The result is not checked against the sheet's width.
  return r1 > 0 && n >= 1 && n <= vetting::kMaxSubbies ? r1 + 3 * (n - 1) : 0;
}
int VETSHEET::SubbyAmountColumn(int n) {
  int r = SubbyRateColumn(n);
  // A missing rate column stays 0; adding 1 to it would point at column 1.
  return r ? r + 1 : 0;
}
int VETSHEET::SubbyTagColumn(int n) {
  int r = SubbyRateColumn(n);
  return r ? r + 2 : 0;
}
