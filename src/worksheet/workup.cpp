// Workup sheets: construction of the three chain kinds, their titles,
// placement and the heading texts taken from the parent's bill item.
#include "worksheet/workup.h"

#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "base/strings.h"
#include "worksheet/formula_internal.h"

using formula::CellText;

namespace {

KINDDISPLAY gDefaultDisplay;
KINDDISPLAY* gCurrentDisplay = &gDefaultDisplay;

void Put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

std::string RefAndDescription(WS& p, int row, int refColumn) {
  return CellText(p, row, refColumn) + "::" + CellText(p, row, p.DESCRIPTION);
}

// The two description lines of a bill item, for quantity and rate workups.
void ItemLines(WS& p, int r, int walk, WORKUPHEADING& h) {
  int f = walk ? ItemFirstRow(p, r) : r;
  if (f < r) {
    Put(h.Line1, sizeof h.Line1, RefAndDescription(p, f, p.BQREF));
    Put(h.Line2, sizeof h.Line2, CellText(p, f + 1, p.DESCRIPTION));
  } else {
    h.Line1[0] = 0;
    Put(h.Line2, sizeof h.Line2, RefAndDescription(p, r, p.BQREF));
  }
}

int ParentFileOpen(WS* p) { return p && p->OpenCount > 0 && p->File && p->File->IsOpen(); }

std::string ParmsName(WS* parent, const char* extension) {
  if (!parent || !parent->Project) return extension + 1;  // without a project: bare name
  return parent->Project->Folder() + parent->Project->JobCode() + extension;
}

// Common set-up of steps 1 and 2; 1 when there is a parent to go on with.
int Build(WS& s, WS* parent, const char* linkText, int slot, int isNew, int kind, const char* parmsExt,
          const char* title) {
  s.Define(parent ? parent->Project : nullptr, kind, "", ParmsName(parent, parmsExt).c_str(), title);
  s.Init();
  s.Def.Slot = static_cast<int16_t>(slot);
  s.Def.Lines = 15;
  if (!parent) return 0;
  int header = isNew ? 0 : formula::ReadInt(linkText ? linkText : "");
  s.AttachToParent(parent, header, parent->CurrentRow, parent->CurrentColumn);
  return 1;
}

void Place(WS& s, WS& parent, int placement, int slot) {
  int16_t p[5] = {};
  KindDisplay().Placement(placement, p);
  s.Def.Left = static_cast<int16_t>(p[0] + 2 * (slot + 1));
  int line = parent.Window ? KindDisplay().ScreenLineOfRow(parent, parent.CurrentRow) : -1;
  s.Def.Top = static_cast<int16_t>(line >= 0 ? line : p[1]);
  if (p[2]) s.Def.FirstColumn = p[2];
  if (p[3]) s.Def.LastColumn = p[3];
  if (p[4]) s.Def.Lines = p[4];
}

int IsCostColumn(WS& p, int column) {
  if (column < 1 || column > p.Parms.Columns()) return 0;
  return p.Parms.formatAs[column] == 3 || p.Parms.formatCode[column] == 'c';
}

// The end of both rate sheets' set-up: the parent back at the linked cell,
// the sheet's own standard columns, and RC to RATE shown.
void ShowRcToRate(WS& s, WS& parent, int r, int c) {
  parent.GotoRow(r);
  parent.CurrentColumn = c;
  s.FindStandardColumns();
  if (s.RC) s.Def.FirstColumn = s.RC;
  if (s.RATE) s.Def.LastColumn = s.RATE;
}

}  // namespace

void KINDDISPLAY::Placement(int, int16_t out[5]) {
  for (int i = 0; i < 5; ++i) out[i] = 0;
}
int KINDDISPLAY::ScreenLineOfRow(WS&, int) { return -1; }
KINDDISPLAY& KindDisplay() { return *gCurrentDisplay; }
void SetKindDisplay(KINDDISPLAY* display) { gCurrentDisplay = display ? display : &gDefaultDisplay; }

int ItemFirstRow(WS& sheet, int r) {
  int f = r;
  while (f > 1 && !CellText(sheet, f - 1, sheet.DESCRIPTION).empty()) --f;
  return f;
}

