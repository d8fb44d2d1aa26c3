// The picker windows' set-up and the job list picker with its chooser loop,
// and the dialog that takes a typed job code.
#include "wswindow/pickers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/window.h"
#include "print/printer.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/modal_loop.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"
#include "worksheet/joblist.h"
#include "worksheet/rcf.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"

namespace {

// Program key codes the pickers read (typed characters arrive as themselves).
enum : int {
  // Backspace, Enter and Esc arrive as characters; the others are program codes in the range 0x80
  // to 0xff, where typed characters also fall. A code therefore means something only together with
  // the result of IsProgramKeyCode.
  kBackspace = 8,
  kEnter = 13,
  kEsc = 27,
  kCloseKey = 0xa0,  // Ctrl+W and Alt+F4
  kFindKey = 0xa6,
  kRepeatFind = 0x8b,
  kCtrlUp = 0xaa,
  kCtrlDown = 0xab,
  kCtrlHome = 0xb2,
  kCtrlEnd = 0xb3,
  kUp = 0xb6,
  kDown = 0xb7,
  kHome = 0xba,
  kEnd = 0xbb,
  kPageUp = 0xbe,
  kPageDown = 0xbf,
  kHelp = 0xc0,
  kToggleSort = 0xa9,
  kRebuildList = 0xae,
};

// The longest type-ahead text, whatever the size of the buffer that holds it.
constexpr size_t kSearchLimit = 51;

}  // namespace

// Adds one typed character and returns 1 only if the text changed, which tells the pickers whether
// to search again. Program keys, control characters, DEL and codes above 0xff are refused.
int AppendTypeAhead(char* text, size_t size, int ch, int isProgramKey) {
  if (!text || size == 0 || isProgramKey) return 0;
  if (ch < 0x20 || ch == 0x7f || ch > 0xff) return 0;
  size_t n = strnlen(text, size);
  // The smaller limit counts: a 20-byte buffer takes 19 characters, which leaves room for the
  // terminator.
  if (n >= std::min(kSearchLimit, size - 1)) return 0;
  text[n] = static_cast<char>(ch);
  text[n + 1] = 0;
  return 1;
}

int DropTypeAhead(char* text) {
  if (!text || !text[0]) return 0;
  text[std::strlen(text) - 1] = 0;
  return 1;
}

// The set-up shared by the picker constructors. Kind, colours, menu and column layout are in place
// before the window is created; what concerns the created window follows. Creation can fail, so
// callers test hwnd afterwards.
void SetUpPicker(WSWDW& w, WINDOWDEF* def, WS* ws, const PICKERSTYLE& style) {
  w.Sheet = ws;
  w.sheet = ws;
  w.Project = ws ? ws->Project : nullptr;
  def->kind = static_cast<uint16_t>(style.windowKind);
  def->vScroll = WSWDW::kScrollBar;
  def->hScroll = style.horizontalBar ? WSWDW::kScrollBar : 0;
  def->menuName = style.menuName;
  w.ResourceSearchText[0] = 0;
  const VIDEODEFAULTS& video = VideoDefaults();
  const int slot = std::clamp(style.displayIndex, 0, kColourPairs - 1);
  w.OwnColours = video.colours[slot];
  w.OwnFont = video.fonts[slot];
  // The window points to its own copies of colours and font, so the pointers stay valid as long as
  // it does.
  w.colours = &w.OwnColours;
  w.font = &w.OwnFont;
  w.Draw = ResolveDrawColours(w.OwnColours);
  if (style.menuClass == 1) w.Menu = std::make_unique<SELECTRCMENU>(style.menuName, &w);
  else if (style.menuClass == 2) w.Menu = std::make_unique<SELECTFROMWSMENU>(style.menuName, &w);
  else w.Menu = std::make_unique<SELECTMENU>(style.menuName, &w);
  // Menu owns the object; menuObject only refers to it and must not outlive it.
  w.menuObject = w.Menu.get();
  w.helpId = style.helpContext;
  w.WholeColumnsOnly = style.lastColumnCut ? 0 : 1;
  if (ws) {
    // Every column in its own order: a picker shows the whole row.
    w.SavedParms = ws->Parms;
    w.ViewHidden.clear();
    // Hidden columns are made visible in a copy, so the sheet's own parameters keep their
    // settings.
    PARMS all = ws->Parms;
    for (int c = 1; c <= all.Columns(); ++c) all.hide[c] = 0;
    BuildColumnLayout(all, w.ViewHidden, w.Layout);
  }
  w.WDW::Create(def);
  w.CursorOff();
  w.Caret = 1;
  w.textTop = 34;
  w.reservedLines = 1;
  w.editBuffer[0] = 0;
  if (w.hwnd) w.SetupFont();
}

