// The schedule list and schedule sheets.
#include "worksheet/schedule.h"

#include <cstdio>
#include <cstring>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws_messages.h"

using formula::CellText;

namespace {

// Keeps a project's list of schedules and sets up the schedule sheet that a link names. Entries
// are composed in the list's record buffer and appended, while ReadEntry passes rows on to the
// project's register when it has one. The SCHEDULE constructor asks that register for the link's
// key first and opens the list only for a key it does not know. It then builds both file names and
// checks them before Define and Init, so a refused name never reaches a file.
void PutCell(WS& s, int column, const std::string& text) {
  if (column < 1 || column > s.Parms.Columns()) return;
  int width = s.Parms.width[column];
  if (width <= 0) return;
  // The width includes the terminating zero: a column of width 8 keeps 7 characters, and longer
  // text is cut.
  size_t n = std::min(text.size(), static_cast<size_t>(width - 1));
  char* cell = s.CellPtr(column);
  std::memcpy(cell, text.data(), n);
  cell[n] = 0;
}

std::string Folder(WSPROJECT* p) { return p ? p->Folder() : std::string(); }
std::string Job(WSPROJECT* p) { return p ? p->JobCode() : std::string(); }

}  // namespace

// The two classes are unrelated bases of the project, hence the dynamic cast; a null project or
// one without a register gives null.
SCHEDULEREGISTER* ScheduleRegisterOf(WSPROJECT* project) { return dynamic_cast<SCHEDULEREGISTER*>(project); }

// ---- SCHEDULELIST ----

SCHEDULELIST::SCHEDULELIST(WSPROJECT* project) {
  std::string data = Folder(project) + "Schedules/" + Job(project) + ".SCHLISTDATA";
  std::string parms = Folder(project) + Job(project) + ".SCHLISTPARMS";
  Define(project, WSK_GENERIC, data.c_str(), parms.c_str(), "");
  Init();
}

SCHEDULELIST::~SCHEDULELIST() = default;

int SCHEDULELIST::AddEntry(const char* structure, const char* title, int number) {
  // Clearing comes first because the use column is not set here and would otherwise carry over
  // what the buffer held.
  ClearRecordBuffer();
  PutCell(*this, kTitleColumn, title ? title : "");
  PutCell(*this, kStructureColumn, structure ? structure : "");
  PutCell(*this, kNumberColumn, std::to_string(number));
  if (!AddRecord()) return 0;
  WriteHeader();
  Flush();
  // The entry was appended, so the row count is its row number.
  return Rows;
}

int SCHEDULELIST::FindByStructure(const char* structure) {
  // The whole name must match: a longer structure that merely contains the
  // name is another structure.
  std::string wanted = UpperText(structure ? structure : "");
  // Without this an empty name would match the first row whose structure is blank.
  if (wanted.empty()) return 0;
  for (int r = 1; r <= Rows; ++r)
    if (UpperText(CellText(*this, r, kStructureColumn)) == wanted) return r;
  return 0;
}

int SCHEDULELIST::ReadEntry(int row, std::string& structure, std::string& title) {
  structure = CellText(*this, row, kStructureColumn);
  title = CellText(*this, row, kTitleColumn);
  int number = formula::ReadInt(CellText(*this, row, kNumberColumn));
  int uses = formula::ReadInt(CellText(*this, row, kUseColumn));
  SCHEDULEREGISTER* reg = ScheduleRegisterOf(Project);
  // The texts read from the row are still handed back when there is no register.
  if (!reg) return -1;
  std::string s, t;
  int n = 0;
  int index = reg->FindScheduleKey(row, s, t, n);
  if (index >= 0) {
    // For a key already registered, the register's texts replace those of the row; the use count
    // goes the other way, from the row to the register.
    structure = s;
    title = t;
  } else {
    index = reg->AddScheduleKey(row, structure, title, number);
  }
  reg->SetScheduleUseCount(index, uses);
  return index;
}

void SCHEDULELIST::WriteEntry(int row, const char* structure, const char* title) {
  SetCell(row, kStructureColumn, structure);
  SetCell(row, kTitleColumn, title);
}

