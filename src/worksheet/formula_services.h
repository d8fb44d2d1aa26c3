// What the formula engine asks of the project and of sheet kinds that live
// elsewhere (workup sheets, schedules, estimate sections, the resource
// library, the worksheet window's typing state). The owners register an
// implementation; the defaults build plain workup chains and answer "none"
// for everything else, which the formulas read as an empty result.
#pragma once

#include <string>

class WS;
class WSWINDOW;

// Amounts per cost category (index 1 to 7; index 0 unused): rate times
// quantity, and the same adjusted by the category's or cost code's
// percentage (the bill-item reader fills those), with the labour quantity
// (the quantities of category-1 resources that are not escalation types).
struct CATEGORYTOTALS {
  static constexpr int kCategories = 7;
  double Amount[kCategories + 1] = {};
  double Adjusted[kCategories + 1] = {};
  double Total = 0;  // the labour quantity
  void Clear() { *this = CATEGORYTOTALS(); }
  void Add(const CATEGORYTOTALS& other) {
    for (int k = 1; k <= kCategories; ++k) {
      Amount[k] += other.Amount[k];
      Adjusted[k] += other.Adjusted[k];
    }
    Total += other.Total;
  }
  // The adjusted amount of category i + 1 (i from 0 to 6); 0 outside.
  double Get(int i) const { return i >= 0 && i < kCategories ? Adjusted[i + 1] : 0; }
};

class FORMULASERVICES {
 public:
  virtual ~FORMULASERVICES() = default;

  // ---- the project of a sheet ----
  // A project variable of exactly that name: 1 and its value text.
  virtual int Variable(WS& sheet, const std::string& name, std::string& value);
  virtual double GrossFloorArea(WS& sheet);
  // The project's option to redraw linking cells when a child total changes.
  virtual int RedrawLinkedCells(WS& sheet);
  // The project's rate workup nesting depth (raised while a linked rate
  // workup is recalculated).
  virtual void EnterRateWorkup(WS& sheet);
  virtual void LeaveRateWorkup(WS& sheet);
  virtual int ReRating(WS& sheet);
  // Cost categories: the 1-based position of a two-character code in the
  // project's category list, 0 when absent; a category's percentage.
  virtual int CostCategoryIndex(WS& sheet, const std::string& code);
  virtual double CostCategoryPercentage(WS& sheet, int category);
  // Sub-categories: 1 and the adjustment percentage of a cost code when the
  // project uses them.
  virtual int SubCategoryAdjustment(WS& sheet, const std::string& costCode, double& percentage);
  // The column the worksheet window last took a typed key in, 0 for none.
  virtual int LastTypedColumn(WS& sheet);

  // ---- sheet kinds ----
  // A workup sheet (kind 3 quantity, 4 rate) on the link's record number,
  // as a child of parent in slot, not yet opened. The default builds a
  // plain chain with the project master's parameters.
  virtual WS* NewWorkup(int kind, WS& parent, const std::string& linkText, int slot, int isNew);
  // A schedule from the text after "`s"; null when the kind is missing.
  virtual WS* NewSchedule(WS& owner, const std::string& linkText);
  // The estimate sheet of a section: the project's cached one (built = 0)
  // or a new one the caller closes and deletes (built = 1); null for none.
  virtual WS* SectionSheet(WS& sheet, int section, int& built);
  // Shows an opened child in its own window (help context, display slot
  // of its colours; -1 keeps the kind's). The default leaves it headless.
  virtual int ShowChild(WS& child, int helpContext, int displaySlot);
  // Activates the window of an open child.
  virtual void ActivateChild(WS& child);
  // Ends the editing of a child held in a slot and deletes it. The default
  // is the sheet's own end of editing (which clears the slot).
  virtual void EndChildEdit(WS& parent, int slot);

  // ---- the resource library ----
  // "@RC" lookup: loads the project library's record for code; 0 when it
  // does not know it. ResourceColumnText gives that record's texts.
  virtual int LookupResource(WS& sheet, const std::string& code);
  // After a failed lookup (the record cleared): when the project has an
  // external library that is another project and it knows the code, the
  // resource is copied into the project's library (its read-only flag
  // lifted for the copy) and the copy becomes the loaded record; 1 then.
  virtual int LookupExternalResource(WS& sheet, const std::string& code);
  virtual int ResourceColumnText(WS& sheet, const std::string& columnName, int rateColumn,
                                 std::string& text);
  virtual void ClearResourceRecord(WS& sheet);
  // The man-hours a section list keeps for a section row.
  virtual double SectionManHours(WS& sheet, int row);
  // Explodes a composite resource for a quantity into the categories.
  virtual int ExplodeComposite(WS& sheet, const std::string& code, double quantity,
                               CATEGORYTOTALS& categories);
  // Explodes a link (a workup) for a weight into resource categories.
  virtual int ExplodeLink(WS& sheet, const std::string& link, double weight,
                          CATEGORYTOTALS& categories);
};

// The services in force, never null.
FORMULASERVICES& FormulaServices();
// Installs services; null restores the defaults.
void SetFormulaServices(FORMULASERVICES* services);

// Opens a sheet that another part of the program may hold open, trying
// again while it fails: retryText (which may hold one %d for the attempt
// number) is shown on status line 3 between attempts. Stops at the limit or
// when the user asks to abort, then reports the file as in use. 1 opened.
int OpenRetrying(WS& sheet, unsigned char mode, const char* retryText, int limit = 20,
                 unsigned waitMs = 250);