// Handles the row keys the pickers share and returns 1 when the key is used up. The callers test
// it before type-ahead; a typed character always gives 0.
int PickerRowMove(WSWDW& w, int code, int isProgramKey) {
  if (!isProgramKey || !w.Sheet) return 0;
  WS& s = *w.Sheet;
  switch (code) {
    case kUp: w.LineUp(); return 1;
    case kDown:
      // On the last row the key does nothing but still counts as handled.
      if (s.CurrentRow >= s.Rows) return 1;
      w.EraseCursor();
      if (s.CurrentRow + 1 > s.LastShownRow) {
        int next = s.CurrentRow + 1;
        // When the next row lies below the window, the view moves by one row and the next row is
        // then made current. With rows 1 to 15 shown and 15 current, the view starts at 2 and row
        // 16 becomes current.
        w.ScrollToRow(s.TopRow + 1);
        s.GotoRow(next);
      } else {
        s.GotoRow(s.CurrentRow + 1);
      }
      w.DrawCursor();
      return 1;
    case kPageUp: w.PageUp(); return 1;
    case kPageDown: w.PageDown(); return 1;
    case kHome: w.ScrollToRow(1); return 1;
    default: return 0;
  }
}

namespace {

// The type-ahead search of the job list and resource pickers: the code
// column from a start row; a hit becomes current at the top of the window.
void SearchCodeColumn(WSWDW& w, int fromRow) {
  if (!w.Sheet) return;
  WS& s = *w.Sheet;
  int column = s.FindColumn("RC");
  // Without an RC column the first column is searched.
  if (column <= 0) column = 1;
  const int keep = s.CurrentRow;
  // An empty text or a start beyond the last row counts as no hit. The latter happens when the
  // search is repeated from the last row.
  const char* hit = w.ResourceSearchText[0] && fromRow <= s.Rows
                        ? s.FindText(w.ResourceSearchText, std::max(1, fromRow), s.Rows, column, column, 1)
                        : "";
  // A hit leaves its row current in the sheet, and the window scrolls to it. Otherwise the earlier
  // row is restored, since the search may have moved it.
  if (hit && hit[0]) w.ScrollToRow(s.CurrentRow);
  else if (keep >= 1) s.GotoRow(keep);
  w.InvalidateAll();
}

}  // namespace

// ---- the pickers' menus -----------------------------------------------------------------

namespace {

// The Goto items the row and resource pickers answer: the top, or the
// last page.
void PickerGoto(WSWDW& w, int item) {
  if (!w.Sheet) return;
  // The last page starts so that the last row is at the bottom: 100 rows with 15 shown start at
  // 86. A list shorter than the window starts at 1.
  if (item == 1) w.ScrollToRow(1);
  else if (item == 2) w.ScrollToRow(std::max(1, w.Sheet->Rows - w.rows + 1));
}

}  // namespace

