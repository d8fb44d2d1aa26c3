// What the clip file, import, backup and check operations ask of the layers
// above the engine beyond ws_services.h: the window's selection and undo
// steps, the Shift key, the preferences' backup settings, the data folder of
// the import templates, the project's remembered template, the three-way
// options box, the import dialog and the printed error listing. The owners fill them in; the
// recording default serves headless use and the tests.
#pragma once

#include <string>
#include <vector>

class WS;
class WSWINDOW;
class CLIPREADER;

// The program-wide whole-rows flag of the last selection written to the
// clip file.
extern int ClipWholeRows;

// The clip file of the program folder and its linked-sheet folder.
constexpr const char* kClipFileName = "clipfile.qmx";
constexpr const char* kCellDirName = "celldir";

class CLIPSERVICES {
 public:
  virtual ~CLIPSERVICES() = default;
  // The window's selection is set to the block (whole-row: c1 = 1 and
  // c2 = columns).
  virtual void SelectCells(WSWINDOW* /*window*/, int /*c1*/, int /*c2*/, int /*r1*/, int /*r2*/) {}
  // An undo step of the kind (1 cut, 3 paste, 4 clear) on the window.
  virtual void RecordUndo(WSWINDOW* /*window*/, int /*kind*/) {}
  // The number of rows the paste just recorded added.
  virtual void SetUndoRows(WSWINDOW* /*window*/, int /*rows*/) {}
  virtual void RepaintBody(WSWINDOW* /*window*/) {}
  virtual void HideWindow(WSWINDOW* /*window*/) {}
  virtual void ShowWindow(WSWINDOW* /*window*/) {}
  virtual int ShiftKeyDown() { return 0; }
  // Preferences: minutes between timed backups (0 off), backup on close.
  virtual int BackupInterval() { return 0; }
  virtual int BackupOnClose() { return 0; }
  // The system's data folder, ending in a separator.
  virtual std::string DataFolder() { return ""; }
  // The project's remembered import template ("" none).
  virtual std::string RememberedTemplate(WS& /*sheet*/) { return ""; }
  virtual void RememberTemplate(WS& /*sheet*/, const std::string& /*name*/) {}
  // The three-way options box: 1 first option, 2 second, 0 cancelled.
  virtual int OptionsBox(const std::string& /*text*/, const std::string& /*options*/) { return 2; }
  // The import dialog (help context 240) run modally on the reader, whose
  // records are counted and whose other windows are disabled: it edits the
  // reader's mapping, criteria, modes and template, and gives the command
  // that ended it (1 Import, 2 Cancel; 2 when it cannot be shown).
  virtual int ImportDialog(CLIPREADER& /*reader*/) { return 2; }
  // Prints an error list of three-text lines under the title.
  virtual void PrintErrorList(const std::string& /*title*/, const std::string& /*listName*/,
                              const std::vector<std::string>& /*columns*/,
                              const std::vector<std::vector<std::string>>& /*lines*/) {}
  // Ending an edit: the window first commits the cell edit it holds.
  virtual void CommitPendingEdit(WSWINDOW* /*window*/) {}
  // The project's part of ending an edit, once the sheet is closed, its
  // window gone and its parent updated: the area sheet's column 4 total as
  // the gross floor area; the section list's table, print range and lock;
  // the alternate list's lock; the library's checked code table, lock and
  // status line 2; an estimate section marked closed (and the library
  // closed with the last one); a docked bill-item rate sheet's parent
  // pane cleared and its window shown again.
  virtual void EditEnded(WS& /*sheet*/) {}
  // With the delete flag, a sheet the project holds (estimate section,
  // subcontract list, vetting sheet, area sheet): the project clears its
  // slot and deletes the sheet, giving 1; 0 when it holds no such sheet.
  // After 1 nothing may touch the sheet.
  virtual int ReleaseSheet(WS& /*sheet*/) { return 0; }
};

// The recording default: remembers the calls the tests look at.
class RECORDINGCLIPSERVICES : public CLIPSERVICES {
 public:
  struct SELECTION {
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  };
  std::vector<SELECTION> Selections;
  std::vector<int> UndoKinds;
  int UndoRows = 0, Shift = 0, Interval = 0, OnClose = 0, Answer = 2;
  int ImportDialogs = 0, ImportAnswer = 2;
  std::string Data, Remembered;
  std::vector<std::string> Boxes;
  std::vector<std::vector<std::string>> Listed;
  int Printed = 0;
  std::vector<std::string> EditSteps;  // "commit", "ended", "release"
  int Releases = 0;                    // what ReleaseSheet answers

  void SelectCells(WSWINDOW*, int c1, int c2, int r1, int r2) override { Selections.push_back({c1, c2, r1, r2}); }
  void RecordUndo(WSWINDOW*, int kind) override { UndoKinds.push_back(kind); }
  void SetUndoRows(WSWINDOW*, int rows) override { UndoRows = rows; }
  int ShiftKeyDown() override { return Shift; }
  int BackupInterval() override { return Interval; }
  int BackupOnClose() override { return OnClose; }
  std::string DataFolder() override { return Data; }
  std::string RememberedTemplate(WS&) override { return Remembered; }
  void RememberTemplate(WS&, const std::string& name) override { Remembered = name; }
  int OptionsBox(const std::string& text, const std::string&) override {
    Boxes.push_back(text);
    return Answer;
  }
  int ImportDialog(CLIPREADER&) override {
    ImportDialogs++;
    return ImportAnswer;
  }
  void PrintErrorList(const std::string&, const std::string&, const std::vector<std::string>&,
                      const std::vector<std::vector<std::string>>& lines) override {
    Printed++;
    Listed = lines;
  }
  void CommitPendingEdit(WSWINDOW*) override { EditSteps.push_back("commit"); }
  void EditEnded(WS&) override { EditSteps.push_back("ended"); }
  int ReleaseSheet(WS&) override {
    EditSteps.push_back("release");
    return Releases;
  }
};

// Clipboard text (tabs and CR LF) as clip text.
std::string ClipTextFromClipboard(const std::string& text);

CLIPSERVICES& ClipServices();
void SetClipServices(CLIPSERVICES* services);  // null: the recording default
RECORDINGCLIPSERVICES& DefaultClipServices();
