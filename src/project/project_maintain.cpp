// Creating, duplicating, deleting and maintaining whole projects, and the
// dialogs that ask for a new project, a template name and a typed job code.
#include "project/project_maintain.h"
#include "project/project_defaults_dialog.h"

#include "wswindow/pickers.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/paths.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "project/control_lock.h"
#include "project/open_projects.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/project_open.h"
#include "project/vetting_commands.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/modal_loop.h"
#include "ui/project_services.h"
#include "ui/wdw.h"
#include "ui/window_table.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/ws_services.h"

// Carries out whole-project operations on the folders and files of a data folder. Creating,
// duplicating and template making all copy through CopyProjectFolder, which has CopyTree build the
// copy under a temporary name and then renames it into place. Work on an existing project takes
// its exclusive lock and afterwards falls back to the shared one, or closes the project. Closing
// frees the PROJECT object, so texts needed later are copied out of it beforehand. Questions to
// the user go through ProjectHost(), whose steps run the dialog classes near the end or, in the
// recording host, take answers queued beforehand.
const char kJobListFile[] = "Tolvane.jc";

namespace {

// An empty folder stays empty, so a name appended to it remains relative instead of starting at
// the root.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// Compares whole names, ignoring letter case, and trims no blanks around the commas. With
// "BackUp,Temp" the first comma is at 6, so the items are "BackUp" and, from 7 on, "Temp". A null
// list excludes nothing, and neither does "", whose single empty item is skipped.
bool Excluded(const std::string& name, const char* exclude) {
  if (!exclude) return false;
  std::string list = exclude;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty() && plat::NamesEqualNoCase(item, name)) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// Copies folder from into folder to (made here), renaming files by the job
// codes; 0 at the first failure.
int CopyTree(const std::string& from, const std::string& to, const std::string& oldCode, const std::string& newCode,
             const char* exclude) {
  // A folder that is already there is accepted, so only a target that can neither be made nor
  // found stops the copy.
  if (!plat::CreateFolder(to) && !plat::IsFolder(to)) return 0;
  std::vector<plat::FolderEntry> entries;
  if (!plat::ListFolder(from, "*", &entries)) return 0;
  for (const plat::FolderEntry& e : entries) {
    if (e.isLink) continue;  // never followed: a link could lead anywhere
    if (Excluded(e.name, exclude)) continue;
    if (e.isFolder) {
      // Subfolders get no exclude list, so an excluded name is left out at the top level only and
      // a deeper folder of the same name is copied. The job codes are passed on, because files at
      // every depth are renamed.
      if (!CopyTree(from + e.name + "/", to + e.name + "/", oldCode, newCode, nullptr)) return 0;
      continue;
    }
    const std::string target = RenamedForCopy(e.name, oldCode, newCode);
    // Giving up at the first failure leaves a partial tree behind; CopyProjectFolder removes it.
    if (!CopyFile(e.name.c_str(), from.c_str(), target.c_str(), to.c_str())) return 0;
  }
  return 1;
}

// The removal of a whole folder tree, reporting the first entry that stayed.
int RemoveTree(const std::string& folder) {
  // A folder that isn't there counts as removed, so callers can clear leftovers without checking
  // for them first.
  if (!plat::Exists(folder)) return 1;
  // RemoveFolderTree wants the entry's name and its parent apart. "data/J1.Dir/" loses its
  // trailing separator, then splits after the last one left into "data/" and "J1.Dir"; a path
  // without a separator gets an empty parent.
  std::string parent = folder;
  while (!parent.empty() && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
  size_t cut = parent.find_last_of("/\\");
  std::string name = cut == std::string::npos ? parent : parent.substr(cut + 1);
  parent = cut == std::string::npos ? "" : parent.substr(0, cut + 1);
  return RemoveFolderTree(name.c_str(), parent.c_str()) ? 1 : 0;
}

// The format must hold exactly one %s. Results longer than 299 characters are cut to fit the
// buffer.
std::string Format(const char* format, const std::string& a) {
  char text[300];
  std::snprintf(text, sizeof text, format, a.c_str());
  return text;
}

}  // namespace

std::string RenamedForCopy(const std::string& name, const std::string& oldCode, const std::string& newCode) {
  // The length test comes first so that the index behind the code stays inside the name. With old
  // code "A12" and new code "B7", "A12.b3" becomes "B7.b3", while "A123.b3" has a '3' where the
  // point must be and keeps its name.
  if (oldCode.empty() || name.size() <= oldCode.size() || name[oldCode.size()] != '.') return name;
  if (!plat::NamesEqualNoCase(name.substr(0, oldCode.size()), oldCode)) return name;
  return newCode + name.substr(oldCode.size());
}

int CopyProjectFolder(const std::string& fromParent, const std::string& oldCode, const std::string& toParent,
                      const std::string& newCode, const char* exclude, int replace) {
  const std::string from = WithSeparator(fromParent) + oldCode + ".Dir/";
  const std::string target = WithSeparator(toParent) + newCode + ".Dir";
  if (!plat::IsFolder(from)) return 0;
  const bool existed = plat::Exists(target);
  // Refused before anything is written, so an existing target is untouched unless the caller asked
  // for a replacement.
  if (existed && !replace) return 0;
  // Both helper names lie beside the target in the same parent folder, so putting the copy in
  // place is a rename and not a second copy.
  const std::string building = target + ".copying";
  const std::string old = target + ".old";
  RemoveTree(building);  // left by a copy that was cut off
  if (!CopyTree(from, building + "/", oldCode, newCode, exclude)) {
    RemoveTree(building);
    return 0;
  }
  if (existed) {
    // An old folder left by an earlier replacement would be in the way of the rename that moves
    // the present target aside.
    RemoveTree(old);
    if (!plat::RenameFile(target, old)) {
      RemoveTree(building);
      return 0;
    }
  }
  if (!plat::RenameFile(building, target)) {
    // The former target was only moved aside, so it can be put back when the new copy doesn't get
    // its name.
    if (existed) plat::RenameFile(old, target);
    RemoveTree(building);
    return 0;
  }
  // The new copy is already in place, so a former folder that can't be removed doesn't turn the
  // result into a failure. The next replacement tries to clear it again.
  if (existed) RemoveTree(old);
  return 1;
}

void DeleteJobListFile() {
  const std::string path = WithSeparator(ProjectHost().DataFolder()) + kJobListFile;
  if (!plat::Exists(path)) return;
  if (!plat::DeleteFile(path)) Services().Inform("Sorry - it is in use!");
}

// ---- a new project from a template ----

int NewProjectFromTemplate() {
  const std::string data = WithSeparator(ProjectHost().DataFolder());
  const std::string templates = data + "Templates/";
  std::string job, templateName;
  // Asks again after an invalid or already used job code. Both answers are emptied on each round,
  // and an empty one ends the whole operation.
  for (;;) {
    job.clear();
    templateName.clear();
    if (!ProjectHost().AskNewProject(job, templateName)) return 0;
    if (job.empty() || templateName.empty()) return 0;
    if (!CheckJobCode(job)) continue;
    if (ProjectExists(data, job)) {
      Services().ShowError("THIS PROJECT ALREADY EXISTS");
      continue;
    }
    break;
  }
  // A template name leads into the templates folder only.
  if (!JobCodeFault(templateName).empty() || !LibraryProjectExists(templates.c_str(), templateName.c_str())) {
    Services().ShowError(Format("Template '%s' doesn't exist", templateName));
    return 0;
  }
  // The empty exclude list means that everything in the template except links is copied.
  if (!CopyProjectFolder(templates, templateName, data, job, "")) {
    Services().ShowError(Format("Unable to Copy Template '%s'", templateName));
    return 0;
  }
  // The folder exists by now, so the result is 1 even when the new project can't be opened.
  if (!ProjectServices().OpenProject(job, 1) || !CurrentProject) return 1;
  PROJECT* p = CurrentProject;
  p->EditDefaults();
  // Comes after the defaults dialog, since that may have changed the title shown in the job list.
  DeleteJobListFile();
  p->EditCodeList();
  return 1;
}

// ---- duplicating ----

int DuplicateProject(PROJECT* project, const char* newCode) {
  if (!project) return 0;
  // Getting the exclusive hold shows that nobody else is using the project. Each early return
  // below the lock must go back to the shared hold, because the project then stays open.
  if (!project->Lock(CONTROLLOCK::kExclusive)) {
    PROJECT::ReportInUse(3);
    return 0;
  }
  const std::string data = project->DataFolder;
  std::string code = newCode ? newCode : "";
  if (!code.empty()) {
    if (!JobCodeFault(code).empty() || ProjectExists(data, code)) {
      if (ProjectExists(data, code)) Services().Inform(Format("Project '%s' already exists", code));
      project->Lock(CONTROLLOCK::kShared);
      return 0;
    }
  } else {
    for (;;) {
      // Repeats until the code is free or empty; an empty one means the user gave up, which is
      // handled below the loop.
      code = ProjectHost().EnterJobCode("for the DUPLICATE");
      if (code.empty() || !ProjectExists(data, code)) break;
      Services().Inform(Format("Project '%s' already exists", code));
    }
  }
  if (code.empty()) {
    project->Lock(CONTROLLOCK::kShared);
    return 0;
  }
  // CloseProject frees the project, so its code and control file name are copied while it still
  // exists.
  const std::string old = project->JobCodeText;
  const std::string control = project->ControlFileName;
  // The close may back a changed project up, which takes the hold itself;
  // afterwards a shared hold of our own keeps other copies of the suite
  // from changing the folder while it is copied.
  project->Lock(CONTROLLOCK::kShared);
  ProjectServices().CloseProject(project);
  CONTROLLOCK hold;
  if (!hold.Take(control, CONTROLLOCK::kShared)) {
    PROJECT::ReportInUse(3);
    return 0;
  }
  Services().BeginWait();
  // The project's BackUp folder stays behind, so the duplicate starts without the backups of the
  // original.
  const int copied = CopyProjectFolder(data, old, data, code, "BackUp");
  // Released before the result is looked at, so the original is free again whether or not the copy
  // worked.
  hold.Release();
  if (!copied) {
    Services().EndWait();
    Services().ShowError(Format("Error Duplicating '%s'", old));
    return 0;
  }
  DeleteJobListFile();
  Services().EndWait();
  if (!ProjectServices().OpenProject(code, 1) || !CurrentProject) return 0;
  CurrentProject->EditDefaults();
  return 1;
}

// ---- deleting ----

int DeleteProject(PROJECT* project) {
  if (!project) return 0;
  char question[120];
  std::snprintf(question, sizeof question, "PERMANENTLY DELETE JOB,*** %s ***", project->JobCodeText);
  if (!Services().Confirm(question)) return 0;
  if (!project->Lock(CONTROLLOCK::kExclusive)) {
    PROJECT::ReportInUse(3);
    return 0;
  }
  // These copies outlive the project object, which CloseProject frees before the folder is
  // emptied.
  const std::string folder = project->FolderText;
  const std::string control = project->ControlFileName;
  const std::string job = project->JobCodeText;
  // The exclusive hold stays with us until the control file is gone: no
  // other copy of the suite can open the project while it is taken apart.
  // A project about to go is not backed up on the way.
  CONTROLLOCK hold;
  // The hold moves from the project into this local object; otherwise closing the project would
  // give it up before the files are gone.
  hold.TakeOver(project->Control);
  project->BackupOnClose = 0;
  project->Changed = 0;
  ProjectServices().CloseProject(project);
  Services().BeginWait();
  int ok = 1;
  std::vector<plat::FolderEntry> entries;
  if (!plat::ListFolder(folder, "*", &entries)) ok = 0;
  for (const plat::FolderEntry& e : entries) {
    const std::string path = folder + e.name;
    // The control file carries the hold and has to go last, so the loop passes over it.
    if (plat::SameFile(path, control)) continue;
    // A linked folder is deleted as an entry and not walked into, so what it points to stays.
    // Combining the results with &= lets the loop go on after a failure and remove whatever it
    // can.
    if (e.isFolder && !e.isLink) ok &= RemoveTree(path);
    else ok &= plat::DeleteFile(path) ? 1 : 0;
  }
  // Only a project emptied of everything else loses its control file, so a
  // partial failure leaves a project that can still be opened and deleted.
  if (ok) ok = plat::DeleteFile(control) ? 1 : 0;
  hold.Release();
  if (ok) plat::RemoveFolder(folder);
  DeleteJobListFile();
  Services().EndWait();
  if (!ok) Services().ShowError(Format("Project '%s' could not be deleted completely", job));
  // The result says that the project was closed and freed, not that every file went; leftovers are
  // reported in the error box above.
  return 1;
}

// ---- templates ----

void PROJECT::MakeTemplate() {
  CloseSheets(*this);
  if (!Lock(CONTROLLOCK::kExclusive)) {
    ReportInUse(3);
    return;
  }
  std::string name;
  int keep = 0;
  if (ProjectHost().AskTemplateName(*this, name, keep) && !name.empty()) {
    const std::string fault = JobCodeFault(name);
    const std::string templates = std::string(DataFolder) + "Templates/";
    const std::string target = templates + name + ".Dir";
    if (!fault.empty()) {
      Services().Inform(fault);
    } else if (!plat::Exists(target) || Services().Confirm("This Template already exists,Do you want to REPLACE it")) {
      if (!plat::IsFolder(templates)) plat::CreateFolder(templates);
      // The new template is complete before the old one goes, so a failed
      // copy leaves the old template as it was. The hold is kept while
      // copying, so the copy is of one state of the project.
      const int ok = CopyProjectFolder(DataFolder, JobCodeText, templates, name, "BackUp", 1);
      if (!ok) {
        Services().ShowError("Unable to make Template");
      } else if (!keep) {
        // The copy has already been renamed to the template's code, so the files to strip carry
        // the new name: "J1.b7" of project J1 is "Std.b7" in template Std.
        const std::string base = target + "/" + name + ".";
        plat::DeleteFile(base + "Area");
        // Worksheet files are numbered, and the loop covers b0 to b499. Gaps are normal, so each
        // one is looked for before it is deleted.
        for (int b = 0; b < 500; ++b) {
          const std::string sheet = base + "b" + std::to_string(b);
          if (plat::Exists(sheet)) plat::DeleteFile(sheet);
        }
        plat::DeleteFile(base + "Codelist");
        plat::DeleteFile(base + "MRC");
        plat::DeleteFile(base + "Resources");
        // Only the template's own Vetting folder, never the template.
        RemoveTree(target + "/Vetting");
      }
    }
  }
  // Reached after a cancel, a bad name and a failed copy too, so the exclusive hold never outlasts
  // this method.
  Lock(CONTROLLOCK::kShared);
}

// ---- optimising ----

int PROJECT::Optimize() {
  CloseSheets(*this);
  if (!Lock(CONTROLLOCK::kExclusive)) {
    ReportInUse(3);
    return 0;
  }
  SetFlagFile(kNoCollectResources, 1);
  VettingCommands().BeginBulkOperation(*this);
  Services().StatusLine(1, "Optimizing project");
  Services().StatusLine(2, "Optimizing Resource Code File");
  RCF* library = OwnResources;
  int libraryOpen = 0;
  // Only the project's own library is optimised. When it has no data file, libraryOpen stays 0 and
  // the close after the loop is skipped.
  if (library && library->DataFileExists()) {
    library->Optimize();
    library->RebuildCodeTable(0);
    // Bill items of the sheets below look their resources up.
    libraryOpen = library->Open(RF_READ);
  }
  Services().StatusLine(2, "Optimizing Estimate Worksheets");
  for (int s = 1; s <= SectionCount(); ++s) {
    // Stopping early only leaves the loop; the library is still closed, the status lines reset and
    // the lock given back.
    if (Services().AbortRequested()) break;
    if (!plat::Exists(SectionFilePath(s))) continue;
    Services().StatusLine(3, SectionText(s));
    // The sheet lives for one pass only, so each section's worksheet is released before the next
    // one is loaded.
    EWS sheet(this, -1, s);
    if (sheet.ParmsFailed) continue;
    sheet.Optimize();  // reports its own failures; the next sheet is still done
    Services().Yield();
  }
  if (libraryOpen) library->Close();
  VettingCommands().ClearWindow(*this);
  Services().StatusLine(3, "");
  Services().StatusLine(1, "Ready");
  Lock(CONTROLLOCK::kShared);
  Changed = 1;
  return 1;
}

// ---- defaults and the area sheet ----

void PROJECT::EditDefaults() {
  // The defaults dialog writes its fields into the project as the user
  // types; it belongs to the project's dialogs and is run when installed.
  ProjectHost().EditProjectDefaults(*this);
  // A failed write is reported, but the title and the flag files are still brought up to date,
  // since the project in memory already holds the new values.
  if (!WriteDefaults())
    Services().ShowError(Format("Cannot write '%s'", plat::HostPath(MakeProjectFilePath("DEFAULTS"))));
  if (Window) {
    Window->SetTitle(Defaults.Title);
    Window->Paint();
  }
  SetFlagFile(kNoDistributions, 1);
  SetFlagFile(kNoCollectResources, 1);
}

int SetProjectPassword(PROJECT& project, const std::string& clear) {
  if (clear.empty()) {
    project.Defaults.Password[0] = 0;
    return 1;
  }
  std::string stored;
  // Only the first 27 characters count, and FinishLoad cuts the typed answer to the same length
  // before comparing. The stored form must be shorter than the field to leave room for the closing
  // zero; a cut-off form would no longer match.
  if (!ProjectHost().StorePassword(clear.substr(0, 27), stored) || stored.size() >= sizeof project.Defaults.Password) {
    Services().ShowError("This PASSWORD cannot be stored,Choose another");
    return 0;
  }
  std::snprintf(project.Defaults.Password, sizeof project.Defaults.Password, "%s", stored.c_str());
  return 1;
}

void PROJECT::EditArea() {
  // One area sheet at a time: a second call brings the existing window forward and makes nothing
  // new.
  if (AreaSheet) {
    if (AreaSheet->Window) ProjectHost().ActivateSheetWindow(AreaSheet->Window);
    return;
  }
  auto* sheet = new WORKSHEET(this, "AREAPARMS", "Area", WSK_AREA);
  // AreaSheet is set only after this check, so a sheet that failed to load is freed here and never
  // seen by the project.
  if (!sheet->Ok || sheet->ParmsFailed) {
    delete sheet;
    return;
  }
  sheet->Kind = WSK_AREA;
  std::snprintf(sheet->Def.Title, sizeof sheet->Def.Title, "%s", "Measuring Building Areas");
  std::snprintf(sheet->Title, sizeof sheet->Title, "%s", "Measuring Building Areas");
  AreaSheet = sheet;
  Changed = 1;
  sheet->OpenWindow(&sheet->Def, -1, 1);
  if (!sheet->Window) {
    // Nothing shows it (in use, or no window layer): it is not kept.
    if (AreaSheet == sheet) AreaSheet = nullptr;
    delete sheet;
  }
}

// ---- the section lists and the library ----

void PROJECT::EditCodeList() {
  SetFlagFile(kNoDistributions, 1);
  SetFlagFile(kNoCollectResources, 1);
  if (!SectionList) return;
  if (SectionList->Window) {
    ProjectHost().ActivateSheetWindow(SectionList->Window);
    return;
  }
  // Taken after the check for an open window, so asking again for a list already on screen just
  // activates it and leaves the locks alone.
  if (!Lock(CONTROLLOCK::kExclusive)) {
    ReportInUse(2);
    return;
  }
  CloseSheets(*this);
  VettingCommands().BeginBulkOperation(*this);
  SectionList->ModalPick = 1;
  SectionList->OpenWindow(&SectionList->Def, -1, 1);
  // The end of the list's edit ends this loop and gives back the shared
  // hold (the project's end-of-edit step).
  if (SectionList->Window) {
    // Holds this method until the list's window is done, so the totals below are worked out from
    // the edited list.
    MODALSCOPE loop;
    RunWindowModal(loop);
  }
  SectionList->ModalPick = 0;
  // Also covers a window that never opened, where no end-of-edit step has given the exclusive hold
  // back.
  if (!SectionList->Window) Lock(CONTROLLOCK::kShared);
  UpdateTotals(0);
  VettingCommands().ClearWindow(*this);
  Changed = 1;
}

void PROJECT::EditAlternateCodeList() {
  if (!AlternateSectionList) return;
  if (AlternateSectionList->Window) {
    ProjectHost().ActivateSheetWindow(AlternateSectionList->Window);
    return;
  }
  // Unlike the main section list, this one takes no project lock here; the sheet itself decides
  // whether it can be opened.
  if (!AlternateSectionList->CanOpen(2)) {
    ReportInUse(2);
    return;
  }
  AlternateSectionList->OpenWindow(&AlternateSectionList->Def, -1, 1);
  if (AlternateSectionList->Window) {
    ProjectHost().SetHelpContext(AlternateSectionList->Window, 162);
    AlternateSectionList->LockAllowed = 1;
  }
}

void PROJECT::EditResourceCodes() {
  SetFlagFile(kNoDistributions, 1);
  SetFlagFile(kNoCollectResources, 1);
  RCF* library = Resources;
  if (!library) return;
  int sectionOpen = 0;
  // An open library window is simply activated only when no section window is open. With one open,
  // the method goes on to close all sheets and opens the library afresh under the exclusive hold.
  for (EWS* s : CachedSections) sectionOpen |= s && s->Window ? 1 : 0;
  if (library->Window && !sectionOpen) {
    ProjectHost().ActivateSheetWindow(library->Window);
    return;
  }
  if (!Lock(CONTROLLOCK::kExclusive)) {
    ReportInUse(2);
    return;
  }
  CloseSheets(*this);
  const int ctrl = ProjectHost().ControlDown(), shift = ProjectHost().ShiftDown();
  // Ctrl alone recovers the library's data file before it is shown; Ctrl with Shift restores it
  // instead. Both run after the sheets are closed and under the exclusive hold.
  if (ctrl && !shift) {
    Services().BeginWait();
    if (library->Open(RF_UPDATE)) {
      library->Recover();
      library->Close();
    }
    Services().EndWait();
  } else if (ctrl && shift) {
    library->Restore("");
  }
  library->OpenWindow(&library->Def, -1, 1);
  // While the window is open the exclusive hold stays in force; it is given back here only when no
  // window came up.
  if (library->Window) ProjectHost().SetHelpContext(library->Window, 168);
  else Lock(CONTROLLOCK::kShared);
  Changed = 1;
}

// ---- the dialogs ----

CREATEJOB::CREATEJOB(std::string& job, std::string& second, std::string& templateName,
                     const std::string& templatesFolder)
    : Job(job), Second(second), Template(templateName), TemplatesFolder(templatesFolder) {
  // Job, Second and Template refer to the caller's own strings, so whatever happens in the dialog
  // shows there at once. That is why a cancel or a failed start has to empty the job and template.
  Second.clear();
  if (Template.empty()) Template = "Standard";
  DisableAllWindows();
  if (!Create("CreateNewProjectModal", 0)) {
    EnableAllWindows();
    Choice = 2;
    Job.clear();
    Template.clear();
    return;
  }
  helpId = 320;
  SetEditLimit(3, kJobCodeMax + 1);
  SetItemText(3, Job.c_str());
  SetItemText(5, Template.c_str());
  CentreHigh();
  Show();
  FocusItem(3);
  // Until here OnCommand ignores notices, so filling the fields above neither opens the pick list
  // nor counts as input.
  Filling = 0;
  UpdateOk();
  // Runs the dialog to its end inside the constructor, so Choice is final once the object exists.
  Exec();
}

CREATEJOB::~CREATEJOB() {
  // Without a window the constructor has already enabled the other windows again, so there is
  // nothing to undo.
  if (!hwnd) return;
  EnableAllWindows();
  Destroy();
}

void CREATEJOB::UpdateOk() { EnableItems(1, 1, !Job.empty() && !Template.empty()); }

void CREATEJOB::OnCommand(int id) {
  // Notices that the dialog causes itself, by setting a field or showing the pick list, must not
  // come back in as user input.
  if (Filling || Picking) return;
  Choice = id;
  if (id == 1 || id == 2) {
    if (id == 2) {
      Job.clear();
      Template.clear();
    }
    Done(id);
    return;
  }
  if (id == 3) {
    char text[100] = {};
    GetItemText(3, text);
    std::string code = text;
    if (!JobCodeFault(code).empty()) {
      CheckJobCode(code);
      // Emptying the field raises a notice of its own, which this flag keeps out. A code such as
      // "A.1" is reported for its point, and the field starts again blank.
      Filling = 1;
      SetItemText(3, "");
      Filling = 0;
      SetCaret(3, 0);
      code.clear();
    }
    Job = code;
    Picked = 0;
  } else if (id == 5) {
    // Picked keeps the list from opening again on each notice of the field. Leaving for the job
    // code or another control clears it, so the next visit offers the list once more.
    if (Picked) {
      // The field's own notices after the pick list filled it.
      char text[100] = {};
      Template = GetItemText(5, text);
    } else {
      std::vector<plat::FolderEntry> folders;
      plat::ListFolder(TemplatesFolder, "*.Dir", &folders);
      constexpr int kWidth = 32;
      // One block of 32-byte slots, zero-filled, with a spare slot so that an empty entry follows
      // the last name. "Standard.Dir" goes in as "Standard"; a name longer than 31 characters is
      // cut.
      std::vector<char> list(kWidth * (folders.size() + 1), 0);
      int n = 0;
      for (const plat::FolderEntry& f : folders)
        if (f.isFolder && f.name.size() > 4)
          std::snprintf(list.data() + kWidth * n++, kWidth, "%s", f.name.substr(0, f.name.size() - 4).c_str());
      if (n) {
        int selection = 1;
        Picking = 1;
        char* chosen = PickFromList(5, list.data(), kWidth, &selection);
        // An empty choice keeps the template chosen before, yet still counts as picked, so the
        // list doesn't reopen at once.
        if (chosen[0]) {
          Template = chosen;
          SetItemText(5, chosen);
        }
        Picking = 0;
        Picked = 1;
      } else {
        char text[100] = {};
        Template = GetItemText(5, text);
      }
    }
  } else {
    FocusItem(4);
    Picked = 0;
  }
  UpdateOk();
}

MAKETEMPLATE::MAKETEMPLATE(PROJECT& project) {
  ownerProject = &project;
  DisableAllWindows();
  if (!Create("CreateTemplateModal", 0)) {
    EnableAllWindows();
    Choice = 2;
    return;
  }
  helpId = 385;
  SetEditLimit(3, kJobCodeMax);
  CheckItem(4, 0);
  CentreHigh();
  // As in CREATEJOB, the dialog runs inside the constructor; Name and KeepData are filled only on
  // OK.
  Exec(3);
}

MAKETEMPLATE::~MAKETEMPLATE() {
  if (!hwnd) return;
  EnableAllWindows();
  Destroy();
}

void MAKETEMPLATE::OnCommand(int id) {
  Choice = id;
  // Other controls only update Choice and leave the dialog open, so it ends with 1 or 2 here.
  if (id != 1 && id != 2) return;
  if (id == 1) {
    char text[100] = {};
    Name = GetItemText(3, text);
    if (Name.size() > static_cast<size_t>(kJobCodeMax)) Name.resize(kJobCodeMax);
    KeepData = IsChecked(4) ? 1 : 0;
  }
  Done(id);
}

std::string EnterJobCode(const std::string& prompt) {
  // The worksheet layer's typed-code dialog asks again until the code passes.
  return AskJobCode(prompt.c_str(), [](std::string& code) { return CheckJobCode(code); });
}

// ---- the host's dialog steps ----

int PROJECTHOST::AskNewProject(std::string& job, std::string& templateName) {
  std::string second;
  // The dialog writes straight into job and templateName; the second text is required by the
  // constructor but not used.
  CREATEJOB ask(job, second, templateName, WithSeparator(DataFolder()) + "Templates/");
  return ask.Choice == 1 ? 1 : 0;
}

int PROJECTHOST::AskTemplateName(PROJECT& project, std::string& name, int& keepData) {
  MAKETEMPLATE ask(project);
  if (ask.Choice != 1) return 0;
  name = ask.Name;
  keepData = ask.KeepData;
  return 1;
}

// The leading :: picks the free function; without it the method would call itself without end.
std::string PROJECTHOST::EnterJobCode(const std::string& prompt) { return ::EnterJobCode(prompt); }

void PROJECTHOST::EditProjectDefaults(PROJECT& project) { RunProjectDefaultsDialog(project); }

// Stores nothing and reports failure, so with this host SetProjectPassword refuses any non-empty
// password.
int PROJECTHOST::StorePassword(const std::string&, std::string&) { return 0; }

// Makes a predictable stored form, "abc" becoming "<abc>", and refuses the one text held in
// Unstorable so that the refusal path can be run too.
int RECORDINGPROJECTHOST::StorePassword(const std::string& clear, std::string& stored) {
  if (clear == Unstorable) return 0;
  stored = "<" + clear + ">";
  return 1;
}

int RECORDINGPROJECTHOST::AskNewProject(std::string& job, std::string& templateName) {
  Prompts.push_back("new project");
  // An empty queue answers like a cancel, which ends the asking loop in NewProjectFromTemplate.
  // Each answer is used once, in the order it was queued.
  if (NewProjects.empty()) return 0;
  job = NewProjects.front().first;
  templateName = NewProjects.front().second;
  NewProjects.erase(NewProjects.begin());
  return 1;
}

int RECORDINGPROJECTHOST::AskTemplateName(PROJECT&, std::string& name, int& keepData) {
  Prompts.push_back("template name");
  if (Templates.empty()) return 0;
  name = Templates.front().first;
  keepData = Templates.front().second;
  Templates.erase(Templates.begin());
  return 1;
}

std::string RECORDINGPROJECTHOST::EnterJobCode(const std::string& prompt) {
  // The code comes from the same source as a chosen project, and is not checked here.
  return ChooseProject(DataFolder(), prompt, "");
}
