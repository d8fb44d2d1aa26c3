// The vetting-sheet window: attaching a sheet, the button bar (navigation,
// subcontractor buttons with their captions, tag buttons, the ESTIMATED and
// ACCEPTED captions) and what its buttons do.
#include "vetting/vswdw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "project/project.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"
#include "vetting/main_commands.h"
#include "vetting/subby_details_dialog.h"
#include "vetting/vetting_sheets.h"
#include "wswindow/window_project.h"

namespace vetting {

namespace {

int IndexOf(const COLUMNLAYOUT& l, int column) {
  for (int k = 1; k <= l.count; ++k)
    if (l.map[static_cast<size_t>(k)] == column) return k;
  return 0;
}

int XAt(const COLUMNLAYOUT& l, int index) {
  if (index < 1) index = 1;
  const int top = static_cast<int>(l.x.size()) - 1;
  if (index > top) index = top;
  return index >= 0 && index < static_cast<int>(l.x.size()) ? l.x[static_cast<size_t>(index)] : 0;
}

}  // namespace

std::string SubbyCaption(double discount, double discounted) {
  char number[64];
  std::snprintf(number, sizeof number, "%f", discounted);
  FormatNumberTextWithCommas(number, 0);
  char text[160];
  std::snprintf(text, sizeof text, "Disc=%.2f :: Adj Quote=%s", discount, number);
  return text;
}

std::vector<VSBARITEM> VsButtonBar(const VSBARINPUT& in, std::vector<int>* removed) {
  std::vector<VSBARITEM> out;
  if (!in.layout) return out;
  const COLUMNLAYOUT& l = *in.layout;
  const double cw = in.charWidth;
  const int first = IndexOf(l, in.firstColumn);
  const int x0 = XAt(l, first ? first : 1);
  auto left = [&](int index) { return static_cast<int>((XAt(l, index) - x0) * cw + 1.0); };
  auto right = [&](int index) { return static_cast<int>((XAt(l, index) - x0) * cw - 1.0); };

  if (in.rate1 > 0) {
    const int width = static_cast<int>(in.subbyWidthChars * cw - 2.0);
    for (int n = 1; n <= kMaxSubbies; ++n) {
      const int r = in.rate1 + 3 * (n - 1);
      const bool hidden = n < static_cast<int>(in.hidden.size()) && in.hidden[static_cast<size_t>(n)];
      const int index = IndexOf(l, r);
      if (hidden || index == 0) {
        if (removed) removed->push_back(199 + n);
        continue;
      }
      const std::string name = n < static_cast<int>(in.names.size()) ? in.names[static_cast<size_t>(n)] : "";
      const int x = left(index);
      out.push_back({199 + n, x, 21, x + width, 41, name, ""});
      const std::string caption =
          n < static_cast<int>(in.captions.size()) ? in.captions[static_cast<size_t>(n)] : std::string();
      if (!name.empty() && !caption.empty()) out.push_back({0, x, 41, right(index + 3), 59, caption, ""});
    }
  }
  out.push_back({199, 20, 0, 340, 20, "Select Vetting Sheet", ""});
  out.push_back({197, 0, 0, 20, 20, "<<", "Select Previous VS to Edit"});
  out.push_back({198, 340, 0, 360, 20, ">>", "Select Next VS to Edit"});
  static const char* const kTags[6][2] = {{"T/Acc", "Tag as Accepted"},     {"T/SL", "Tag as Spread Lump Sum"},
                                          {"T/Est", "Tag as Estimated"},    {"T/SQ", "Tag as Subby Quote"},
                                          {"T/Incl", "Tag as Included"},    {"T/NAcc", "Tag as Unaccepted"}};
  for (int k = 0; k < 6; ++k)
    out.push_back({400 + k, 360 + 40 * k, 0, 400 + 40 * k, 20, kTags[k][0], kTags[k][1]});
  auto caption = [&](int fromColumn, int toColumn, const char* text) {
    const int a = IndexOf(l, fromColumn), b = IndexOf(l, toColumn);
    if (fromColumn <= 0 || toColumn <= 0 || !a || !b) return;
    out.push_back({0, left(a), 41, right(b + 1), 59, text, ""});
  };
  caption(in.rateColumn, in.costColumn, "ESTIMATED");
  caption(in.acceptedRate, in.acceptedCost, "ACCEPTED");
  return out;
}

}  // namespace vetting

