// What the worksheet engine asks of the layers above it: message boxes, the
// wait state and status lines of the frame, the open project (job code,
// folders, master parameters, schedule register, section files) and the
// worksheet window of a sheet. The engine sits below all of them, so each is
// an interface declared here and filled in by its owner; headless use and the
// tests get recording defaults.
//
// Fatal data-file conditions: the engine shows its message, closes every
// other open sheet cleanly, leaves the damaged file as it is and then calls
// WSSERVICES::EndProgram(-1). The program's services end the process there;
// the recording default only notes the call and returns, and the engine then
// fails the operation that met the condition (result 0) and keeps the damaged
// sheet from writing anything more, so tests observe the whole path.
#pragma once

#include <string>
#include <vector>

class PARMS;
class WSWINDOW;
class WS;

// Services of the frame: message boxes, status strip, wait state, input state.
class WSSERVICES {
 public:
  virtual ~WSSERVICES() = default;
  virtual void ShowError(const std::string& text) = 0;   // error box
  virtual void Inform(const std::string& text) = 0;      // information box
  virtual int Confirm(const std::string& text) = 0;      // yes/no box: 1 yes, 0 no
  virtual void StatusLine(int line, const std::string& text) = 0;
  virtual void Yield() = 0;                              // YieldToUser
  virtual int AbortRequested() = 0;                      // the main window's flag
  virtual int WaitActive() = 0;                          // BusyFlag
  virtual void BeginWait() = 0;
  virtual void EndWait() = 0;
  virtual int ControlKeyDown() = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual unsigned TickCount() = 0;
  virtual int LoggingEnabled() = 0;  // the preferences' edit-log option
  virtual void EndProgram(int code) = 0;

  // The window layer: a worksheet window (pick 0) or a pick window (pick 1)
  // for a sheet, made with the title and menu given; null when there is no
  // window layer (headless, the default).
  virtual WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) = 0;
  virtual void DestroySheetWindow(WSWINDOW* window) = 0;
  virtual void DisableAllWindows() = 0;
  virtual void EnableAllWindows() = 0;
  virtual void EndModalLoop() = 0;
  // The column-parameter dialog on the sheet and its window.
  virtual void RunParameterDialog(WS& sheet, int choice) = 0;
  // The system object's picked-job field (the job list's pick).
  virtual void StorePickedJob(int row) = 0;
  // Every member is pure, so that a wrapper which forwards each one (the
  // refresh watcher in children.cpp) cannot miss one added later.
};

// The open project as the engine sees it (the project layer implements it).
class WSPROJECT {
 public:
  virtual ~WSPROJECT() = default;
  virtual std::string JobCode() = 0;
  virtual std::string Folder() = 0;           // ends in a separator
  virtual std::string SchedulesFolder() = 0;  // ends in a separator
  // The master sheet's parameters of kind 2, 3, 4 or 5, or null.
  virtual const PARMS* MasterParms(int kind) = 0;
  // The larger record length of the project's QUANTITYPARMS and RATEPARMS
  // (read when the project loads its parameter files).
  virtual int WorkupRecordLength() = 0;
  // The project's record length for its data files. It is the workup record
  // length, so that workup chains fit into every file that holds them; the
  // default answers exactly that, and a project must not answer another.
  // Raised to it (each takes the larger of its own and this, after Init,
  // through WS::UseProjectRecordLength): estimate sections (EWS), the section
  // code list and the alternate list (FMT, ALTERNATEFMT), the resource
  // library (RCF), the generic worksheet (WORKSHEET: the area sheet, the
  // subcontractor details, new structures' sheets), the subcontract list
  // (SCLIST), the subcontractor list (SUBBYLIST) and the vetting sheets
  // (VETSHEET). Schedules (SCHEDULE), the schedule list (SCHEDULELIST), the
  // workup chains and the job list keep their own. A file written at another
  // record length opens at its own (datafile.h).
  virtual int RecordLength() { return WorkupRecordLength(); }
  virtual int ReadOnly() = 0;             // the locked flag
  virtual void OnParmsLoaded(PARMS& parms) = 0;
  virtual std::string SectionName(int section) = 0;
  virtual int IsSectionList(const WS* sheet) = 0;
  virtual int SectionFileExists(int section) = 0;
  virtual void AddScheduleUse(int key, int delta) = 0;
  // The section list's entry of an estimate section is marked open.
  virtual void MarkSectionOpen(int /*section*/, WSWINDOW* /*window*/) {}
  virtual int DecimalPlaces(char formatCode) = 0;
  // Whether the block export writes a linked workup with its cell (else the
  // cell goes out as its value); the project's clip-file export chooses.
  virtual int FollowLinksOnExport() { return 1; }
};

