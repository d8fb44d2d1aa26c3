// The open-project slots and the recording default of the project services.
#include "ui/project_services.h"

// Holds the table of open projects, the current one, and the choice of the object that acts on
// them. ProjectServices gives the installed services or else a recording object, which notes calls
// and answers from fields and maps filled from outside. That object's CloseProject and Activate
// also change the shared globals here, while its OpenProject does not.
PROJECT* OpenProjects[kProjectSlots] = {};
PROJECT* CurrentProject = nullptr;

namespace {
PROJECTSERVICES* gProjectServices = nullptr;
}

int RECORDINGPROJECTS::OpenProject(const std::string& jobCode, int) {
  Calls.push_back({"open", nullptr, jobCode});
  return OpenAnswer;
}

void RECORDINGPROJECTS::CloseProject(PROJECT* project) {
  Calls.push_back({"close", project, ""});
  // Goes through every slot without stopping at a match, and leaves the others in their places.
  for (auto& slot : OpenProjects)
    if (slot == project) slot = nullptr;
  if (CurrentProject == project) CurrentProject = nullptr;
}

std::string RECORDINGPROJECTS::JobCode(PROJECT* project) {
  // find is used because operator[] would add an empty entry for an unknown handle.
  auto it = JobCodes.find(project);
  return it == JobCodes.end() ? std::string() : it->second;
}

std::string RECORDINGPROJECTS::Title(PROJECT* project) {
  auto it = Titles.find(project);
  return it == Titles.end() ? std::string() : it->second;
}

void RECORDINGPROJECTS::Activate(PROJECT* project) {
  Calls.push_back({"activate", project, ""});
  CurrentProject = project;
}

int RECORDINGPROJECTS::ActivateCurrentWindow() {
  Calls.push_back({"activate window", CurrentProject, ""});
  return CurrentProject ? 1 : 0;
}

void RECORDINGPROJECTS::HideWindows(PROJECT* project) { Calls.push_back({"hide", project, ""}); }

void RECORDINGPROJECTS::RestoreWindows(PROJECT* project) { Calls.push_back({"restore", project, ""}); }

// Reads Hidden alone, which HideWindows and RestoreWindows do not change; a test fills it itself.
int RECORDINGPROJECTS::WindowsHidden(PROJECT* project) { return Hidden.count(project) ? 1 : 0; }

void RECORDINGPROJECTS::ForgetWindow(PROJECT* project, WDW*) { Calls.push_back({"forget", project, ""}); }

int RECORDINGPROJECTS::IdlePoll() {
  ++IdlePolls;
  return IdleAnswer;
}

std::vector<RECORDINGPROJECTS::CALL> RECORDINGPROJECTS::CallsOf(const std::string& what) const {
  std::vector<CALL> out;
  for (const CALL& call : Calls)
    if (call.what == what) out.push_back(call);
  return out;
}

// Leaves OpenProjects and CurrentProject as they are, since they belong to no one object.
void RECORDINGPROJECTS::Clear() {
  Calls.clear();
  JobCodes.clear();
  Titles.clear();
  Hidden.clear();
  OpenAnswer = 0;
  IdleAnswer = 0;
  IdlePolls = 0;
}

RECORDINGPROJECTS& DefaultProjectServices() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static RECORDINGPROJECTS services;
  return services;
}

PROJECTSERVICES& ProjectServices() { return gProjectServices ? *gProjectServices : DefaultProjectServices(); }

// Only the pointer is kept: the services must live until others, or null, are installed.
void SetProjectServices(PROJECTSERVICES* services) { gProjectServices = services; }