void SELECTMENU::DoCommand(int menu, int item) {
  if (!Window) return;
  switch (menu) {
    case 129: SystemServices().HelpMenu(item); return;
    case 131: DoWindowMenu(item); return;
    case 202:
      // Closing ends the selection and destroys the window, which owns this menu, so nothing here
      // may be used afterwards.
      if (item == 4) Window->Close();
      else if (item == 14) PrinterSetup();
      else if ((item == 15 || item == 16) && Window->Sheet)
        Window->Sheet->Print(nullptr, Window->Sheet->Def.Font, "List of projects", 1, Window->Sheet->Rows, 0,
                             item == 15);
      return;
    default: return;
  }
}

void SELECTMENU::DoWindowMenu(int item) {
  if (item >= 1 && item <= 4) {
    WSMENU::DoWindowMenu(item);
    return;
  }
  // Window entries start at item 6, so item 8 activates WindowList[2]. Empty slots and items
  // beyond the list do nothing.
  if (item >= 6 && item - 6 < kWindowListSize)
    if (WDW* target = WindowList[item - 6]) target->Activate();
}

void SELECTRCMENU::DoCommand(int menu, int item) {
  if (!Window) return;
  if (menu == 129) SystemServices().HelpMenu(item);
  else if (menu == 138) PickerGoto(*Window, item);
  else if (menu == 202) WindowHost().ProjectCommand(Window->Project, menu, item);
}

// Handles the two menus particular to the row picker and leaves the others to the resource
// picker's menu.
void SELECTFROMWSMENU::DoCommand(int menu, int item) {
  if (!Window) return;
  if (menu == 163) {
    WindowHost().ProjectCommand(Window->Project, menu, item);
  } else if (menu == 147) {
    switch (item) {
      case 2: WindowHost().EditCodeList(Window->Project); break;
      case 3: WindowHost().EditResourceCodes(Window->Project); break;
      case 6: WindowHost().CloseProject(Window->Project); break;  // this window goes with it
      case 11: PrinterSetup(); break;
      case 14: QuitRequested = 1; break;
      default: break;
    }
  } else {
    SELECTRCMENU::DoCommand(menu, item);
  }
}

// ---- the job list picker --------------------------------------------------------

SELECTWDW::SELECTWDW(WINDOWDEF* def, WS* ws) {
  // The idle time counts from the opening; each key, scroll or button starts it again.
  lastActivity = plat::TickCount();
  PICKERSTYLE style;
  SetUpPicker(*this, def, ws, style);
  // The sort button shows the order the list is built in.
  JOBLIST::SortOrder = Preferences().jobListSortOrder ? 1 : 0;
}

// The sheet's current row carries the answer to OnItemPicked: a positive row is the choice, 0
// means none. Callers must return at once, because the window is gone afterwards.
void SELECTWDW::EndSelection(int row) {
  WS* s = Sheet;
  if (!s) return;
  if (row > 0) s->GotoRow(row);
  else s->CurrentRow = 0;
  s->OnItemPicked();  // destroys this window
}

void SELECTWDW::Search(int fromRow) { SearchCodeColumn(*this, fromRow); }

// The order of the tests counts: keys that end the picker come first and return, then the search
// and movement keys, and only what is left goes to type-ahead. The row's highlight is taken off
// before the move and put back after it.
void SELECTWDW::OnChar(const plat::Msg& msg, int code) {
  if (!Sheet) return;
  lastActivity = plat::TickCount();
  const int program = IsProgramKeyCode(msg, code);
  WS& s = *Sheet;
  SelectRowAndSectionTotals(0);
  if (!program && code == kEnter) return EndSelection(s.CurrentRow);
  // Cancelling chooses nothing: row 0, whatever the list's order.
  if (!program && code == kEsc) return EndSelection(0);
  if (!program && code == kBackspace) {
    DropTypeAhead(ResourceSearchText);
    // A shorter text can match an earlier row, so the search starts again from the top.
    Search(1);
  } else if (program && code == kRepeatFind) {
    // Starting one row further keeps the current hit from being found again.
    Search(s.CurrentRow + 1);
  } else if (program && (code == kHome || code == kCtrlHome || code == kCtrlUp)) {
    ScrollToRow(1);
  } else if (program && (code == kEnd || code == kCtrlEnd || code == kCtrlDown)) {
    ScrollToRow(s.Rows);
  } else if (PickerRowMove(*this, code, program) || (program && code == kHelp)) {
  } else if (AppendTypeAhead(ResourceSearchText, sizeof ResourceSearchText, code, program)) {
    Search(1);
  }
  if (!Sheet) return;
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
  SelectRowAndSectionTotals(1);
}

