// Picker windows: worksheet windows that show a sheet read-only so that the
// user chooses one of its rows. SELECTWDW is the job list's picker (what
// the job chooser shows), with type-ahead over the code column and a
// timeout that the chooser's loop applies; SELECTJOB is the small dialog
// that asks for a job code typed in full.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/dlg.h"
#include "ui/modal_loop.h"
#include "wswindow/wswdw.h"

// The search text after a typed character: printable characters only (no
// control bytes, no program key codes), at most 51 of them. 1 when the
// character was appended.
int AppendTypeAhead(char* text, size_t size, int ch, int isProgramKey);
// Drops the last character; 1 when there was one.
int DropTypeAhead(char* text);

// The menu objects of the pickers. The job list picker's bar has a Window
// and a Help menu; the row picker's only Help.
class SELECTMENU : public WSMENU {
 public:
  SELECTMENU(const char* name, WSWDW* window) : WSMENU(name, window) {}
  void DoCommand(int menu, int item) override;
  void DoWindowMenu(int item) override;
};
class SELECTRCMENU : public WSMENU {
 public:
  SELECTRCMENU(const char* name, WSWDW* window) : WSMENU(name, window) {}
  void DoCommand(int menu, int item) override;
  void DoWindowMenu(int) override {}
};
class SELECTFROMWSMENU : public SELECTRCMENU {
 public:
  SELECTFROMWSMENU(const char* name, WSWDW* window) : SELECTRCMENU(name, window) {}
  void DoCommand(int menu, int item) override;
};

// What a picker's common set-up takes from its class.
struct PICKERSTYLE {
  int helpContext = 150;
  int displayIndex = 0;  // the display settings' font and colour pair
  const char* menuName = "SelectMenu";
  int horizontalBar = 0;
  int lastColumnCut = 0;  // the last column may be cut at the right edge
  int windowKind = 8;
  int menuClass = 0;  // 0 SELECTMENU, 1 SELECTRCMENU, 2 SELECTFROMWSMENU
};
// Attaches the sheet to a picker and creates its window.
void SetUpPicker(WSWDW& window, WINDOWDEF* def, WS* sheet, const PICKERSTYLE& style);

// The job list picker. It lives from the sheet's first-item selection until
// its last-item selection destroys it; every way out goes through the sheet
// (WS::OnItemPicked), so nothing may touch the picker after one.
class SELECTWDW : public WSWDW {
 public:
  SELECTWDW(WINDOWDEF* def, WS* sheet);
  void OnScroll(const plat::Msg& msg, int code) override;
  void OnButton(int code) override;
  void OnDoubleClick() override;
  void OnChar(const plat::Msg& msg, int code) override;
  void Close() override;
  // The tick count of the last key or scroll; the chooser cancels the
  // picker 15 seconds after it.
  uint32_t LastActivity() const { return lastActivity; }
  // Ends the selection on a row (0: cancelled, nothing chosen).
  void EndSelection(int row);

 private:
  void Search(int fromRow);
  void RowDown();
  uint32_t lastActivity = 0;
};

// The resource code picker ("Select Resource Code"): not modal; it stays
// open and hands each chosen code to the sheet waiting for it until it is
// closed. It draws no text cursor.
class SELECTRCWDW : public WSWDW {
 public:
  SELECTRCWDW(WINDOWDEF* def, WS* sheet);
  void OnDoubleClick() override;
  void OnChar(const plat::Msg& msg, int code) override;
  void Close() override;
  void EraseCursor() override {}
  void DrawCursor() override {}

 private:
  void Search(int fromRow);
  void Accept(int closeAfter);
};

// The schedule picker: modal, run by its constructor. Result 0 cancelled,
// 1 a row chosen, or the code of the button pressed (137, 139, 160-163).
class SELECTSCHEDULEWDW : public WSWDW {
 public:
  // structureEditing: the preference that shows Create, Copy, Edit Title
  // and Edit Structure.
  SELECTSCHEDULEWDW(WINDOWDEF* def, WS* sheet, int structureEditing);
  ~SELECTSCHEDULEWDW() override;
  void OnDoubleClick() override;
  void OnChar(const plat::Msg& msg, int code) override;
  void OnButton(int code) override;
  void PaintButtonBar() override;
  void Close() override;
  int Result = 0;
  int StructureEditing = 0;

 private:
  void EndWith(int result);
  WSWINDOW* savedWindow = nullptr;
  int openedHere = 0;
  // The other windows wait from the set-up until the picker goes.
  MODALSCOPE others;
};

// The row picker ("Select Vetting Sheet to Edit"): modal, run by its
// constructor; the caller reads the sheet's current row, then deletes it.
class SELECTFROMWSWDW : public WSWDW {
 public:
  SELECTFROMWSWDW(WINDOWDEF* def, WS* sheet, const char* title);
  ~SELECTFROMWSWDW() override;
  void OnDoubleClick() override;
  void OnChar(const plat::Msg& msg, int code) override;
  void Close() override;
  int Ended = 0;

 private:
  WSWINDOW* savedWindow = nullptr;
  int openedHere = 0;
};

// Shows the last page with its first row current (the schedule and row
// pickers' End).
void ShowLastPage(WSWDW& window);

// The row moves every picker shares; 1 when the key was one of them.
int PickerRowMove(WSWDW& window, int code, int isProgramKey);

// A picker window for a sheet (what the engine's services make when a sheet
// asks for a pick window); null when the sheet has no picker or the window
// cannot be made.
WSWINDOW* CreatePickerWindow(WS& sheet, const char* title, const char* menu);

// Milliseconds without a key or scroll after which the job chooser gives up.
constexpr uint32_t kPickerTimeoutMs = 15000;

// Runs the job list picker over the list sheet from startRow, placed at the
// screen's top left corner and titled `title`, until a row is chosen, the
// user cancels (Esc, the close box) or 15 seconds pass without a key or
// scroll. The chosen row; 0 when nothing was chosen or no picker opened.
int RunJobListPicker(WS& list, int startRow, const char* title);

// The typed job code dialog ("SelectJobModal"): asks with the prompt line
// until `check` accepts the code (check may shorten it and has shown its
// message when it refuses). The code; empty when cancelled.
class SELECTJOB : public DLG {
 public:
  SELECTJOB(const char* prompt, std::string& code, std::function<int(std::string&)> check);
  void OnCommand(int id) override;
  void Close() override;
  std::string& Code;
  std::function<int(std::string&)> Check;
  int Accepted = 0;
};
std::string AskJobCode(const char* prompt, std::function<int(std::string&)> check);
