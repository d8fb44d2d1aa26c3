// The estimate as one CITE bill: a group per qualifying section of the
// section list and an item per bill item of the sections in the print range
// (document and value rules in cite_xml.h).
#include <string>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/cite_xml.h"
#include "project/currencies.h"
#include "project/project.h"
#include "ui/draw.h"
#include "worksheet/ews.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"

namespace {

// The groups are the sections whose code is set and is no subtotal ("*").
bool SectionIsGroup(const std::string& code) { return !code.empty() && code[0] != '*'; }

}  // namespace

std::string PROJECT::CiteCurrencyCode() const {
  // The currency table's code of the bid row names the currency the way an
  // ISO attribute expects; DEFAULTS keeps the bid row's name, which is what
  // a project without a table has.
  if (MultiCurrency && Currencies && Currencies->Bid >= 1 && Currencies->Bid <= CURRENCYTABLE::kRows &&
      Currencies->Codes[Currencies->Bid - 1][0])
    return Currencies->Codes[Currencies->Bid - 1];
  return Defaults.BidCurrency;
}

int PROJECT::ExportCITE() {
  if (IncludeMarkups) CollectDistributions();
  if (Resources) Resources->RebuildCodeTable(0);

  const std::string path = std::string(FolderText) + JobCodeText + ".xml";
  CITEWRITER writer(path);
  if (!writer.Open()) {
    Services().ShowError(CiteFailureMessage(writer));
    ShowReady();
    return 1;
  }
  CITEHEADER header;
  header.Generator = "TOLVANE";
  header.Author = CiteSystemText(1);
  header.ProjectId = JobCodeText;
  header.ProjectName = Defaults.Title;
  header.Currency = CiteCurrencyCode();
  header.CreatedBy = std::string("Tolvane ") + projectfiles::kReleaseText + "(LN " + CiteSystemText(2) + ")";
  writer.Header(header);

  writer.BeginGroups();
  const int sections = SectionCount();
  for (int n = 1; n <= sections; ++n) {
    const std::string code = SectionCode(n);
    if (SectionIsGroup(code)) writer.Group(code, SectionName(n));
  }
  writer.EndGroups();
  writer.BeginItems();

  Services().StatusLine(1, "Exporting CITE data");
  for (int n = FirstSection; n <= LastSection; ++n) {
    if (!SectionFileExists(n)) continue;
    EWS sheet(this, -1, n);
    if (sheet.ParmsFailed || !sheet.Open(RF_READ)) continue;
    Services().StatusLine(2, SectionName(n));
    const std::string sectionCode = SectionCode(n);
    BQITEM item(this, &sheet);
    while (item.ReadNext()) {
      Services().StatusLine(3, item.Reference);
      if (item.Unit[0] == '*') continue;
      CITEITEM out;
      out.Type = item.HeadingType() != 0 || !item.Unit[0] ? 'H' : 'I';
      out.Id = std::to_string(n) + "." + std::to_string(item.FirstLine);
      out.Position = std::to_string(item.FirstLine);
      out.Reference = item.Reference;
      for (int k = 0; k < item.LineCount && k < BQITEM::kLineSlots; ++k) {
        if (k > 0) out.Description.push_back(' ');
        out.Description += item.Lines[k];
      }
      out.Unit = item.Unit;
      out.Quantity = plat::FormatCString("%f", item.Quantity);
      out.PlannedCost = plat::FormatCString("%f", item.Amount);
      out.GroupId = sectionCode;
      writer.Item(out);
    }
    sheet.Close();
  }
  writer.End();
  if (!writer.Finish()) {
    Services().ShowError(CiteFailureMessage(writer));
  } else {
    Services().Inform("Export to CITE Complete,File = '" + plat::HostPath(path) + "'");
  }
  Services().StatusLine(1, "");
  ShowReady();
  return 1;
}