void SELECTWDW::OnScroll(const plat::Msg& msg, int code) {
  lastActivity = plat::TickCount();
  WSWDW::OnScroll(msg, code);
}

void SELECTWDW::OnButton(int code) {
  if (!Sheet) return;
  lastActivity = plat::TickCount();
  if (code == kToggleSort) {
    Preferences().jobListSortOrder = Preferences().jobListSortOrder ? 0 : 1;
    // The list takes its order from this setting, so it must change before the rebuild.
    JOBLIST::SortOrder = Preferences().jobListSortOrder;
    Sheet->Rebuild();
    InvalidateAll();
  } else if (code == kRebuildList) {
    Sheet->Rebuild();
    InvalidateAll();
  }
}

void SELECTWDW::OnDoubleClick() {
  if (Sheet) EndSelection(Sheet->CurrentRow);
}

void SELECTWDW::Close() { EndSelection(0); }

// ---- the resource code picker ----------------------------------------------------

SELECTRCWDW::SELECTRCWDW(WINDOWDEF* def, WS* ws) {
  PICKERSTYLE style;
  style.helpContext = 460;
  style.displayIndex = 2;
  style.menuClass = 1;
  style.horizontalBar = 1;
  style.lastColumnCut = 1;
  SetUpPicker(*this, def, ws, style);
  std::string external = WindowProject().ExternalLibraryCode(Project);
  std::snprintf(ExternalLibraryName, sizeof ExternalLibraryName, "%s", external.c_str());
}

void SELECTRCWDW::Search(int fromRow) { SearchCodeColumn(*this, fromRow); }

// Hands the current selection to the library. With closeAfter 0 the picker stays open, so several
// codes can be taken one after another.
void SELECTRCWDW::Accept(int closeAfter) {
  auto* library = dynamic_cast<RCF*>(Sheet);
  if (!library) return;
  library->AcceptSelection();
  if (closeAfter) library->EndSelection();  // destroys this window
}

// A double click takes the code and keeps the picker open; with Ctrl held it also closes it.
void SELECTRCWDW::OnDoubleClick() { Accept(plat::IsCtrlDown() ? 1 : 0); }

void SELECTRCWDW::Close() {
  if (auto* library = dynamic_cast<RCF*>(Sheet)) library->EndSelection();
}