int SCHEDULELIST::AddSchedule(const char* structure, const char* title, int number, WSPROJECT* target) {
  SCHEDULELIST list(target);
  // This list supplies only the source project; the target's list is opened for update because an
  // entry may be appended.
  if (list.ParmsFailed || !list.Open(RF_UPDATE)) return 0;
  int row = list.FindByStructure(structure);
  if (!row) {
    // The copy takes the target's job code: structure DOORS goes from job A1 to job B2 as A1.DOORS
    // to B2.DOORS.
    std::string name = Job(Project) + "." + structure;
    std::string targetName = Job(target) + "." + structure;
    CopyFile(name.c_str(), (Folder(Project) + "Schedules/").c_str(), targetName.c_str(),
             (Folder(target) + "Schedules/").c_str());
    row = list.AddEntry(structure, title, number);
  }
  list.Close();
  return row;
}

// ---- SCHEDULE ----

SCHEDULE::SCHEDULE(WS* linking, const char* linkText) {
  std::string text = linkText ? linkText : "";
  WSPROJECT* project = linking ? linking->Project : nullptr;
  Key = cells::ScheduleSheetKeyAfterMark(text);
  std::string title;
  if (SCHEDULEREGISTER* reg = ScheduleRegisterOf(project)) {
    int number = 0;
    if (reg->FindScheduleKey(Key, Structure, title, number) < 0) {
      SCHEDULELIST list(project);
      if (!list.ParmsFailed && list.Open(RF_UPDATE)) {
        // ReadEntry also registers the key, so the next link to the same schedule is answered
        // without opening the list.
        list.ReadEntry(Key, Structure, title);
        list.Close();
      } else {
        list.ShowUnavailable();
      }
    }
  }
  char heading[80];
  std::snprintf(heading, sizeof heading, "Structure = '%s'", title.c_str());
  // The three characters before the name are skipped: "abcWALLS" gives "WALLS", and a text of
  // three or fewer gives an empty name.
  std::string name = text.size() > 3 ? text.substr(3) : std::string();
  // Link texts come from cells that imports and received projects supply:
  // a name or structure that would reach outside the schedules folder opens
  // nothing.
  bool confined = formula::LinkFileNameConfined(text) &&
                  Structure.find_first_of("/\\:") == std::string::npos && Structure != "." &&
                  Structure != ".." && !plat::HasControlBytes(Structure);
  std::string data, parms;
  if (confined) {
    data = (project ? project->SchedulesFolder() : std::string()) + name + ".b0";
    parms = Folder(project) + "Schedules/" + Job(project) + "." + Structure;
    // A path too long to hold would be cut to the name of another file.
    confined = data.size() < PARMS::kFileNameSize && parms.size() < PARMS::kFileNameSize;
    if (!confined) data.clear(), parms.clear();
  }
  // A refused link arrives here with both names empty, so the sheet is defined without pointing at
  // a file.
  Define(project, WSK_SCHEDULE, data.c_str(), parms.c_str(), heading);
  if (!confined) {
    char message[300];
    std::snprintf(message, sizeof message, wsmsg::kScheduleNameBadFormat, plat::PrintableName(name).c_str());
    Services().ShowError(message);
    Kind = WSK_SCHEDULE;
    ParmsFailed = 1;
    DeadFlag = 1;  // never opens
    return;
  }
  Init();
  Def.Left = 0;
  if (linking) {
    ScheduleOwner = linking;
    ParentRow = linking->CurrentRow;
    ParentColumn = linking->CurrentColumn;
    int c = linking->CurrentColumn;
    // The range test guards the formatAs index; a current column outside the sheet counts as
    // format 0 and gets slot 3.
    int format = c >= 1 && c <= linking->Parms.Columns() ? linking->Parms.formatAs[c] : 0;
    DisplaySlot = format == 2 ? 4 : format == 3 ? 5 : 3;
  }
  FindStandardColumns();
}

SCHEDULE::~SCHEDULE() = default;