QWUS::QWUS(WS* parent, const char* linkText, int slot, int isNew) {
  if (!Build(*this, parent, linkText, slot, isNew, WSK_QUANTITY, ".QUANTITYPARMS", "Editing Quantity Workup"))
    return;
  const int r = parent->CurrentRow, c = parent->CurrentColumn;
  if (ParentFileOpen(parent) && (parent->Kind == WSK_ESTIMATE || parent->Kind == WSK_RATE))
    ItemLines(*parent, r, parent->Kind == WSK_ESTIMATE, Heading);
  parent->GotoRow(r);
  parent->CurrentColumn = c;
  FindStandardColumns();
  Def.FirstColumn = 1;
  Def.LastColumn = static_cast<int16_t>(QTY > 6 ? QTY : 6);
  if (Def.LastColumn > Parms.Columns() && Parms.Columns() > 0) Def.LastColumn = static_cast<int16_t>(Parms.Columns());
  Place(*this, *parent, 2, slot);
}

QWUS::~QWUS() = default;

RWUS::RWUS(WS* parent, const char* linkText, int slot, int isNew) {
  const char* prefix = "";
  if (parent && linkText && linkText[0]) {
    if (parent->CurrentColumn == parent->RATE && parent->RATE) prefix = "Rate ";
    if (IsCostColumn(*parent, parent->CurrentColumn)) {
      prefix = "Cost ";
      DisplaySlot = 5;
    }
  }
  char title[80];
  std::snprintf(title, sizeof title, "%sWorkup Sheet", prefix);
  if (!Build(*this, parent, linkText, slot, isNew, WSK_RATE, ".RATEPARMS", title)) return;
  const int r = parent->CurrentRow, c = parent->CurrentColumn;
  if (ParentFileOpen(parent)) {
    const bool library = parent->Kind == WSK_RESOURCES || parent->Kind == WSK_RESOURCESELECT;
    // A library's lines are replaced below; its rows all have descriptions,
    // so the item walk would only climb to the top for nothing.
    if (!library) ItemLines(*parent, r, parent->Kind != WSK_RATE, Heading);
    if (library) {
      Heading.Line1[0] = 0;
      Put(Heading.Line2, sizeof Heading.Line2, RefAndDescription(*parent, r, parent->RC));
    }
    if (parent->Kind != WSK_ESTIMATE || parent->WindowSlot > 0) {
      Put(Heading.Unit, sizeof Heading.Unit, CellText(*parent, r, parent->UNIT));
      Put(Heading.Quantity, sizeof Heading.Quantity,
          parent->QTY ? formula::NumberText(parent->CellValue(r, parent->QTY)) : std::string());
    }
  }
  ShowRcToRate(*this, *parent, r, c);
  Place(*this, *parent, 3, slot);
}

RWUS::~RWUS() = default;

// A bill item's rate sheet is set up as RWUS is, apart from what follows from
// its parent being an estimate sheet: "Cost " is the COST column itself (RWUS
// takes any column formatted as a cost, under any parent kind, and only for a
// link that exists); the heading is the item's reference line, description
// and unit at fixed places left of QTY (RWUS walks the item's lines or, under
// a library, shows the resource); and the window sits two characters per
// slot in, at the parent's screen line, instead of the kind's placement.
BQRWUS::BQRWUS(WS* parent, const char* linkText, int slot, int isNew) {
  const char* prefix = "";
  if (parent) {
    if (parent->RATE && parent->CurrentColumn == parent->RATE) prefix = "Rate ";
    if (parent->COST && parent->CurrentColumn == parent->COST) {
      prefix = "Cost ";
      DisplaySlot = 5;
    }
  }
  char title[80];
  std::snprintf(title, sizeof title, "%sWorkup Sheet", prefix);
  if (!Build(*this, parent, linkText, slot, isNew, WSK_BQRATE, ".RATEPARMS", title)) return;
  const int r = parent->CurrentRow, c = parent->CurrentColumn;
  if (ParentFileOpen(parent) && parent->Kind == WSK_ESTIMATE) {
    int f = ItemFirstRow(*parent, r);
    if (f < r) Put(Heading.Line1, sizeof Heading.Line1, RefAndDescription(*parent, f, parent->BQREF));
    if (parent->QTY > 3) Put(Heading.Line2, sizeof Heading.Line2, CellText(*parent, r, parent->QTY - 3));
    if (parent->QTY > 2) Put(Heading.Unit, sizeof Heading.Unit, CellText(*parent, r, parent->QTY - 2));
    if (parent->QTY)
      Put(Heading.Quantity, sizeof Heading.Quantity, formula::NumberText(parent->CellValue(r, parent->QTY)));
  }
  ShowRcToRate(*this, *parent, r, c);
  Def.Left = static_cast<int16_t>(2 * (slot + 1));
  Def.Top = static_cast<int16_t>(parent->CurrentRow - parent->TopRow + 1);
}