void SELECTRCWDW::OnChar(const plat::Msg& msg, int code) {
  if (!Sheet) return;
  const int program = IsProgramKeyCode(msg, code);
  WS& s = *Sheet;
  SelectRowAndSectionTotals(0);
  // Ctrl+Enter arrives as a line feed.
  if (!program && (code == kEnter || code == '\n')) return Accept(plat::IsCtrlDown() || code == '\n' ? 1 : 0);
  if ((!program && code == kEsc) || (program && code == kCloseKey)) return Close();
  // This test comes before type-ahead, so a question mark is never part of the search text.
  if (!program && code == '?') {
    // The library choice ends this selection and starts another from the
    // waiting sheet's window.
    auto* library = dynamic_cast<RCF*>(Sheet);
    auto* owner = library ? dynamic_cast<RESOURCEPROJECT*>(library->Project) : nullptr;
    WS* waiting = owner ? owner->WaitingSheet() : nullptr;
    auto* target = waiting ? dynamic_cast<WSWDW*>(waiting->Window) : nullptr;
    if (!target) return;
    // With Ctrl the external library is chosen, otherwise the library of the waiting sheet's own
    // job.
    std::string job = plat::IsCtrlDown() ? WindowProject().ExternalLibraryCode(waiting->Project)
                                         : (waiting->Project ? waiting->Project->JobCode() : std::string());
    std::snprintf(ExternalLibraryName, sizeof ExternalLibraryName, "%s", job.c_str());
    // ChooseResourceLibrary ends this selection and with it this window, so the name is passed
    // from a local copy and not from the member.
    std::string name = ExternalLibraryName;
    target->ChooseResourceLibrary(name.c_str());
    return;
  }
  if (program && code == kFindKey) {
    Find("");
  } else if (!program && code == kBackspace) {
    DropTypeAhead(ResourceSearchText);
    Search(1);
  } else if (program && code == kRepeatFind) {
    Search(s.CurrentRow + 1);
  } else if (program && (code == kHome || code == kCtrlHome || code == kCtrlUp)) {
    ScrollToRow(1);
  } else if (program && (code == kEnd || code == kCtrlEnd || code == kCtrlDown)) {
    ScrollToRow(s.Rows);
  } else if (PickerRowMove(*this, code, program)) {
  } else if (AppendTypeAhead(ResourceSearchText, sizeof ResourceSearchText, code, program)) {
    Search(1);
  }
  if (!Sheet) return;
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
  SelectRowAndSectionTotals(1);
}

// Opens the picker over the external library when ResourceLibrary is 177, else over the job's own.
// A non-empty text also opens the find dialog on the picker with that text.
void WSWDW::SelectResourceForCell(const char* text) {
  RCF* library = WindowProject().SearchLibrary(Project, ResourceLibrary == 177 ? 1 : 0);
  if (!library || !Sheet) return;
  library->SetSelectFlag(0);
  library->OpenSelectWindow(Sheet);
  auto* picker = dynamic_cast<WSWDW*>(library->SelectWindow);
  if (picker && text && text[0]) picker->Find(text);
}

void WSWDW::ChooseResourceLibrary(const char* jobCode) {
  // Both libraries are released first, so that no picker from the earlier choice stays open beside
  // the new one.
  for (int external : {0, 1})
    if (RCF* library = WindowProject().SearchLibrary(Project, external)) library->EndSelection();
  std::string job = jobCode ? jobCode : "";
  std::string own = Project ? Project->JobCode() : std::string();
  // An empty code or the job's own code chooses the own library. If the own job is "A100", then
  // "A100" gives 176 and "B200" gives 177; the external library is changed only when it is not
  // already "B200".
  if (!job.empty() && job != own) {
    if (job != WindowProject().ExternalLibraryCode(Project)) WindowProject().ChangeExternalLibrary(Project, job);
    ResourceLibrary = 177;
  } else {
    ResourceLibrary = 176;
  }
  // Find copies its text into the shared search field. Passing that field itself would make source
  // and destination overlap, so a copy is used.
  std::string search = SearchState().searchText;
  SelectResourceForCell(search.c_str());
}

// ---- the schedule picker ------------------------------------------------------------

void ShowLastPage(WSWDW& w) {
  if (!w.Sheet) return;
  WS& s = *w.Sheet;
  // Puts the last row at the bottom of the window: 40 rows with 12 shown start at row 29. The
  // lower bound serves lists that fit on one page.
  w.ScrollToRow(std::max(1, s.Rows - w.rows + 1));
}

