// The thread that syncs and renames freshly written vetting sheets (see
// sheet_finisher.h).
#include "vetting/sheet_finisher.h"

#include <system_error>

#include "platform/files.h"

namespace vetting {

// Makes written sheets durable and puts them in place of the old ones, normally on one worker
// thread. Add starts that thread on first use and queues the job, Run takes jobs from the front
// and passes them to Finish, and Wait hands back the codes of those that failed. Lock guards the
// queue, the counters and Failed, but is released while Finish works on the disk.
bool SHEETFINISHER::Finish(JOB& job) {
  plat::MappedFile::UnmapRegion(job.Mapping);
  job.Mapping = plat::MappedRegion();
  bool ok = job.Fd < 0 || plat::SyncAndClose(job.Fd, job.FreshHost);
  job.Fd = -1;
  // Renamed only once durable: a crash never leaves the sheet's name on
  // data the disk does not hold.
  ok = ok && plat::RenameHostFile(job.FreshHost, job.FinalHost);
  if (!ok) plat::DeleteHostFile(job.FreshHost);
  return ok;
}

void SHEETFINISHER::Add(JOB job) {
  std::unique_lock<std::mutex> hold(Lock);
  if (!Started && !NoThread) {
    try {
      Worker = std::thread([this] { Run(); });
      Started = true;
    } catch (const std::system_error&) {
      NoThread = true;
    }
  }
  if (NoThread) {
    ++Added;
    hold.unlock();
    const bool ok = Finish(job);
    hold.lock();
    ++Done;
    if (!ok) Failed.push_back(job.Code);
    return;
  }
  // The job in progress counts too, since Done rises only after Finish.
  Changed.wait(hold, [&] { return Added - Done < kMaxPending; });
  Queue.push_back(std::move(job));
  ++Added;
  Changed.notify_all();
}

void SHEETFINISHER::Run() {
  std::unique_lock<std::mutex> hold(Lock);
  for (;;) {
    Changed.wait(hold, [&] { return Stopping || !Queue.empty(); });
    // An empty queue here means Stopping is set, so jobs still queued at shutdown are finished
    // first.
    if (Queue.empty()) return;
    JOB job = std::move(Queue.front());
    Queue.pop_front();
    // The job has left the queue while its files are still changing: Pending finds it through this
    // pointer, which is cleared under Lock before the job goes out of scope.
    Current = &job;
    hold.unlock();
    const bool ok = Finish(job);
    hold.lock();
    Current = nullptr;
    ++Done;
    if (!ok) Failed.push_back(job.Code);
    Changed.notify_all();
  }
}

std::vector<std::string> SHEETFINISHER::Wait() {
  std::unique_lock<std::mutex> hold(Lock);
  Changed.wait(hold, [&] { return Done == Added; });
  std::vector<std::string> failed;
  failed.swap(Failed);
  return failed;
}

bool SHEETFINISHER::Pending(const std::string& code) {
  std::lock_guard<std::mutex> hold(Lock);
  if (Current && plat::NamesEqualNoCase(Current->Code, code)) return true;
  for (const JOB& j : Queue)
    if (plat::NamesEqualNoCase(j.Code, code)) return true;
  return false;
}

SHEETFINISHER::~SHEETFINISHER() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Stopping = true;
  }
  Changed.notify_all();
  if (Worker.joinable()) Worker.join();
}

}  // namespace vetting