namespace {
const COLOUR kButtonText{0, 0, 0};
const COLOUR kCaptionText{255, 0, 0};
}  // namespace

VSWDW::~VSWDW() {
  // The menu handler goes with the window; the window first, so that
  // nothing reaches a freed handler. WSWDW's own destructor then forgets
  // it as its project's sheet window.
  if (created) WDW::Destroy();  // NOLINT(bugprone-parent-virtual-call)
  menuObject = nullptr;
  VsMenu.reset();
}

void VSWDW::Attach(WINDOWDEF* def, VETSHEET* s) {
  Sheet = s;
  sheet = s;
  VetSheet = s;
  Project = s ? s->Project : nullptr;

  const char* name = s && s->Def.Menu[0] ? s->Def.Menu : "VSMenu";
  def->menuName = name;
  def->kind = 8;
  def->vScroll = kScrollBar;
  def->hScroll = kScrollBar;
  reservedLines = 1;
  TakeSheetLook(s, 1);
  VsMenu = std::make_unique<VSMENU>(name, this);
  menuObject = VsMenu.get();

  WDW::Create(def);
  reservedLines = 1;
  Caret = 1;
  FrozenFrom = FrozenTo = 0;
  if (s) WindowProject().FrozenRange(Project, WSK_VETTING, FrozenFrom, FrozenTo);
  // Two button rows, the caption row and the headings.
  textTop = 74;
  editBuffer[0] = 0;
  ResourceLibrary = 176;
  if (hwnd) SetupFont();
}

void VSWDW::PaintButtonBar() {
  if (!VetSheet || VetSheet->OpenCount == 0) return;
  VETSHEET& s = *VetSheet;
  SCLIST list(Project);
  SUBBYLIST details(Project);
  vetting::VSBARINPUT in;
  in.layout = &Layout;
  in.charWidth = charWidth;
  in.firstColumn = s.FirstColumn;
  in.rateColumn = s.RATE;
  in.costColumn = s.COST;
  in.acceptedRate = s.AcceptedRateColumn();
  in.acceptedCost = s.AcceptedCostColumn();
  in.rate1 = s.FindColumn("RATE1");
  in.hidden.assign(vetting::kMaxSubbies + 1, 0);
  in.names.assign(vetting::kMaxSubbies + 1, "");
  in.captions.assign(vetting::kMaxSubbies + 1, "");
  if (in.rate1 > 0) {
    const int last = s.Parms.Columns();
    if (in.rate1 + 3 <= last + 1) in.subbyWidthChars = s.Parms.start[in.rate1 + 3] - s.Parms.start[in.rate1];
    for (int n = 1; n <= vetting::kMaxSubbies; ++n) {
      const int r = in.rate1 + 3 * (n - 1);
      for (int c = r; c <= r + 2; ++c)
        if (c > last || s.Parms.hide[c]) in.hidden[static_cast<size_t>(n)] = 1;
      if (in.hidden[static_cast<size_t>(n)]) continue;
      in.names[static_cast<size_t>(n)] = list.GetSubbyName(s.Code, n);
      if (in.names[static_cast<size_t>(n)].empty() || details.ParmsFailed) continue;
      vetting::SUBBYDETAILS d;
      details.ReadDetails(s.Code, n, d);
      in.captions[static_cast<size_t>(n)] = vetting::SubbyCaption(d.Discount, d.Discounted);
    }
  }
  std::vector<int> removed;
  std::vector<vetting::VSBARITEM> items = vetting::VsButtonBar(in, &removed);
  for (int id : removed) RemoveHotSpot(id);
  for (const vetting::VSBARITEM& it : items) {
    if (it.id >= 400 && it.id <= 405) continue;
    if (it.id) DrawTextButton(it.id, it.left, it.top, it.right - it.left, it.bottom - it.top, it.text.c_str(), kButtonText,
                              it.tooltip.c_str());
    else DrawTextBox(it.text.c_str(), kCaptionText, it.left, it.top, it.right, it.bottom, 2, 1);
  }
  CreateTagButtons();
}

