// The generic worksheet: files named from the project and two extensions.
#include "worksheet/worksheet_generic.h"

#include <string>

#include "base/recfile.h"

namespace {
std::string Folder(WSPROJECT* p) { return p ? p->Folder() : std::string(); }
std::string Job(WSPROJECT* p) { return p ? p->JobCode() : std::string(); }
}  // namespace

WORKSHEET::WORKSHEET(WSPROJECT* project, const char* parmsExtension, const char* dataExtension,
                     int kindArgument) {
  std::string folder = Folder(project) + (kindArgument == WSK_SCHEDULE ? "Schedules/" : "");
  std::string parms = folder + Job(project) + "." + (parmsExtension ? parmsExtension : "");
  std::string data = folder + Job(project) + "." + (dataExtension ? dataExtension : "");
  Define(project, WSK_GENERIC, data.c_str(), parms.c_str(), "");
  if (!Init()) return;
  Ok = 1;
  // The project's record length is at least its workup length, so that
  // workup chains fit into this file.
  UseProjectRecordLength();
  FindStandardColumns();
}

WORKSHEET::~WORKSHEET() = default;