// The worksheet window of a sheet (the window layer implements it).
class WSWINDOW {
 public:
  virtual ~WSWINDOW() = default;
  virtual void DrawCell(int row, int column, int caret) = 0;
  virtual void DrawColumnTotal(int column) = 0;
  virtual void RefreshTotals() = 0;
  virtual void DrawItemRateAndCost() = 0;
  virtual void LoadEditBuffer() = 0;
  virtual void TraceLine(const std::string& text, int newLine) = 0;
  // Selection: 1 when one exists, with its rows and columns.
  virtual int Selection(int& firstColumn, int& lastColumn, int& firstRow, int& lastRow) = 0;
  virtual void ClearRecalcMarker() = 0;  // the last-key column of formulas
  // The column that was current when the window's last key arrived (what
  // "?#X" formulas test), 0 for none.
  virtual int LastKeyColumn() { return 0; }
  // The default placement from the sheet's geometry, in screen coordinates.
  virtual void DefaultRect(int& left, int& top, int& right, int& bottom) = 0;
  // The window's rectangle in screen coordinates, and placing it there.
  virtual void GetScreenRect(int& left, int& top, int& right, int& bottom) = 0;
  virtual void SetScreenRect(int left, int top, int right, int bottom) = 0;
  virtual int FindMatchCase() = 0;  // SEARCHSTATE case setting
  virtual void NoteFind(int row, int column, int offset) = 0;
  // The placement and presentation steps of opening a window; by default
  // a window that lacks them does nothing.
  virtual void SetFindRows(int /*first*/, int /*last*/) {}  // SEARCHSTATE row range
  virtual void ComputeDefaultPlacement() {}
  virtual void SetLineMargin(int /*value*/) {}
  virtual void AllowPopupMenu(int /*allow*/) {}
  virtual int FrozenColumns() { return 0; }
  virtual void HideColumns(int /*last*/) {}  // columns 1 to last
  virtual void Show() {}
  virtual void Hide() {}
  virtual int IsVisible() { return 1; }
  // Sizes the window to the sheet's columns and rows as they now stand.
  virtual void ResizeToSheet() {}
  virtual void ClearCellSelection() {}
  virtual void ScrollToRow(int /*row*/) {}
  virtual void SetTitle(const char* /*title*/) {}
};

// Recording defaults for headless use and tests: every call is noted, and
// Confirm answers from a script (then from DefaultAnswer).
class RECORDINGSERVICES : public WSSERVICES {
 public:
  struct CALL {
    std::string what;  // "error", "inform", "confirm", "status", "end"
    std::string text;
  };
  std::vector<CALL> Calls;
  std::vector<int> Answers;  // consumed front first
  int DefaultAnswer = 1;
  int Abort = 0;
  int Control = 0;
  int Busy = 0;
  int Logging = 0;
  int Width = 1024;
  int Height = 768;
  unsigned Ticks = 0;
  int Ended = 0;
  int EndCode = 0;

  void ShowError(const std::string& text) override;
  void Inform(const std::string& text) override;
  int Confirm(const std::string& text) override;
  void StatusLine(int line, const std::string& text) override;
  void Yield() override {}
  int AbortRequested() override { return Abort; }
  int WaitActive() override { return Busy; }
  void BeginWait() override { Busy = 1; }
  void EndWait() override { Busy = 0; }
  int ControlKeyDown() override { return Control; }
  int ScreenWidth() override { return Width; }
  int ScreenHeight() override { return Height; }
  unsigned TickCount() override { return Ticks; }
  int LoggingEnabled() override { return Logging; }
  void EndProgram(int code) override;
  WSWINDOW* CreateSheetWindow(WS&, int, const char*, const char*) override { return nullptr; }
  void DestroySheetWindow(WSWINDOW*) override {}
  void DisableAllWindows() override { Disabled++; }
  void EnableAllWindows() override { Disabled--; }
  void EndModalLoop() override { ModalEnded++; }
  void RunParameterDialog(WS&, int) override { ParameterDialogs++; }
  void StorePickedJob(int row) override { PickedJob = row; }
  int Disabled = 0, ModalEnded = 0, ParameterDialogs = 0, PickedJob = 0;

  // The texts of calls of one kind, in order.
  std::vector<std::string> Texts(const std::string& what) const;
  void Clear() { Calls.clear(); }
};

// The services in force; never null (a RECORDINGSERVICES until one is set).
WSSERVICES& Services();
// Installs services (null restores the built-in recording default).
void SetWsServices(WSSERVICES* services);
// The built-in default, for tests that did not install their own.
RECORDINGSERVICES& DefaultServices();
