// BQITEM: the bill-item reader of an estimate sheet. Everything that reads
// the estimate item by item (the vetting generation and transfer, the
// estimate reports, the distributions, the exports) goes through it.
//
// What an item is: a run of consecutive rows whose DESCRIPTION is not empty
// (raw text: "0.0" counts as text here), at most kMaxLines rows. An empty
// DESCRIPTION separates items. The amount line is the last row of the run
// with a UNIT; an item without a unit (heading, note) has none
// (AmountLine 0). Subtotal lines are items whose unit begins "*" or "#".
//
// Field rule: a cell is empty when its text is "" or exactly "0.0"; an empty
// cell never overwrites a field. BQREF, UNIT, QTY and COST seen on a second
// row set Misformed (the later row wins). Under the project's QuantitiesOnly
// RATE, COST, the instructions and the add-on amounts are not read. With
// UseVettedAmounts (and a VETAMT column) Amount and CostText come from VETAMT
// of the amount line. With IncludeMarkups BidAmount carries the four add-ons
// and Rate becomes BidAmount / Quantity.
//
// Texts are bounded: a cell longer than its field is cut at the field's
// width less one. The reader never reads or writes row 0: every amount-line
// access tests AmountLine first.
//
// Positioning: set NextLine to 1 to walk from the top, or NextLine and
// NextRecord to a row and its record; the sheet must be open. After a read
// the sheet's current row is where the reader stopped, not the item's:
// callers that write go to AmountLine first.
//
// Cost categories follow the project's convention: category k (1 = labour,
// 7 = OTHER and codes not in the list) at index k of CATEGORYTOTALS and of
// RESOURCETOTALS::Further.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "worksheet/formula_services.h"

struct ACCOUNTEXPORT;
class EWS;
class RCF;
class PROJECT;
class RESOURCETOTALS;
class WS;

class BQITEM {
 public:
  static constexpr int kMaxLines = 60;
  static constexpr int kLineSlots = 100;
  static constexpr int kLineSize = 200;

  BQITEM(PROJECT* project, EWS* sheet);
  // A reader that never asks for the items' resource use (ResourceUse stays
  // null) is spared setting up and clearing its table of the whole library.
  struct WITHOUTRESOURCEUSE {};
  BQITEM(PROJECT* project, EWS* sheet, WITHOUTRESOURCEUSE);
  ~BQITEM();
  BQITEM(const BQITEM&) = delete;
  BQITEM& operator=(const BQITEM&) = delete;

  void Reset();
  // 1 with the next item read; 0 at the end of the sheet.
  int ReadNext();
  // 1 with the item before the one held read; 0 at the top.
  int ReadPrevious();
  // Reads the item that begins at the sheet's current row.
  void ReadItem();
  // Copies one cell of the current row into dest (of size bytes), with the
  // side effects of the amount columns; nothing for column 0 or an empty
  // cell.
  void ReadCell(int column, char* dest, size_t size);
  template <size_t N>
  void ReadCell(int column, char (&dest)[N]) {
    ReadCell(column, dest, N);
  }
  // "BQRef '<reference>' - Line <first line>", in one static buffer.
  const char* StatusText() const;
  int GetFirstLine() const { return FirstLine; }
  // 0 not a heading, 1 a heading, 2 a heading mostly in capitals.
  int HeadingType() const;
  // Re-wraps the description lines to width characters.
  void ReflowText(int width);
  // The item's resource quantities and unresourced amounts into totals.
  void CollectResources(WS& sheet, RESOURCETOTALS* totals);
  // The item's cost analysis into Categories.
  void Analyse(WS& sheet);
  void CalcCCAdjustment();
  // Rounds the price to the project's rate precision (the difference goes
  // into MuAmt) and writes MUAMT, ASSIGNAMT and OHAMT of the amount line.
  int StoreAddOns();
  // Appends the item's line to boqfile.dat (bidbill.dat under the markup
  // option) and, without markups, its rate build-up; the walk's carried
  // texts are updated by the build-up (account_exports.cpp). Always 1.
  int WriteBidFile(ACCOUNTEXPORT& walk);

  // ---- fields ----
  PROJECT* Project = nullptr;
  EWS* Sheet = nullptr;
  std::unique_ptr<RESOURCETOTALS> ResourceUse;  // null without a library
  CATEGORYTOTALS Categories;
  char Reference[20] = {};
  char Lines[kLineSlots][kLineSize] = {};
  char Unit[10] = {};
  char QuantityText[20] = {};
  char RateText[20] = {};
  char CostText[20] = {};
  char Scde[12] = {};
  char FText[5] = {};
  char AssignText[20] = {};
  char OhText[20] = {};
  char MuText[21] = {};
  int LineCount = 0;
  int FirstLine = 0, FirstRecord = 0;
  int NextLine = 1, NextRecord = 0;
  int AmountLine = 0, AmountRecord = 0;
  // The amount line's rate and cost cells as stored (what PeekCell of that
  // row gives), kept while the line was read.
  std::string AmountLineRate, AmountLineCost;
  int AssignAmtColumn = 0, OhAmtColumn = 0, MuAmtColumn = 0;
  double Quantity = 0, Rate = 0, Amount = 0;
  double BidAmount = 0;
  double AssignAmt = 0, OhAmt = 0, CcAdj = 0, MuAmt = 0;
  int Misformed = 0;
  // The template's instruction columns (0 = absent); the add-on amounts
  // are read through the project's template columns.
  int AssignColumn = 0, MuColumn = 0, OhColumn = 0;

 private:
  // The DESCRIPTION of the current row holds raw text.
  int RowHasDescription();
  // ReadCell of a cell not empty, given as the loaded row holds it.
  void StoreCell(int column, std::string_view text, char* dest, size_t size);
  RCF* Library() const;
};

// Empty for the reader's fields: "" or exactly "0.0".
int BillItemCellEmpty(const char* text);
