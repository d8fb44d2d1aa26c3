// The whole-project operations: a new project from a template, a duplicate
// under a new job code, deletion, a template made from a project,
// optimising every data file, editing the defaults, the area sheet, the
// section code lists and the resource library, and the dialogs that ask
// for a new project and a template name. Each works on whole files of the
// project folder, so it takes the exclusive hold first and gives it back.
#pragma once

#include <string>

#include "ui/dlg.h"

class PROJECT;

// The job-list file of the data folder, named after the estimating module;
// it is rebuilt when missing, so any change to the set of projects or to a
// title deletes it.
extern const char kJobListFile[];

// The name a copied entry takes: a file name beginning with the old job
// code and a point (letter case ignored) gets the new code in its place;
// every other name stays as it is, so "Vetting", "Schedules", "RATES" and
// "QUANTS" keep their names whatever the codes.
std::string RenamedForCopy(const std::string& name, const std::string& oldCode, const std::string& newCode);

// Copies the project folder fromParent/<oldCode>.Dir with everything in it
// to toParent/<newCode>.Dir, each file renamed by RenamedForCopy; top-level
// entries named in the comma list exclude are skipped, links are not
// followed. The copy is made under a temporary name and renamed into place
// only when complete, so a failed copy leaves no half project behind. An
// existing target makes it fail, or with replace is swapped for the
// complete copy (and kept when the swap fails). 1 done, 0 failed.
int CopyProjectFolder(const std::string& fromParent, const std::string& oldCode, const std::string& toParent,
                      const std::string& newCode, const char* exclude, int replace = 0);

// Deletes the job-list file when it exists; "Sorry - it is in use!" when
// that fails.
void DeleteJobListFile();

// Asks for a new project and its template until the code names no existing
// project, copies the template and opens the copy for its defaults and its
// section list. 1 created.
int NewProjectFromTemplate();
// Copies the project under a new code (asked when newCode is null or
// empty), closes and frees it and opens the copy. The project object is
// gone afterwards when the copy was made (and also when it failed after
// the close); 1 when the copy is open.
int DuplicateProject(PROJECT* project, const char* newCode);
// Asks, then removes the project folder: the exclusive hold is kept to the
// end and the control file goes last, so no other copy of the suite opens a
// half-deleted project. The project is closed and freed when the user
// agreed and the hold was taken (1), else left open (0).
int DeleteProject(PROJECT* project);

// Sets (or with an empty text clears) the project's password in its
// defaults. A password whose stored form cannot be kept is refused in the
// error box and the old password stays; 1 set or cleared. The clear text
// is never shown or kept.
int SetProjectPassword(PROJECT& project, const std::string& clear);

// The dialog of a new project: job code (3) and template name (5).
class CREATEJOB : public DLG {
 public:
  // Runs modally; job and templateName hold the answers afterwards (both
  // emptied on Cancel). templateName starts as "Standard" when empty.
  CREATEJOB(std::string& job, std::string& second, std::string& templateName, const std::string& templatesFolder);
  ~CREATEJOB() override;
  void OnCommand(int id) override;
  int Choice = 0;

 private:
  void UpdateOk();
  std::string& Job;
  std::string& Second;
  std::string& Template;
  std::string TemplatesFolder;
  int Filling = 1;   // control changes made by the dialog itself
  int Picking = 0;   // the template pick list is open
  int Picked = 0;    // the field was just filled from the pick list
};

// The dialog of a template name (3, at most 30 characters) and whether the
// estimate's data stays in it (4).
class MAKETEMPLATE : public DLG {
 public:
  explicit MAKETEMPLATE(PROJECT& project);
  ~MAKETEMPLATE() override;
  void OnCommand(int id) override;
  int Choice = 0;
  std::string Name;
  int KeepData = 0;
};

// The typed job code (the job chooser's list mode 0): "Please Enter the
// JOBCODE" with the caller's prompt; asked again until the code is valid.
// "" when the user gave up (Esc).
std::string EnterJobCode(const std::string& prompt);

