// Schedule structures. Every name the user gives passes ScheduleNameRefusal
// before any file is made, copied or deleted under it: a structure's name
// becomes the extension of "<job>.<name>" in the project folder, where the
// project's own files (its control file, defaults, library, code lists,
// sections "b0" ...) have the same form.
#include "project/schedule_structures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/schedule_table.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"
#include "worksheet/schedule.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/ws_services.h"

namespace {

// The extensions of the project's own files after "<job>.".
const char* const kProjectFiles[] = {
    "CONTROL",   "DEFAULTS",      "VARIABLES",    "MRC",          "TIMESTAMP",  "SUBCATEGORIES", "CURRENCIES",
    "RESOURCES", "RESOURCEPARMS", "CODELIST",     "ALTCODELIST",  "SUM",        "SECTIONPARMS",  "QUANTITYPARMS",
    "RATEPARMS", "AREAPARMS",     "AREA",         "SCHLISTDATA",  "SCHLISTPARMS", "UNKNOWNRC",   "DIR",
    "PARMS",     "VETSHEETPARMS", "SUBBYLIST",    "SUBBYLISTPARMS", "NEWSHEET",
};

// Names are compared in capitals, as kProjectFiles lists them, so "Control" is refused just like
// "CONTROL".
std::string Upper(const std::string& s) { return UpperText(s); }

}  // namespace

