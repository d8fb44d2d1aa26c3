// The formula services of the sheet kinds.
#include "worksheet/cell_text.h"
#include "worksheet/workup_services.h"

#include <cstring>

#include "worksheet/ews.h"
#include "worksheet/formula_internal.h"
#include "worksheet/rcf.h"
#include "worksheet/resource_totals.h"
#include "worksheet/schedule.h"
#include "worksheet/workup.h"

// A library given to SetLibrary wins over the sheet. Otherwise the cast yields null for a sheet
// that is not an RCF, and the callers below take null as "no library".
RCF* KINDSERVICES::Library(WS& sheet) {
  if (Own) return Own;
  return dynamic_cast<RCF*>(&sheet);
}

// Any kind other than WSK_QUANTITY makes a rate workup.
WS* KINDSERVICES::NewWorkup(int kind, WS& parent, const std::string& linkText, int slot, int isNew) {
  WS* sheet = nullptr;
  if (kind == WSK_QUANTITY)
    sheet = new QWUS(&parent, linkText.c_str(), slot, isNew);
  else
    sheet = new RWUS(&parent, linkText.c_str(), slot, isNew);
  // For kinds 2 to 5 WS::Init reports unreadable parameters only by a zero record length, with no
  // message and ParmsFailed left at 0.
  if (sheet->Parms.recordLength <= 0) {
    delete sheet;
    return nullptr;
  }
  return sheet;
}

WS* KINDSERVICES::NewSchedule(WS& owner, const std::string& linkText) {
  auto* sheet = new SCHEDULE(&owner, linkText.c_str());
  // A schedule's kind lies outside 2 to 5, so here Init shows the error itself and sets
  // ParmsFailed.
  if (sheet->ParmsFailed) {
    delete sheet;
    return nullptr;
  }
  return sheet;
}

// built is 1 only when a sheet is returned, which the caller then owns.
WS* KINDSERVICES::SectionSheet(WS& sheet, int section, int& built) {
  built = 0;
  if (!sheet.Project || section < 1) return nullptr;
  auto* estimate = new EWS(sheet.Project, 0, section);
  if (estimate->Parms.recordLength <= 0) {
    delete estimate;
    return nullptr;
  }
  built = 1;
  return estimate;
}

int KINDSERVICES::LookupResource(WS& sheet, const std::string& code) {
  RCF* library = Library(sheet);
  if (!library) return 0;
  return library->Lookup(code.c_str()).Code[0] != 0;
}

// Reads the library's current Record, so that must be filled beforehand. An empty cell still
// returns 1; 0 means no library, record or column.
int KINDSERVICES::ResourceColumnText(WS& sheet, const std::string& columnName, int rateColumn, std::string& text) {
  text.clear();
  RCF* library = Library(sheet);
  if (!library || !library->Record.Code[0]) return 0;
  int c = library->FindColumn(columnName.c_str());
  if (!c) return 0;
  // The cell's place in the buffer is reused as its place in Record.Raw.
  size_t offset = static_cast<size_t>(library->CellPtr(c) - library->Buffer().data());
  size_t width = static_cast<size_t>(library->Parms.width[c]);
  if (offset >= sizeof library->Record.Raw) return 0;
  width = std::min(width, sizeof library->Record.Raw - offset);
  // The cell's last byte is never taken: a width of 10 gives at most 9 characters, fewer if a zero
  // byte comes first.
  text.assign(library->Record.Raw + offset, strnlen(library->Record.Raw + offset, width ? width - 1 : 0));
  // A composite's rate cell is the link to its build-up, which means
  // nothing in another sheet: its rate is taken instead.
  if (rateColumn && cells::IsLink(text)) text = library->Record.RateText;
  return 1;
}

void KINDSERVICES::ClearResourceRecord(WS& sheet) {
  if (RCF* library = Library(sheet)) library->ClearResourceRecord();
}

// Returns 1 whenever there is a library, whatever the explosion finds.
int KINDSERVICES::ExplodeComposite(WS& sheet, const std::string& code, double quantity, CATEGORYTOTALS& categories) {
  RCF* library = Library(sheet);
  if (!library) return 0;
  library->ExplodeComposite(code.c_str(), categories, quantity);
  return 1;
}

int KINDSERVICES::ExplodeLink(WS& sheet, const std::string& link, double weight, CATEGORYTOTALS& categories) {
  RCF* library = Library(sheet);
  if (!library) return 0;
  // The totals live for this call alone, so only this link's weighted resources are posted to
  // categories.
  RESOURCETOTALS totals(*library);
  totals.Clear();
  totals.AddLink(sheet, link, weight);
  totals.PostToCategories(categories);
  return 1;
}
