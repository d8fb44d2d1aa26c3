// Help requests through the desktop's opener; see help.h.
#include "platform/help.h"

#include <SDL.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "platform/process.h"

namespace plat {
namespace {

int gOpenerForced = -1;  // -1 automatic, 0 off, 1 on
std::string gOpenerPath = "/usr/bin/xdg-open";
std::vector<HelpRequestRecord> gRecords;

bool Exists(const std::string& p, bool wantDir) {
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return false;
  return wantDir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Finds an existing file whatever the case of the names on its path.
std::string FindFile(const std::string& programPath) {
  std::string path = programPath;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty()) return {};
  if (Exists(path, false)) return path;

  std::string built = path[0] == '/' ? "/" : "";
  size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    bool last = slash == std::string::npos;
    std::string part = path.substr(pos, last ? std::string::npos : slash - pos);
    pos = last ? path.size() + 1 : slash + 1;
    if (part.empty()) continue;
    std::string dir = built.empty() ? "." : built;
    std::string candidate = built + part;
    if (!Exists(candidate, !last)) {
      candidate.clear();
      if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
          if (strcasecmp(e->d_name, part.c_str()) == 0 && Exists(built + e->d_name, !last)) {
            candidate = built + e->d_name;
            break;
          }
        }
        closedir(d);
      }
      if (candidate.empty()) return {};
    }
    built = last ? candidate : candidate + "/";
  }
  return Exists(built, false) ? built : std::string();
}

}  // namespace

HelpOutcome ShowHelp(const std::string& helpFile, int context) {
  HelpRequestRecord rec;
  rec.file = helpFile;
  rec.context = context;
  rec.found = FindFile(helpFile);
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

void SetHelpOpenerEnabled(bool on) { gOpenerForced = on ? 1 : 0; }
void ResetHelpOpener() { gOpenerForced = -1; }
bool HelpOpenerEnabled() { return gOpenerForced < 0 ? SDL_WasInit(SDL_INIT_VIDEO) != 0 : gOpenerForced == 1; }
void SetHelpOpenerPath(const std::string& path) { gOpenerPath = path; }

const std::vector<HelpRequestRecord>& RecordedHelpRequests() { return gRecords; }
void ClearRecordedHelpRequests() { gRecords.clear(); }

}  // namespace plat
