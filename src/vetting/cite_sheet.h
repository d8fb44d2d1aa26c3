// The CITE bill of one vetting sheet: which lines make an item (a run of
// consecutive bill-item lines, those whose line kind begins "B") and what
// each item carries, as a pure step over the sheet's rows, and
// VETSHEET::ExportToCite, which writes the items through the shared CITE
// writer into "<vetting folder><package code>.xml".
#pragma once

#include <string>
#include <vector>

namespace vetting {

// One row of the sheet as the export reads it.
struct CITEROW {
  int row = 0;
  std::string kind, reference, description, unit, quantity;
};
// An item of the bill: its first row, the last non-empty reference, unit and
// quantity of its run, and every line's description followed by a blank.
struct CITESHEETITEM {
  int firstRow = 0;
  std::string reference, description, unit, quantity;
};
// The items of a sheet's rows in walking order; a run still open at the end
// of the sheet is an item too.
std::vector<CITESHEETITEM> CiteItems(const std::vector<CITEROW>& rows);

}  // namespace vetting
