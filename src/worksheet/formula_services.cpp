// The default formula services: plain workup chains built from the
// project's master parameters, and "none" for every kind not present.
#include "worksheet/formula_services.h"

#include <cstdio>

#include "base/recfile.h"
#include "base/strings.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

namespace {
// Routes the formula code's calls through one replaceable object and supplies the base-class
// answers in force until an owner installs its own. Many of these are 0, null or cleared text,
// while workup creation and the ending of child edits do real work on sheets. OpenRetrying stands
// apart and works on whatever sheet it is given.
FORMULASERVICES gDefaultServices;
FORMULASERVICES* gCurrentServices = &gDefaultServices;
}  // namespace

FORMULASERVICES& FormulaServices() { return *gCurrentServices; }
// Only the pointer is kept, so the installed object stays its owner's and must outlive its use
// here.
void SetFormulaServices(FORMULASERVICES* services) { gCurrentServices = services ? services : &gDefaultServices; }

int FORMULASERVICES::Variable(WS&, const std::string&, std::string&) { return 0; }
double FORMULASERVICES::GrossFloorArea(WS&) { return 0; }
int FORMULASERVICES::RedrawLinkedCells(WS&) { return 0; }
void FORMULASERVICES::EnterRateWorkup(WS&) {}
void FORMULASERVICES::LeaveRateWorkup(WS&) {}
int FORMULASERVICES::ReRating(WS&) { return 0; }
int FORMULASERVICES::CostCategoryIndex(WS&, const std::string& code) {
  // The default category list.
  static const char* const kCodes[] = {"LA", "MA", "TM", "PO", "PE", "SC"};
  // Only the first two characters count, and case matters: "MA20" matches at i = 1 and gives 2,
  // while "M" or an empty code gives 0.
  for (int i = 0; i < 6; ++i)
    if (code.compare(0, 2, kCodes[i]) == 0 && code.size() >= 2) return i + 1;
  return 0;
}
double FORMULASERVICES::CostCategoryPercentage(WS&, int) { return 0; }
int FORMULASERVICES::SubCategoryAdjustment(WS&, const std::string&, double&) { return 0; }
int FORMULASERVICES::LastTypedColumn(WS& sheet) { return sheet.Window ? sheet.Window->LastKeyColumn() : 0; }

WS* FORMULASERVICES::NewWorkup(int kind, WS& parent, const std::string& linkText, int slot, int isNew) {
  // Built as a copy of the kind's master parameters, which Init takes.
  const PARMS* master =
      parent.Project && (kind == WSK_QUANTITY || kind == WSK_RATE) ? parent.Project->MasterParms(kind) : nullptr;
  auto sheet = new WS(master);
  std::string parms;
  // Without a project the parameter file name stays empty; a kind other than quantity gets the
  // rate name.
  if (parent.Project)
    parms = parent.Project->Folder() + parent.Project->JobCode() +
            (kind == WSK_QUANTITY ? ".QUANTITYPARMS" : ".RATEPARMS");
  sheet->Define(parent.Project, kind, "", parms.c_str(),
                kind == WSK_QUANTITY ? "Editing Quantity Workup" : "Workup Sheet");
  if (!sheet->Init()) {
    delete sheet;
    return nullptr;
  }
  // A new workup starts at record 0, an existing one at the number its link text begins with. The
  // position is the parent's current cell, which is why OpenRateWorkup sets ParentColumn again
  // when it reads another column.
  sheet->AttachToParent(&parent, isNew ? 0 : formula::ReadInt(linkText), parent.CurrentRow,
                        parent.CurrentColumn);
  sheet->Def.Slot = static_cast<int16_t>(slot);
  sheet->FindStandardColumns();
  // The sheet is returned unopened, and the caller opens and eventually deletes it.
  return sheet;
}

WS* FORMULASERVICES::NewSchedule(WS&, const std::string&) { return nullptr; }
WS* FORMULASERVICES::SectionSheet(WS&, int, int& built) {
  built = 0;
  return nullptr;
}
int FORMULASERVICES::ShowChild(WS&, int, int) { return 1; }
void FORMULASERVICES::ActivateChild(WS&) {}

void FORMULASERVICES::EndChildEdit(WS& parent, int slot) {
  WS* child = parent.Children[slot];
  if (!child) return;
  // The end of editing clears the slot and deletes the child.
  child->EndEdit(1);
  // The slot is compared first because EndEdit may have deleted the child; only a slot still
  // holding it shows that child->Window may be read.
  if (parent.Children[slot] != child || child->Window) return;
  // A headless child that could not end is closed and freed here, so the
  // parent never keeps a slot on a sheet it is about to close.
  parent.Children[slot] = nullptr;
  while (child->OpenCount > 0) child->Close();
  delete child;
}

int FORMULASERVICES::LookupResource(WS&, const std::string&) { return 0; }
int FORMULASERVICES::LookupExternalResource(WS&, const std::string&) { return 0; }
int FORMULASERVICES::ResourceColumnText(WS&, const std::string&, int, std::string& text) {
  text.clear();
  return 0;
}
void FORMULASERVICES::ClearResourceRecord(WS&) {}
double FORMULASERVICES::SectionManHours(WS&, int) { return 0; }
int FORMULASERVICES::ExplodeComposite(WS&, const std::string&, double, CATEGORYTOTALS&) { return 0; }
int FORMULASERVICES::ExplodeLink(WS&, const std::string&, double, CATEGORYTOTALS&) { return 0; }

int OpenRetrying(WS& sheet, unsigned char mode, const char* retryText, int limit, unsigned waitMs) {
  for (int attempt = 1;; ++attempt) {
    if (sheet.Open(mode)) {
      if (attempt > 1) Services().StatusLine(3, "");
      return 1;
    }
    // Tested after a failure, so even a limit of 0 makes one attempt. The default limit of 20
    // gives at most 19 waits of 250 ms, about 4.75 seconds.
    if (attempt >= limit || Services().AbortRequested()) break;
    char text[200];
    // retryText is itself the format string, so a literal percent sign in it must be doubled.
    std::snprintf(text, sizeof text, retryText ? retryText : wsmsg::kRetrying, attempt);
    Services().StatusLine(3, text);
    if (waitMs) WaitMilliseconds(waitMs);
    Services().Yield();
  }
  Services().StatusLine(3, "");
  sheet.ShowFileInUse();
  return 0;
}