// Shows the picker and runs it modally inside the constructor; when it returns, Result holds the
// outcome and the sheet's current row the schedule. If the window cannot be created, it returns
// before the loop.
SELECTSCHEDULEWDW::SELECTSCHEDULEWDW(WINDOWDEF* def, WS* ws, int structureEditing)
    : StructureEditing(structureEditing) {
  savedWindow = ws ? ws->Window : nullptr;
  // The sheet is opened only if nobody has it open, and openedHere makes the destructor close only
  // what was opened here.
  if (ws && ws->OpenCount == 0) openedHere = ws->Open(RF_READ);
  PICKERSTYLE style;
  style.displayIndex = 3;
  style.horizontalBar = 1;
  style.windowKind = 5;
  style.menuClass = 1;
  others.DisableOthers();
  if (ws) ws->Def.LastColumn = static_cast<int16_t>(std::max(1, ws->Parms.Columns()));
  SetUpPicker(*this, def, ws, style);
  if (!hwnd || !ws) return;
  ws->Window = this;
  const PARMS& p = ws->Parms;
  const int last = std::max(1, p.Columns());
  // The start of the column after the last is the full width in characters. At 60 characters of 8
  // pixels the window is 480 wide, and the next line centres it or puts it at the left edge if it
  // is wider than the screen.
  const int width = static_cast<int>(std::lround(p.start[last + 1] * charWidth));
  const int left = std::max(0, (plat::ScreenWidth() - width) / 2);
  SetPosition(left, 6 * lineHeight, width, 15 * lineHeight);
  Show();
  ScrollToRow(1);
  SelectRowAndSectionTotals(1);
  RunWindowModal(others);
}

SELECTSCHEDULEWDW::~SELECTSCHEDULEWDW() {
  // The other windows are enabled before this one is destroyed, so that the activation can pass to
  // one of them.
  others.Release();
  if (Sheet) {
    // The sheet gets back the window it had before, or it would keep pointing to this destroyed
    // one.
    Sheet->Window = savedWindow;
    if (openedHere) Sheet->Close();
  }
  Destroy();
}

// Only stores the result and ends the loop; the window stays until its destructor, so handlers may
// still use it after this call. 1 is a choice, 0 a cancel, and a button's result is its own id.
void SELECTSCHEDULEWDW::EndWith(int result) {
  Result = result;
  ModalLoopActive = 0;
}

void SELECTSCHEDULEWDW::OnDoubleClick() { EndWith(1); }
void SELECTSCHEDULEWDW::Close() { EndWith(0); }

void SELECTSCHEDULEWDW::OnChar(const plat::Msg& msg, int code) {
  if (!Sheet) return;
  const int program = IsProgramKeyCode(msg, code);
  WS& s = *Sheet;
  if (!program && code == kEnter) return OnDoubleClick();
  if (!program && code == kEsc) return EndWith(0);
  SelectRowAndSectionTotals(0);
  if (program && code == kEnd) ShowLastPage(*this);
  else PickerRowMove(*this, code, program);
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
  SelectRowAndSectionTotals(1);
}

void SELECTSCHEDULEWDW::OnButton(int code) {
  switch (code) {
    // These buttons do no work here: the picker ends and the caller learns from the id what was
    // asked for.
    case 137:
    case 139:
    case 160:
    case 161:
    case 162:
    case 163: EndWith(code); return;
    default: WSWDW::OnButton(code);
  }
}

void SELECTSCHEDULEWDW::PaintButtonBar() {
  const COLOUR face{0, 0, 0};  // the labels' ink
  DrawTextButton(160, 0, 0, 40, 20, "Local", face, "Choose a LOCAL Schedule");
  DrawTextButton(161, 40, 0, 40, 20, "Ext'l", face, "Choose an EXTERNAL Schedule");
  // The buttons that create or change schedules appear only when structure editing is allowed.
  // Their ids must agree with the cases in OnButton.
  if (!StructureEditing) return;
  DrawTextButton(162, 120, 0, 40, 20, "Create", face, "Create a NEW Schedule");
  DrawTextButton(163, 160, 0, 40, 20, "Copy", face, "Copy an Existing Schedule");
  DrawTextButton(139, 200, 0, 80, 20, "Edit Title", face, "Edit this Title");
  DrawTextButton(137, 280, 0, 80, 20, "Edit Structure", face, "Edit the Structure");
}

// ---- the row picker -------------------------------------------------------------------

