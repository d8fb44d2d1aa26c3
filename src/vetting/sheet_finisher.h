// The last steps of each vetting sheet a generation writes afresh, done on a
// thread of their own while the run goes on to the next sheet: the sheet's
// data made durable (fdatasync), its descriptor closed, then its fresh name
// renamed over the sheet's name. A final name therefore only ever holds a
// whole, durable sheet; a sheet whose sync or rename fails is deleted, the
// old one stays, and its package is reported.
//
// The thread touches only what a job hands it (a descriptor, two host paths
// already resolved, the mapping the sheet let go of): the worksheet engine
// and everything else of the run stay on the run's own thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mapped_file.h"

namespace vetting {

class SHEETFINISHER {
 public:
  struct JOB {
    int Fd = -1;            // the sheet's data file, to sync and close; -1: its close synced it
    std::string FreshHost;  // host path of the file written
    std::string FinalHost;  // host path it replaces
    std::string Code;       // the package, reported when the job fails
    plat::MappedRegion Mapping;  // the sheet's mapping, still to drop
  };
  // Jobs handed over and not yet done, at most: each holds a descriptor.
  static constexpr size_t kMaxPending = 32;

  SHEETFINISHER() = default;
  ~SHEETFINISHER();  // finishes every job handed over
  SHEETFINISHER(const SHEETFINISHER&) = delete;
  SHEETFINISHER& operator=(const SHEETFINISHER&) = delete;

  // Hands a sheet over; waits first while kMaxPending are still to do.
  // Without a thread (none could be started) the job is done at once.
  void Add(JOB job);
  // Waits until every job handed over is done; the codes of those that
  // failed since the last Wait, in the order they were handed over.
  std::vector<std::string> Wait();
  // Whether a job is still to do for a package whose code equals this one
  // but for letter case: program names are matched case-blind, so its files
  // may be the very ones this package's names would find.
  bool Pending(const std::string& code);

  // What a job does, on whichever thread runs it: true when the sheet
  // replaced the old one.
  static bool Finish(JOB& job);

 private:
  void Run();

  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<JOB> Queue;
  const JOB* Current = nullptr;  // the job being done, out of the queue
  size_t Added = 0, Done = 0;
  std::vector<std::string> Failed;
  bool Stopping = false;
  bool Started = false, NoThread = false;
  std::thread Worker;
};

}  // namespace vetting
