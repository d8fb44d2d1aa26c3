// Consolidating each package's collected lines before its sheet is filled:
// from memory where all of a package's lines are there, on a few threads,
// its file written once; else (and for codes that share a file) through
// the files, one package after another.
#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "project/project.h"
#include "vetting/collection.h"
#include "vetting/vetgen.h"
#include "vetting/vetgen_threads.h"
#include "vetting/vetting_model.h"

// One ConsolidateAll, its phases as members and what they share as fields.
class VETGEN::CONSOLIDATE {
 public:
  explicit CONSOLIDATE(VETGEN& gen) : Gen(gen), Temp(vetting::CollectionTempPath(gen.Project->FolderText)) {}

  void Run() {
    ListCodes();
    // Codes that differ only in case share one file, consolidated once for
    // each of them in turn: the order of the file's writes decides its text,
    // so such a list goes the whole way through the files.
    if (CodesShareAFile()) {
      ThroughFiles();
      return;
    }
    WriteUnlisted();
    GatherJobs();
    if (!ConsolidateJobs()) {
      ThroughFiles();
      return;
    }
    // Every listed package's file is written: an old file of none is left.
    Gen.DropStaleCollections();
    for (auto& [code, lines] : Gen.Pending) std::string().swap(lines);
  }

 private:
  // A package's collection as its file would hold it after the flush, and
  // the text consolidation makes of it.
  struct JOB {
    std::string FromFile;
    std::string_view Input;
    bool Exists = false;
    std::string Text;
    vetting::FIELDTEXTS Fields;
  };

  // Each listed code once, in the list's order.
  void ListCodes() {
    std::set<std::string> seen;
    for (const std::string& code : Gen.CodeList)
      if (!code.empty() && seen.insert(code).second) Codes.push_back(code);
  }

  bool CodesShareAFile() const {
    bool shared = false;
    for (size_t i = 0; i < Codes.size() && !shared; ++i)
      for (size_t j = i + 1; j < Codes.size() && !shared; ++j) shared = plat::NamesEqualNoCase(Codes[i], Codes[j]);
    return shared;
  }

  void ThroughFiles() {
    Gen.FlushCollections();
    Gen.ConsolidateFiles(Codes, Temp);
  }

  // Lines sent to a code outside the list (the rules send none) go to their
  // files as ever.
  void WriteUnlisted() {
    for (auto& [code, lines] : Gen.Pending)
      if (!lines.empty() && !Gen.CodeIndex.count(code)) {
        Gen.WriteCollection(code, lines);
        lines.clear();
      }
  }

  // Each package's lines: those in memory, or, for one whose lines began to
  // go to its file, the file with the rest appended.
  void GatherJobs() {
    Jobs.resize(Codes.size());
    for (size_t i = 0; i < Codes.size(); ++i) {
      JOB& job = Jobs[i];
      auto pending = Gen.Pending.find(Codes[i]);
      if (Gen.Spilled.count(Codes[i])) {
        if (pending != Gen.Pending.end() && !pending->second.empty()) {
          Gen.WriteCollection(Codes[i], pending->second);
          pending->second.clear();
        }
        job.Exists = vetting::ReadCollectionFile(Gen.CollectionPrefix + Codes[i], &job.FromFile);
        job.Input = job.FromFile;
      } else if (pending != Gen.Pending.end() && !pending->second.empty()) {
        job.Input = pending->second;
        job.Exists = true;
      }
    }
  }

  // As many threads as pay for the lines' size, unless the run says.
  unsigned Threads() const {
    if (Gen.ConsolidationThreads) return Gen.ConsolidationThreads;
    size_t bytes = 0;
    for (const JOB& job : Jobs) bytes += job.Input.size();
    return static_cast<unsigned>(std::min<size_t>(
        {4, std::max(1u, std::thread::hardware_concurrency()), std::max<size_t>(1, bytes / (256u << 10))}));
  }

  // A package's text depends on its own lines alone, and consolidating
  // touches nothing shared (plain strings in, plain strings out): a few
  // threads share the packages. Files are written by this thread alone, and
  // every thread is joined before the sheets are filled. false when the
  // working copy could not be written.
  bool ConsolidateJobs() {
    vetting::EachOnThreads(
        Jobs.size(), Threads(),
        [this](size_t i) {
          JOB& job = Jobs[i];
          job.Text = vetting::ConsolidateText(job.Input, job.Exists, &job.Fields);
        },
        [this](size_t step, size_t i) { return WriteJob(step, i); });
    return TempWritten;
  }

  // The working copy ends holding the last package's text, as when each
  // package's text passed through it in turn; it is written first (step
  // 0), so that if it cannot be, the files are consolidated one by one as
  // before (which decides) with none of them written yet. Each package's
  // file is then written as soon as its text is made.
  bool WriteJob(size_t step, size_t i) {
    JOB& job = Jobs[i];
    if (step == 0) return TempWritten = vetting::WriteCollectionFile(Temp, job.Text);
    const std::string path = Gen.CollectionPrefix + Codes[i];
    // The first write of this run to an old file of this package: over it.
    Gen.StaleCollections.erase(Codes[i]);
    const bool written = vetting::WriteCollectionFile(path, job.Text);
    const std::string host = plat::HostPath(path);
    if (!written) {
      // The file then holds the package's lines unconsolidated, as when
      // its rewrite fails after the flush; the sheet is filled from it.
      plat::DeleteFile(path);
      if (job.Exists && !vetting::WriteCollectionFile(path, job.Input)) {
        // Nor does it take them so: the sheet is filled from the lines as
        // the file would hold them.
        CONSOLIDATED held;
        held.Text.assign(job.Input);
        Gen.Consolidated[host] = std::move(held);
        return true;
      }
      Gen.Consolidated.erase(host);
      return true;
    }
    Gen.Consolidated[host] = CONSOLIDATED::Of(std::move(job.Text), std::move(job.Fields));
    return true;
  }

  VETGEN& Gen;
  const std::string Temp;  // the working copy's path
  std::vector<std::string> Codes;
  std::vector<JOB> Jobs;  // by position in Codes
  bool TempWritten = true;
};

void VETGEN::ConsolidateAll() { CONSOLIDATE(*this).Run(); }

void VETGEN::ConsolidateFiles(const std::vector<std::string>& codes, const std::string& temp) {
  for (const std::string& code : codes) {
    const std::string path = CollectionPrefix + code;
    std::string text;
    vetting::FIELDTEXTS fields;
    const bool consolidated = vetting::ConsolidateCollectionFile(path, temp, &text, &fields);
    // Codes that differ only in case share one file: the last text wins, as
    // it does in the file.
    const std::string host = plat::HostPath(path);
    if (!consolidated) {
      Consolidated.erase(host);
      continue;
    }
    Consolidated[host] = CONSOLIDATED::Of(std::move(text), std::move(fields));
  }
}