void VSWDW::CreateTagButtons() {
  if (!VetSheet || !hwnd) return;
  // The buttons darken while a column named "COST..." is selected.
  int shade = 8;
  if (selection.selecting) {
    const int c = selection.minColumn;
    if (c >= 1 && c <= VetSheet->Parms.Columns()) {
      const char* n = VetSheet->Parms.name[c];
      if (std::strlen(n) > 4 && std::strncmp(n, "COST", 4) == 0) shade = 25;
      // A firm's columns can be tagged whatever they are named, and so can
      // whole rows selected from one of them.
      if (VetSheet->SubbyOfSelection(c, selection.maxColumn)) shade = 25;
    }
  }
  const uint8_t grey = static_cast<uint8_t>((25 - shade) * 255 / 25);
  const COLOUR colour{grey, grey, grey};
  vetting::VSBARINPUT none;
  COLUMNLAYOUT empty;
  none.layout = &empty;
  // Labels of six characters in a 40-pixel button: a smaller type than the
  // sheet's, so that they show whole rather than cut short.
  const plat::FontRecord keep = *font;
  font->height = -std::min(std::abs(keep.height ? keep.height : 13), 10);
  font->width = 0;
  SetupFont();
  for (const vetting::VSBARITEM& it : vetting::VsButtonBar(none, nullptr))
    if (it.id >= 400 && it.id <= 405)
      DrawTextButton(it.id, it.left, it.top, it.right - it.left, it.bottom - it.top, it.text.c_str(), colour,
                     it.tooltip.c_str());
  *font = keep;
  SetupFont();
}

namespace {

// The place of a sheet's window that another sheet is replacing, while the
// other one opens.
struct REPLACEDPLACE {
  bool active = false;
  plat::Rect rect;  // on the desktop, as when neither minimised nor maximised
  bool maximised = false;
};
REPLACEDPLACE gReplaced;

}  // namespace

bool VSWDW::NeighbourSheet(int id, std::string& code, std::string& name) {
  if (!VetSheet || !Project) return false;
  SCLIST list(Project);
  if (list.ParmsFailed || !list.DataFileExists() || !list.Open(RF_READ)) return false;
  int row = list.RowOfCode(VetSheet->Code);
  bool found = false;
  while (row >= 1 && row <= list.Rows) {
    row += id == 197 ? -1 : 1;
    if (row < 1 || row > list.Rows) break;
    std::string c = list.PeekCell(row, 1);
    if (c.empty()) continue;
    if (plat::Exists(vetting::VetSheetPath(Project->Folder(), Project->JobCode(), c).c_str())) {
      code = c;
      name = list.PeekCell(row, 2);
      found = true;
      break;
    }
  }
  list.Close();
  return found;
}