SELECTFROMWSWDW::SELECTFROMWSWDW(WINDOWDEF* def, WS* ws, const char* title) {
  savedWindow = ws ? ws->Window : nullptr;
  if (ws && ws->OpenCount == 0) openedHere = ws->Open(RF_READ);
  PICKERSTYLE style;
  style.helpContext = 300;
  style.menuName = "SelectFromWSMenu";
  style.menuClass = 2;
  style.lastColumnCut = 1;
  // The scope is local, so the other windows are disabled only until the constructor returns.
  MODALSCOPE others(MODALSCOPE::kDisableOthers);
  SetUpPicker(*this, def, ws, style);
  FrozenFrom = FrozenTo = 0;
  if (!hwnd || !ws) return;
  ws->Window = this;
  if (title && title[0]) SetTitle(title);
  SetPosition(static_cast<int>(std::lround(2 * charWidth)), 2 * lineHeight,
              static_cast<int>(std::lround(80 * charWidth)), 15 * lineHeight);
  Show();
  // A row that is already current is kept as the starting point; only a sheet without one starts
  // at row 1.
  if (ws->Rows >= 1 && ws->CurrentRow < 1) ws->GotoRow(1);
  GoToColumn(1);
  SelectRowAndSectionTotals(1);
  RunWindowModal(others);
}

SELECTFROMWSWDW::~SELECTFROMWSWDW() {
  if (Sheet) {
    Sheet->Window = savedWindow;
    if (openedHere) Sheet->Close();
  }
  Destroy();
}

void SELECTFROMWSWDW::OnDoubleClick() { Close(); }

// Enter, a double click and closing all end here, so the picker reports no cancel of its own;
// Ended only says that it is finished.
void SELECTFROMWSWDW::Close() {
  Ended = 1;
  ModalLoopActive = 0;
}

void SELECTFROMWSWDW::OnChar(const plat::Msg& msg, int code) {
  if (!Sheet) return;
  const int program = IsProgramKeyCode(msg, code);
  WS& s = *Sheet;
  if (!program && code == kEnter) return OnDoubleClick();
  SelectRowAndSectionTotals(0);
  if (program && code == kDown) {
    EraseCursor();
    if (s.CurrentRow < s.Rows) s.NextRow();
  } else if (program && code == kHome) {
    ScrollToRow(1);
  } else if (program && code == kEnd) {
    ShowLastPage(*this);
  } else if (program && code != kDown) {
    PickerRowMove(*this, code, program);
  }
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
  SelectRowAndSectionTotals(1);
}

// Makes the picker that fits the kind of sheet. Other kinds, and a window that could not be
// created, give null; the caller owns the result.
WSWINDOW* CreatePickerWindow(WS& sheet, const char* title, const char*) {
  WINDOWDEF def;
  InitWindowDef(&def);
  std::snprintf(def.title, sizeof def.title, "%s", title ? title : sheet.Title);
  WSWDW* w = nullptr;
  if (sheet.Kind == WSK_JOBLIST) w = new SELECTWDW(&def, &sheet);
  else if (sheet.Kind == WSK_RESOURCESELECT) w = new SELECTRCWDW(&def, &sheet);
  if (w && !w->hwnd) {
    delete w;
    return nullptr;
  }
  return w;
}

