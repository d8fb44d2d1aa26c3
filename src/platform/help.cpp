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

// The help file as named, or else the same name in a form this desktop can
// show (help is shipped as HTML or PDF beside where the old file would be).
std::string FindHelpFile(const std::string& programPath) {
  std::string found = FindFile(programPath);
  if (!found.empty()) return found;
  size_t sep = programPath.find_last_of("\\/");
  size_t dot = programPath.rfind('.');
  std::string stem = (dot == std::string::npos || (sep != std::string::npos && dot < sep))
                         ? programPath
                         : programPath.substr(0, dot);
  for (const char* ext : {".html", ".htm", ".pdf", ".txt"}) {
    found = FindFile(stem + ext);
    if (!found.empty()) return found;
  }
  return {};
}

HelpOutcome Open(const std::string& file, int context, bool document) {
  HelpRequestRecord rec;
  rec.file = file;
  rec.context = context;
  rec.document = document;
  rec.found = document ? FindFile(file) : FindHelpFile(file);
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
