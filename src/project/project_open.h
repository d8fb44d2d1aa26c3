// Choosing, opening and closing a project as the user does it: the job code
// check, the job list picker, the password asked after the files are loaded,
// the checks of the estimate's structure, and closing the current project.
#pragma once

#include <string>

class PROJECT;

constexpr int kJobCodeMax = 30;

// Why a job code cannot name a project folder, "" when it can. An empty code
// is valid (it means nothing was chosen). Separators, dots, control
// characters and the characters no file name may hold are refused, so a code
// never leads a path out of the data folder.
std::string JobCodeFault(const std::string& code);
// Shows the fault in the information box and returns 0; a code over the
// limit is cut to its first 30 characters in place.
int CheckJobCode(std::string& code);
// 1 when the job's control file exists in the data folder.
int ProjectExists(const std::string& dataFolder, const std::string& job);

// The job list of the data folder in the pick list; "" when nothing was
// picked (or the folder is missing, said in the information box). The row
// last picked is where the next pick starts.
std::string ChooseFromJobList(const std::string& dataFolder, const std::string& prompt);
// The Open command: chooses from the job list and opens the choice.
int ChooseAndOpenProject();

// Opens the job of the host's data folder and makes it current; an open
// project of that code (any case) is brought forward. 0 when it is not open
// afterwards (the reason has been shown; nothing is left held).
int OpenProjectCode(const std::string& jobCode, int menuFlag);
// The steps of a load after the files: the password, the section list's
// DJC column, the distributions flag, the structure check and the offer to
// delete the hidden data of subtotal sections. 0 when the password was
// refused; the caller then closes and frees the project.
int FinishLoad(PROJECT& project, int menuFlag);
// The five column checks, one information box per failing sheet; 1 all
// present.
int CheckStructure(PROJECT& project);

// Closes and frees a project (the slot, the lock; another becomes current).
void CloseAndFreeProject(PROJECT* project);
// Closes the current project; nothing without one.
void CloseCurrentProject();
