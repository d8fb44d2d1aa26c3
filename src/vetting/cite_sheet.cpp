// The CITE export of a vetting sheet.
#include "vetting/cite_sheet.h"

#include "base/recfile.h"
#include "platform/files.h"
#include "project/cite_xml.h"
#include "project/project.h"
#include "project/settings_files.h"
#include "vetting/tagging.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ws_services.h"
#include "wswindow/wswdw.h"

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

int VETSHEET::ExportToCite() {
  auto* p = dynamic_cast<PROJECT*>(Project);
  if (!p || OpenCount == 0) return 0;
  const std::string path = std::string(p->VettingFolder) + Code + ".xml";
  CITEWRITER writer(path);
  if (!writer.Open()) {
    Services().ShowError(CiteFailureMessage(writer));
    return 0;
  }
  CITEHEADER header;
  header.Generator = "BRONDEL";
  header.Author = CiteSystemText(1);
  header.ProjectId = p->JobCodeText;
  // The sheet's own title, the package code, whatever its window shows.
  header.ProjectName = Code;
  header.Currency = p->Defaults.BidCurrency;
  header.CreatedBy = std::string("Brondel ") + projectfiles::kReleaseText + "(LN " + CiteSystemText(2) + ")";
  writer.Header(header);
  writer.BeginItems();

  Services().StatusLine(1, "Exporting CITE data");
  const int keepRow = CurrentRow, keepColumn = CurrentColumn;
  const int quantity = QTY ? QTY : FindColumn("QUANT");
  auto cell = [&](int row, int column) { return column > 0 ? PeekCell(row, column) : std::string(); };
  std::vector<vetting::CITEROW> rows;
  for (int ok = FirstRow(); ok; ok = NextRow()) {
    const int r = CurrentRow;
    Services().StatusLine(3, std::to_string(r));
    rows.push_back({r, cell(r, 2), cell(r, BQREF), cell(r, DESCRIPTION), cell(r, UNIT), cell(r, quantity)});
  }
  for (const vetting::CITESHEETITEM& item : vetting::CiteItems(rows)) {
    CITEITEM out;
    out.Type = 'I';
    out.Id = Code + "." + std::to_string(item.firstRow);
    out.Position = std::to_string(item.firstRow);
    out.Reference = item.reference;
    out.Description = item.description;
    out.Unit = item.unit;
    out.Quantity = item.quantity;
    out.GroupId = Code;
    out.GroupIdEscaped = false;
    writer.Item(out);
  }
  writer.End();
  const int written = writer.Finish();

  if (auto* w = dynamic_cast<WSWDW*>(Window)) {
    w->GoToCell(keepRow, keepColumn);
  } else {
    if (keepRow >= 1) GotoRow(keepRow);
    CurrentColumn = keepColumn;
  }
  // The path as the host names it: the project folder may be held with the
  // program's own separators ("data\DEMO.Dir/...").
  if (written) Services().Inform("Export to CITE Complete,File = '" + plat::HostPath(path) + "'");
  else Services().ShowError(CiteFailureMessage(writer));
  Services().StatusLine(1, "Ready");
  return written;
}
