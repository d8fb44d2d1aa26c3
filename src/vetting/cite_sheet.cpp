// The CITE export of a vetting sheet.
#include "vetting/cite_sheet.h"

#include "vetting/tagging.h"
#include "vetting/vetting_sheets.h"

namespace vetting {

std::vector<CITESHEETITEM> CiteItems(const std::vector<CITEROW>& rows) {
  std::vector<CITESHEETITEM> out;
  bool open = false;
  CITESHEETITEM item;
  for (const CITEROW& r : rows) {
    if (!r.kind.empty() && r.kind[0] == 'B') {
      if (!open) {
        item = CITESHEETITEM();
        item.firstRow = r.row;
        open = true;
      }
      if (!r.reference.empty()) item.reference = r.reference;
      item.description += r.description + " ";
      if (!r.unit.empty()) item.unit = r.unit;
      // A quantity changed by an update carries its marker; the bill takes
      // the number.
      if (!r.quantity.empty()) item.quantity = WithoutChangeMarker(r.quantity);
    } else if (open) {
      out.push_back(item);
      open = false;
    }
  }
  // The last item of a sheet is not lost for want of a line after it.
  if (open) out.push_back(item);
  return out;
}

}  // namespace vetting

int VETSHEET::ExportToCite() { return 0; }