void VSWDW::OnButton(int id) {
  if (!VetSheet) return;
  PROJECT* project = dynamic_cast<PROJECT*>(Project);
  VETSHEET* s = VetSheet;
  const bool keepOpen = plat::IsCtrlDown();
  switch (id) {
    case 197:
    case 198:
    case 199: {
      std::string code, name;
      bool open = false;
      if (id == 199) {
        SCLIST list(Project);
        int rows = 0;
        if (!list.ParmsFailed && list.DataFileExists() && list.Open(RF_READ)) {
          rows = list.Rows;
          list.Close();
        }
        // Entries of 35 characters, as many as the list has rows.
        std::vector<char> slots(static_cast<size_t>(rows + 2) * 35 + 1, 0);
        std::string unused;
        if (rows > 0) list.PairList(unused, 1, 2, 35, slots.data());
        plat::Rect r{};
        GetButtonRect(199, &r);
        int chosen = 1;
        PickFromList(r, slots.data(), 35, &chosen);
        if (chosen >= 1 && chosen <= rows && list.Open(RF_READ)) {
          code = list.PeekCell(chosen, 1);
          name = list.PeekCell(chosen, 2);
          list.Close();
          open = !code.empty();
        }
      } else {
        open = NeighbourSheet(id, code, name);
        // Nothing beyond the first or last package.
        if (!open) return;
      }
      if (open && project) {
        project->InheritedLayout = &SavedParms;
        // The sheet that replaces this one takes its place and size, and
        // is maximised when this one is.
        if (!keepOpen && hwnd) gReplaced = REPLACEDPLACE{true, plat::GetRestoredRect(hwnd), plat::IsZoomed(hwnd)};
        vetcommands::OpenVettingSheet(project, code, name);
        // A sheet already open took no layout: nothing may point here later.
        project->InheritedLayout = nullptr;
        gReplaced = REPLACEDPLACE{};
      }
      // This window goes with its sheet; nothing of it is touched after.
      if (!keepOpen) s->EndEdit(1);
      return;
    }
    default:
      break;
  }
  if (id >= 200 && id <= 209) {
    const int n = id - 199;
    { EDITSUBBYDETAILS dialog(project, s->Code, n); }
    s->SpreadLumpSum(n);
    s->RecalculateAccepted();
    PaintButtonBar();
    return;
  }
  if (id >= 400 && id <= 405) {
    if (VsMenu) VsMenu->DoCommand(203, id - 399);
    return;
  }
}

int OpenVetSheetWindow(VETSHEET& sheet, const WSDEF* def, int show) {
  const WSDEF& d = def ? *def : sheet.Def;
  auto* w = new VSWDW();
  WINDOWDEF wd;
  InitWindowDef(&wd);
  std::snprintf(wd.title, sizeof wd.title, "%s", d.Title[0] ? d.Title : sheet.Title);
  w->Attach(&wd, &sheet);
  if (!w->hwnd) {
    delete w;
    return 0;
  }
  sheet.Window = w;
  // A project locked by generation keeps its estimate; its vetting sheets
  // are what the user works on next (and can still lock themselves).
  sheet.ReadOnly = 0;
  if (!sheet.Open(RF_UPDATE)) {
    sheet.ShowFileInUse();
    sheet.Window = nullptr;
    w->Destroy();
    delete w;
    return 0;
  }
  w->AllowPopupMenu(1);
  if (sheet.Rect[2] - sheet.Rect[0] < 100 || sheet.Rect[3] - sheet.Rect[1] < 100) {
    w->ComputeDefaultPlacement();
    w->GetScreenRect(sheet.Rect[0], sheet.Rect[1], sheet.Rect[2], sheet.Rect[3]);
  }
  const REPLACEDPLACE replaced = gReplaced;
  gReplaced = REPLACEDPLACE{};  // taken once: a sheet it opens in turn has its own
  if (replaced.active && replaced.rect.Width() > 0 && replaced.rect.Height() > 0) {
    // The screen rectangle holds the client's size at the window's place.
    const plat::Rect frame = plat::GetWindowRect(w->hwnd), client = plat::GetClientRect(w->hwnd);
    const int borderW = frame.Width() - client.Width(), borderH = frame.Height() - client.Height();
    sheet.Rect[0] = replaced.rect.left;
    sheet.Rect[1] = replaced.rect.top;
    sheet.Rect[2] = replaced.rect.right - borderW;
    sheet.Rect[3] = replaced.rect.bottom - borderH;
  }
  w->SetScreenRect(sheet.Rect[0], sheet.Rect[1], sheet.Rect[2], sheet.Rect[3]);
  const int frozen = w->FrozenColumns();
  if (frozen > 0) {
    if (frozen > 1) w->HideColumns(frozen - 1);
    sheet.CurrentColumn = frozen;
    sheet.FirstColumn = frozen;
  }
  if (show) {
    w->Show();
    if (replaced.active && replaced.maximised) plat::ShowWindow(w->hwnd, plat::kSwShowMaximized);
    w->ClearCellSelection();
    w->SetFindRows(1, sheet.Rows);
  }
  return 1;
}
