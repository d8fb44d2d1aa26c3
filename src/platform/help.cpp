// Help requests through the desktop's opener; see help.h.
#include "platform/help.h"

#include <SDL.h>

#include "platform/files.h"
#include "platform/process.h"

namespace plat {
namespace {

int gOpenerForced = -1;  // -1 automatic, 0 off, 1 on
std::string gOpenerPath = "/usr/bin/xdg-open";
std::vector<HelpRequestRecord> gRecords;

// The host file of a program path, or empty when it is no existing file.
std::string FindFile(const std::string& programPath) {
  if (programPath.empty() || GetPathKind(programPath) != PathKind::kFile) return {};
  return HostPath(programPath);
}

HelpOutcome Open(const std::string& file, int context, bool document) {
  HelpRequestRecord rec;
  rec.file = file;
  rec.context = context;
  rec.document = document;
  rec.found = FindFile(file);
  if (rec.found.empty()) {
    rec.outcome = HelpOutcome::kNotInstalled;
  } else if (!HelpOpenerEnabled()) {
    rec.outcome = HelpOutcome::kRecorded;
  } else {
    // The desktop's opener knows no topics: it opens the file itself.
    rec.outcome = StartProcess(gOpenerPath, {rec.found}) ? HelpOutcome::kOpened : HelpOutcome::kOpenFailed;
  }
  gRecords.push_back(rec);
  return rec.outcome;
}

}  // namespace

HelpOutcome ShowHelp(const std::string& helpFile, int context) { return Open(helpFile, context, false); }

HelpOutcome ShowDocument(const std::string& file) { return Open(file, 0, true); }

void SetHelpOpenerEnabled(bool on) { gOpenerForced = on ? 1 : 0; }
void ResetHelpOpener() { gOpenerForced = -1; }
bool HelpOpenerEnabled() { return gOpenerForced < 0 ? SDL_WasInit(SDL_INIT_VIDEO) != 0 : gOpenerForced == 1; }
void SetHelpOpenerPath(const std::string& path) { gOpenerPath = path; }

const std::vector<HelpRequestRecord>& RecordedHelpRequests() { return gRecords; }
void ClearRecordedHelpRequests() { gRecords.clear(); }

}  // namespace plat
