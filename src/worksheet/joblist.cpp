// The job list: recreating it from the project folders of a data folder.
#include "worksheet/joblist.h"

#include <cstdio>
#include <cstring>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws_messages.h"

// Rebuilds a list of projects by scanning a data folder for "*.Dir" entries and storing a job code
// and title for each. Recreate makes the data file anew, fills it, sorts it and leaves it closed;
// Rebuild wraps that for a list in use and reopens it for reading. Both go through Retry when the
// file is busy.
int JOBLIST::SortOrder = 0;

namespace {

// "data" becomes "data/", while null or empty stays empty so that no root path arises.
std::string WithSeparator(const char* folder) {
  std::string f = folder ? folder : "";
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return f;
}

// Tries an action until it succeeds, the user stops or the limit is met.
template <class F>
int Retry(F attempt, const char* busyText, unsigned waitMs, int beep) {
  for (int tries = 0;; ++tries) {
    if (attempt()) return 1;
    // The first attempt is not counted as a retry, so up to kBusyRetries + 1 attempts are made.
    if (tries >= JOBLIST::kBusyRetries || Services().AbortRequested()) return 0;
    if (beep) BeepIfAllowed();
    Services().StatusLine(1, busyText);
    WaitMilliseconds(waitMs);
  }
}

}  // namespace

int ReadProjectTitle(const std::string& dataFolder, const std::string& job, std::string& title) {
  title.clear();
  RECFILE file;
  std::string name = dataFolder + job + ".Dir/" + job + ".Defaults";
  if (!file.Open(name.c_str(), RF_READ)) return 0;
  char line[300];
  // The title is the fourth line. Clearing the buffer before each read means a shorter file yields
  // an empty title, not an earlier line, and the result is still 1.
  for (int i = 1; i <= 4; ++i) {
    line[0] = 0;
    file.ReadLine(line);
    if (file.Failed() && !line[0]) break;
  }
  file.Close();
  title = line;
  return 1;
}

JOBLIST::JOBLIST(const char* dataFolder, const char* prompt) {
  DataFolder = WithSeparator(dataFolder);
  char title[80];
  std::snprintf(title, sizeof title, "Select JOB Code %s", prompt ? prompt : "");
  Define(nullptr, WSK_JOBLIST, (DataFolder + "Tolvane.jc").c_str(), "Estimate.NJL", title);
  std::snprintf(Def.Menu, sizeof Def.Menu, "%s", "DialogMenu");
  Init();
}

JOBLIST::~JOBLIST() = default;

int JOBLIST::Recreate() {
  Services().StatusLine(1, wsmsg::kJobListRecreating);
  while (OpenCount > 0) Close();
  // Creation has to succeed before the open is tried; giving up on either one ends the call with
  // the list unfilled.
  if (!Retry([this] { return CreateDataFile(); }, wsmsg::kJobListFileBusy, RetryWaitMs, 1) ||
      !Retry([this] { return Open(RF_UPDATE); }, wsmsg::kJobListFileBusy, RetryWaitMs, 1)) {
    ShowFileInUse();
    return 0;
  }
  // The folder search is shared; take the names first.
  std::vector<std::string> folders;
  for (const char* name = FindFile("*.Dir", DataFolder.c_str(), 0); name && *name;
       name = FindFile("*.Dir", DataFolder.c_str(), 1))
    folders.emplace_back(name);
  CloseFindFile();
  for (const std::string& folder : folders) {
    std::string fullPath = DataFolder + folder;
    if (GetPathKind(fullPath.c_str()) != 2) continue;
    std::string job = UpperText(folder);
    // Drops the four characters of ".Dir", so "Ab12.Dir" is listed as "AB12".
    job.resize(job.size() >= 4 ? job.size() - 4 : 0);
    std::string title;
    // The folder's own spelling finds the defaults whatever its case.
    std::string stem = folder.substr(0, folder.size() >= 4 ? folder.size() - 4 : 0);
    if (!ReadProjectTitle(DataFolder, stem, title)) {
      plat::RemoveFolder(fullPath);  // only when empty
      continue;
    }
    ClearRecordBuffer();
    auto put = [this](int column, const std::string& text) {
      if (column > Parms.Columns() || Parms.width[column] <= 0) return;
      // The width includes the closing zero: a column of width 9 keeps 8 characters and cuts the
      // rest.
      size_t n = std::min(text.size(), static_cast<size_t>(Parms.width[column] - 1));
      std::memcpy(CellPtr(column), text.data(), n);
      CellPtr(column)[n] = 0;
    };
    put(1, job);
    put(2, title);
    AddRecord();
  }
  GotoRow(1);
  Sort(1, 1, Rows, SortOrder ? 10 : 0);
  Close();
  Services().StatusLine(1, "");
  return 1;
}

void JOBLIST::Rebuild() {
  Services().BeginWait();
  if (Window) Window->ScrollToRow(1);
  while (OpenCount > 0) Close();
  Recreate();
  // Needed even after a successful Recreate, which closes the file. Its result is not consulted,
  // so the reopening is also tried after a failure.
  if (!Retry([this] { return Open(RF_READ); }, wsmsg::kJobListBusy, RetryWaitMs, 0)) ShowFileInUse();
  Services().EndWait();
  if (Window) Window->RefreshTotals();
}