// Returns an empty string for a name that may be used, otherwise the sentence to show the user.
// Callers test it with empty(), and the dialogs append their own advice to it.
std::string ScheduleNameRefusal(const std::string& name) {
  if (name.empty()) return "A schedule needs a name";
  // The characters are taken as unsigned: as signed values, letters above 127 would be negative,
  // fall below 32 and be refused as control characters.
  for (unsigned char c : name)
    if (c < 32 || c == 127 || std::string("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return "A schedule name cannot hold '" + std::string(1, static_cast<char>(c < 32 ? '?' : c)) + "'";
  // Two points together are refused anywhere in the name, not just at its start.
  if (name[0] == '.' || name.find("..") != std::string::npos) return "A schedule name cannot begin with a point";
  std::string upper = Upper(name);
  // "<name>(data)" is the sheet's data file beside the structure.
  const size_t data = upper.find("(DATA)");
  // Cutting the suffix lets the tests below see the bare name: "control(data)" becomes "CONTROL"
  // and "b12(data)" becomes "B12", and both are refused.
  if (data != std::string::npos) upper = upper.substr(0, data);
  // The whole name must match, so "CONTROL2" passes here while "CONTROL" does not.
  for (const char* own : kProjectFiles)
    if (upper == own) return "'" + name + "' is the name of one of the project's own files";
  // Sections are "b0", "b1" ...
  if (upper.size() >= 2 && upper[0] == 'B' &&
      std::all_of(upper.begin() + 1, upper.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return "'" + name + "' is the name of one of the project's own files";
  // "B" alone and "B2X" are accepted: a section name needs at least one digit after the B and
  // nothing but digits.
  return "";
}

// Makes the structure file from the master when there is none, then lets the user edit its column
// parameters on a temporary sheet. Every path returns 0, so the result tells neither success nor a
// value column, and the callers keep the column they already have.
int NewSheetFromMaster(PROJECT& project, const std::string& name, int kind) {
  if (!ScheduleNameRefusal(name).empty()) return 0;
  // The kind decides the folder: schedule structures live in the schedules folder, other kinds in
  // the project folder itself.
  const std::string folder = kind == WSK_SCHEDULE ? project.SchedulesFolder() : project.Folder();
  const std::string file = project.JobCode() + "." + name;
  // A structure that exists is kept and edited as it stands. COPYSCHEDULE relies on this: it puts
  // the copied file in place first, so the master does not replace it.
  if (!plat::Exists(folder + file)) {
    const std::string program = SystemServices().ProgramFolder();
    // The target is looked for again after the copy, so a copy that reports success but leaves no
    // file also ends here.
    if (!plat::Exists(program + "Estimate.newsheet") ||
        !CopyFile("Estimate.newsheet", program.c_str(), file.c_str(), folder.c_str()) ||
        !plat::Exists(folder + file)) {
      ShowErrorMessage("Master parameter file 'Estimate.newsheet',doesn't exist");
      return 0;
    }
  }
  WORKSHEET sheet(&project, name.c_str(), (name + "(data)").c_str(), kind);
  if (!sheet.Ok) return 0;
  // This has to come before OpenWindow, since with an old data file the sheet would not count as
  // fresh and its structure could not be changed.
  plat::DeleteFile(sheet.DataFileName);  // a data file left from an earlier run
  const std::string title = "Editing Parms for '" + name + "'";
  std::snprintf(sheet.Def.Title, sizeof sheet.Def.Title, "%s", title.c_str());
  std::snprintf(sheet.Title, sizeof sheet.Title, "%s", title.c_str());
  // A new data file makes the sheet fresh, which lets the column parameters
  // dialog change its structure.
  sheet.OpenWindow(&sheet.Def, -1, 1);
  // When the window did not open there is nothing to edit, and only the data file is cleared away.
  if (sheet.OpenCount > 0) {
    // One sample row, so that the formats show on real numbers.
    for (int n = 1; n < sheet.Parms.Columns(); ++n) {
      char text[40];
      // Column 3 gets "33.12345" and column 12 gets "1212.12345", so each column shows a different
      // number with more decimals than a short format displays.
      std::snprintf(text, sizeof text, "%d%d.12345", n, n);
      sheet.SetCell(1, n, text);
    }
    sheet.Recalculate();
    // The dialog leaves only the sheet's window usable beside it and every
    // window usable again after; disabling here too would count the sheet's
    // window down twice and leave it unusable.
    sheet.EditParameters(kind);
    sheet.EndEdit(0);
  }
  // The sample row was only for show; the structure file stays and the data file goes.
  plat::DeleteFile(sheet.DataFileName);
  // The column parameters dialog chooses no value column for a structure.
  return 0;
}

// Enters a structure in the project's schedule list and returns its key. It returns 0 for an empty
// name or a list that cannot be opened for update. The structure file itself is not touched.
int CreateSchedule(PROJECT& project, const std::string& name, const std::string& title, int valueColumn) {
  if (name.empty()) return 0;
  SCHEDULELIST list(&project);
  if (!list.Open(RF_UPDATE)) return 0;
  // Search and addition happen within one opening for update. A name already listed keeps its row,
  // and the title and value column passed in are then ignored.
  int key = list.FindByStructure(name.c_str());
  if (key) {
    ShowInformation("This Schedule already EXISTS,USING EXISTING!");
  } else {
    key = list.AddEntry(name.c_str(), title.c_str(), valueColumn);
  }
  list.Close();
  return key;
}

// ---- "Select Schedule Type" --------------------------------------------------------------

CREATESCHEDULE::CREATESCHEDULE(PROJECT& p, int& keyOut) : project(p) {
  // The constructor runs the whole dialog and returns once it has ended. Disabling must be matched
  // by exactly one enabling: here when the dialog cannot be created, otherwise in the destructor.
  // In the first case keyOut is left as the caller set it.
  DisableAllWindows();
  if (!Create("SelectScheduleModal", kDialogAny)) {
    EnableAllWindows();
    return;
  }
  // OnCommand returns at once while the dialog is disabled, so commands raised by filling the
  // fields do nothing.
  Disable();
  CentreHigh();
  SetItemText(3, "");
  SetItemText(4, "");
  SetItemText(5, "");
  // Item 1 accepts the dialog; it stays unavailable until ReadBack finds both a name and a title.
  EnableItems(1, 1, 0);
  Exec(3);
  keyOut = key;
}

CREATESCHEDULE::~CREATESCHEDULE() {
  // After a failed Create the constructor has already enabled the windows, so nothing is left to
  // undo.
  if (Exists()) {
    EnableAllWindows();
    Destroy();
  }
}

// Runs on every command, which keeps the members equal to the fields and the accept button in step
// with them.
void CREATESCHEDULE::ReadBack() {
  char text[80];
  name = GetItemText(3, text);
  title = GetItemText(4, text);
  // The value column is never negative: "-3" is taken as 0, which stands for none.
  valueColumn = std::max(0, plat::ParseIntC(GetItemText(5, text)));
  EnableItems(1, 1, !name.empty() && !title.empty());
}

void CREATESCHEDULE::Accept() {
  const std::string refusal = ScheduleNameRefusal(name);
  if (!refusal.empty()) {
    ShowErrorMessage((refusal + ",Choose another name").c_str());
    // A refused name leaves the dialog open for another try, because Done is not called on this
    // path.
    FocusItem(3);
    return;
  }
  const int chosen = NewSheetFromMaster(project, name, WSK_SCHEDULE);
  if (chosen) valueColumn = chosen;
  // A structure file of this name left in the project folder is the newer.
  const std::string file = project.JobCode() + "." + name;
  if (CopyFile(file.c_str(), project.Folder().c_str(), file.c_str(), project.SchedulesFolder().c_str())) {
    key = CreateSchedule(project, name, title, valueColumn);
    if (plat::Exists(project.Folder() + file)) plat::DeleteFile(project.Folder() + file);
  }
  Done(0);
}

// Any command other than 1 or 2 just refreshes the members and the accept button. ReadBack comes
// first so that Accept works on the text as it now stands.
void CREATESCHEDULE::OnCommand(int id) {
  if (IsDisabled() || !Running()) return;
  result = id;
  ReadBack();
  if (id == 1) {
    if (!name.empty() && !title.empty()) Accept();
  } else if (id == 2) {
    Done(id);
  }
}

// Copies the structure file into the "Standard" template's schedules folder and registers it
// there. The key returned belongs to the template's list, not to the project's.
int AddScheduleToStandardTemplate(PROJECT& project, const std::string& name, const std::string& title,
                                  int valueColumn) {
  if (!ScheduleNameRefusal(name).empty()) return 0;
  // No separator is added, so DataFolder has to end with one.
  const std::string templates = std::string(project.DataFolder) + "Templates/";
  if (!plat::IsFolder(templates + "Standard.Dir")) {
    ShowErrorMessage("The template 'Standard' does not exist,The schedule is not added as a master");
    return 0;
  }
  PROJECT standard("Standard", templates.c_str());
  // A template without any schedules yet may lack this folder, and the copy below needs it.
  if (!plat::IsFolder(standard.SchedulesFolder())) plat::CreateFolder(standard.SchedulesFolder());
  // A structure of this name that the template has already is its own and
  // stays as it is; the register then uses its row.
  const std::string from = project.JobCode() + "." + name, to = standard.JobCode() + "." + name;
  if (!plat::Exists(standard.SchedulesFolder() + to) &&
      (!CopyFile(from.c_str(), project.SchedulesFolder().c_str(), to.c_str(), standard.SchedulesFolder().c_str()) ||
       !plat::Exists(standard.SchedulesFolder() + to))) {
    ShowErrorMessage("Unable to Make Copy");
    return 0;
  }
  return CreateSchedule(standard, name, title, valueColumn);
}

// The result is 0 whatever happens, so it says nothing about the new key. The selection loop
// ignores it and opens the list afresh on its next pass.
int AddScheduleAsMaster(PROJECT& project) {
  int key = 0;
  std::string name, title;
  int valueColumn = 0;
  {
    // The dialog has its own block so that its destructor enables the windows again before the
    // question below is asked; what is needed afterwards is copied out first.
    CREATESCHEDULE dialog(project, key);
    name = dialog.name;
    title = dialog.title;
    valueColumn = dialog.valueColumn;
  }
  // Offered only for a structure the dialog made, and never to the template
  // itself.
  const bool isStandard = Upper(project.JobCode()) == "STANDARD" &&
                          std::string(project.DataFolder).find("Templates/") != std::string::npos;
  if (key > 0 && !isStandard && AskYesNo("Add New Schedule as MASTER"))
    AddScheduleToStandardTemplate(project, name, title, valueColumn);
  return 0;
}

// ---- "Copy Schedule" ------------------------------------------------------------------

COPYSCHEDULE::COPYSCHEDULE(PROJECT& p, const std::string& fromName, const std::string& fromTitle, int fromValueColumn,
                           int& keyOut)
    : project(p), copiedName(fromName), copiedTitle(fromTitle), copiedValueColumn(fromValueColumn) {
  // Works like the other dialog: the constructor runs it to its end, and the windows are enabled
  // again once, here on failure or in the destructor.
  DisableAllWindows();
  if (!Create("CopyScheduleModal", kDialogAny)) {
    EnableAllWindows();
    return;
  }
  Disable();
  CentreHigh();
  // Items 3 and 4 show the structure being copied, items 5 and 6 take the new name and title.
  SetItemText(3, copiedName.c_str());
  SetItemText(4, copiedTitle.c_str());
  SetItemText(5, "");
  SetItemText(6, "");
  EnableItems(1, 1, 0);
  Exec(5);
  keyOut = key;
}

COPYSCHEDULE::~COPYSCHEDULE() {
  if (Exists()) {
    EnableAllWindows();
    Destroy();
  }
}

// Items 3 and 4 are not read back, so the source stays the one passed to the constructor.
void COPYSCHEDULE::ReadBack() {
  char text[80];
  name = GetItemText(5, text);
  title = GetItemText(6, text);
  EnableItems(1, 1, !name.empty() && !title.empty());
}

void COPYSCHEDULE::Accept() {
  const std::string refusal = ScheduleNameRefusal(name);
  if (!refusal.empty()) {
    ShowErrorMessage((refusal + ",Choose another name").c_str());
    FocusItem(5);
    return;
  }
  const std::string folder = project.SchedulesFolder();
  const std::string from = project.JobCode() + "." + copiedName, to = project.JobCode() + "." + name;
  // The source name comes from the schedule list rather than from the dialog, so it is checked as
  // well. Comparing in capitals stops a copy onto itself where the file system ignores case, as
  // with "Doors" and "DOORS". CopyFile stands last and runs only when both tests pass.
  if (!ScheduleNameRefusal(copiedName).empty() || Upper(from) == Upper(to) ||
      !CopyFile(from.c_str(), folder.c_str(), to.c_str(), folder.c_str())) {
    ShowErrorMessage("Unable to Make Copy");
  } else {
    // The copied file now exists, so this opens it for editing instead of starting from the
    // master.
    const int chosen = NewSheetFromMaster(project, name, WSK_SCHEDULE);
    // With no column chosen in the editing step, the copy takes over the value column of its
    // source.
    key = CreateSchedule(project, name, title, chosen ? chosen : copiedValueColumn);
  }
  // Unlike a refused name, a failed copy also closes the dialog.
  Done(0);
}

void COPYSCHEDULE::OnCommand(int id) {
  if (IsDisabled() || !Running()) return;
  result = id;
  ReadBack();
  if (id == 1) {
    if (!name.empty() && !title.empty()) Accept();
  } else if (id == 2) {
    Done(id);
  }
}

// ---- the value column by its title ---------------------------------------------------

int ColumnOfTitle(const std::string& titles, const std::string& title) {
  // Returns the position counted from 1, or 0 when the title is not found: in "Area,Rate,Cost",
  // "Rate" gives 2. The comparison is exact, including case.
  size_t at = 0;
  for (int n = 1; at <= titles.size(); ++n) {
    const size_t comma = titles.find(',', at);
    const std::string field = titles.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Empty fields are counted but never matched, so in "Area,,Cost" the title "Cost" gives 3.
    if (!title.empty() && field == title) return n;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return 0;
}

// Asks for the value column by title and returns its number. A missing register or a key of 0
// gives 0, and a structure file that cannot be opened leaves the registered column as it is.
int ChooseScheduleValueColumn(PROJECT& project, int key) {
  char name[SCHEDULETABLE::kNameSize] = {}, title[SCHEDULETABLE::kTitleSize] = {};
  int valueColumn = 0, wanted = key;
  if (!project.Schedules || !key || !project.Schedules->Find(name, sizeof name, title, sizeof title, valueColumn, wanted))
    return valueColumn;
  // The name read from the register becomes part of a path below, so it has to pass the same check
  // as a typed one.
  if (!ScheduleNameRefusal(name).empty()) return valueColumn;
  RECFILE file;
  const std::string path = project.SchedulesFolder() + project.JobCode() + "." + name;
  if (!file.Open(path.c_str(), RF_READ)) return valueColumn;
  char line[4096] = {};
  std::string titles;
  for (int i = 0; i < 3; ++i) {
    // Clearing the buffer keeps an earlier line from being taken for the titles when a read brings
    // nothing; the titles are the third line.
    line[0] = 0;
    file.ReadLine(line, sizeof line);
    if (i == 2) titles = line;
  }
  file.Close();
  // The titles up to the first empty one, 30 characters each, for the list.
  std::vector<std::string> names;
  // For "Area,,Cost" the list offers just "Area". ColumnOfTitle searches the full line later, so
  // typing "Cost" still finds column 3.
  for (size_t at = 0; at <= titles.size();) {
    const size_t comma = titles.find(',', at);
    std::string field = titles.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (field.empty()) break;
    names.push_back(field);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  char answer[100] = {};
  // The request starts with the title of the registered column; a number outside the list starts
  // it empty.
  if (valueColumn >= 1 && valueColumn <= static_cast<int>(names.size()))
    std::snprintf(answer, sizeof answer, "%s", names[static_cast<size_t>(valueColumn - 1)].c_str());
  int proceeded = 0;
  {
    REQUEST box("Enter NAME of value column", answer);
    if (!names.empty()) {
      // The list is one run of 30-character entries without separators plus a final zero: two
      // titles take 61 bytes. Shorter titles are padded with blanks and longer ones cut, so each
      // entry starts at a multiple of 30.
      char* list = new char[names.size() * 30 + 1];
      std::string padded;
      for (const std::string& n : names) padded += (n + std::string(30, ' ')).substr(0, 30);
      std::memcpy(list, padded.c_str(), padded.size() + 1);
      box.AttachList(list);
      box.ShowItems(6, 6);
    }
    box.Exec();
    proceeded = box.Proceeded();
  }
  // A title that matches no column gives 0 and so drops the earlier choice, while leaving without
  // proceeding keeps it.
  if (proceeded) valueColumn = ColumnOfTitle(titles, answer);
  return valueColumn;
}