// Opens the job list picker, waits until it is gone and returns the chosen row, or 0 for cancel,
// timeout or failure.
int RunJobListPicker(WS& list, int startRow, const char* title) {
  // Passed to the list by address and read only after the loop, so it must live as long as the
  // selection.
  int first = -1;
  if (!list.SelectFirstItem(std::max(1, startRow), &first, nullptr)) return 0;
  auto* picker = dynamic_cast<SELECTWDW*>(list.Window);
  if (!picker) {
    // No window to pick in: the selection is undone, nothing chosen.
    list.CurrentRow = 0;
    list.OnItemPicked();
    return 0;
  }
  const PARMS& p = list.Parms;
  const int last = std::max(1, p.Columns());
  // The width covers all columns plus 10 characters. Columns from 1 to 51 at 8 pixels give (51 - 1
  // + 10) * 8 = 480.
  const int width = static_cast<int>((p.start[last + 1] - p.start[1] + 10) * picker->charWidth);
  picker->SetPosition(0, 0, width, 17 * picker->lineHeight);
  if (title) picker->SetTitle(title);
  picker->Show();
  picker->AddHotSpot(kRebuildList, kRebuildList, 0, 0, 40, 20);
  picker->SelectRowAndSectionTotals(1);

  // The list's end is the picker's window gone: the flag is only raised for
  // the loops it runs, and an idle picker gives up after its time.
  MODALSCOPE loop(MODALSCOPE::kFlagDoesNotEnd | MODALSCOPE::kLeaveKeyboard);
  RunWindowModal(
      loop,
      [&list] {
        // The window is looked up afresh in each pass, because a choice destroys it; finding none
        // ends the loop.
        auto* w = dynamic_cast<SELECTWDW*>(list.Window);
        if (!w) return MODALPASS{true};
        const uint32_t deadline = w->LastActivity() + kPickerTimeoutMs;
        const uint32_t now = plat::TickCount();
        // The signed difference stays right when the tick counter wraps. With a deadline of 0x10
        // and the time at 0xfffffff0 it is -32, so the picker has not expired.
        if (static_cast<int32_t>(now - deadline) > 0) {
          list.GotoRow(1);
          w->EndSelection(0);
          return MODALPASS{true};
        }
        // Waits for the time left plus one millisecond, so that the next pass falls after the
        // deadline and the test above succeeds.
        return MODALPASS{false, static_cast<int>(deadline - now) + 1};
      },
      [&list] {
        // If the picker still stands when this is called, the selection ends as a cancel.
        if (auto* still = dynamic_cast<SELECTWDW*>(list.Window)) still->EndSelection(0);
      });
  return first > 0 ? first : 0;
}

// ---- the typed job code -------------------------------------------------------------

SELECTJOB::SELECTJOB(const char* prompt, std::string& code, std::function<int(std::string&)> check)
    : Code(code), Check(std::move(check)) {
  helpId = 360;
  if (!Create("SelectJobModal", 0)) return;
  Centre();
  SetItemText(3, prompt ? prompt : "");
  SetItemText(4, Code.c_str());
  SetEditLimit(4, 79);
  FocusItem(4);
  MakeTopmost();
}

void SELECTJOB::OnCommand(int id) {
  if (id == 2) {
    Code.clear();
    Accepted = 0;
    Done(id);
    Destroy();
    return;
  }
  if (id != 1) return;
  char text[80] = {};
  GetItemText(4, text);
  Code = text;
  // The dialog takes no input while the check runs, since the check may take time or show windows
  // of its own.
  Disable();
  // The check gets the code by reference and may rewrite it. Without a check every code is
  // accepted, an empty one included.
  const int valid = Check ? Check(Code) : 1;
  // The dialog may have been closed during the check; its controls are then gone.
  if (!hwnd) return;
  Enable();
  if (!valid) {
    // A refused code stays open for correction, shown as the check left it with the caret at its
    // end.
    SetItemText(4, Code.c_str());
    FocusItem(4);
    SetCaret(4, static_cast<int>(Code.size()));
    return;
  }
  Accepted = 1;
  Done(id);
  Destroy();
}

void SELECTJOB::Close() { OnCommand(2); }

// Returns the accepted code, or an empty string on cancel or when the dialog cannot be created.
// The inner block destroys the dialog before the program's windows are enabled again.
std::string AskJobCode(const char* prompt, std::function<int(std::string&)> check) {
  std::string code;
  DisableAllWindows();
  {
    SELECTJOB dialog(prompt, code, check);
    if (dialog.Exists()) {
      dialog.Exec();
    } else {
      code.clear();
    }
    if (dialog.Exists()) dialog.Destroy();
  }
  EnableAllWindows();
  return code;
}
