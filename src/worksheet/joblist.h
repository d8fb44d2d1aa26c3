// JOBLIST: the list of the data folder's projects (job code and title) that
// the job picker shows, rebuilt from the "*.Dir" project folders.
#pragma once

#include <string>

#include "worksheet/ws.h"

class JOBLIST : public WS {
 public:
  // The busy data file is retried this many times before giving up (the
  // user's stop request ends the retries sooner).
  static constexpr int kBusyRetries = 20;
  static constexpr unsigned kBusyWaitMs = 3000;
  // The job list sort order of the preferences: 0 ascending, 1 descending.
  static int SortOrder;

  JOBLIST(const char* dataFolder, const char* prompt);
  ~JOBLIST() override;
  // Rebuilds the data file from the project folders; 1 done, 0 when the
  // file stayed busy (reported).
  int Recreate();
  // Rebuilds the list while the picker shows it.
  void Rebuild() override;

  std::string DataFolder;  // ends in a separator
  unsigned RetryWaitMs = kBusyWaitMs;
};

// Line 4 of a project's defaults file ("<job>.Dir/<job>.Defaults" in the
// data folder); 0 when the file cannot be opened.
int ReadProjectTitle(const std::string& dataFolder, const std::string& job, std::string& title);
