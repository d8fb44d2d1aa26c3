// The recording defaults of the worksheet window's upward interfaces.
#include "wswindow/window_project.h"

namespace {
// Null means that the recording default answers. The pointer is not owned, so an installed object
// must outlive its use here.
WINDOWPROJECT* gProject = nullptr;
WINDOWHOST* gHost = nullptr;
}  // namespace

// Both outputs are cleared first, so every early return reads as no range. The lookup uses find,
// so asking adds no entry.
void RECORDINGWINDOWPROJECT::FrozenRange(WSPROJECT* project, int kind, int& from, int& to) {
  from = to = 0;
  if (!project || (kind != 2 && kind != 9)) return;
  auto it = Frozen.find({project, kind});
  if (it == Frozen.end()) return;
  from = it->second.first;
  to = it->second.second;
}

void RECORDINGWINDOWPROJECT::StoreFrozenRange(WSPROJECT* project, int kind, int from, int to) {
  if (!project || (kind != 2 && kind != 9)) return;
  Frozen[{project, kind}] = {from, to};
}

// The section number alone is the key; the project only decides whether the total is kept.
void RECORDINGWINDOWPROJECT::StoreSectionTotal(WSPROJECT* project, int section, double total) {
  if (project) StoredTotals[section] = total;
}

// With three rows, section 3 reads index 2, while 0 and 4 give an empty code.
std::string RECORDINGWINDOWPROJECT::SectionCode(WSPROJECT*, int section) {
  if (section < 1 || section > static_cast<int>(Sections.size())) return std::string();
  return Sections[section - 1].Code;
}

int RECORDINGWINDOWPROJECT::SectionInUse(WSPROJECT*, int section) {
  if (section < 1 || section > static_cast<int>(Sections.size())) return 0;
  return Sections[section - 1].InUse;
}

double RECORDINGWINDOWPROJECT::SectionColumnTotal(WSPROJECT*, int section) {
  if (section < 1 || section > static_cast<int>(Sections.size())) return 0.0;
  return Sections[section - 1].Total;
}

// Built on the first call and kept while another project is installed, so its records are still
// there after a reset to null.
RECORDINGWINDOWPROJECT& DefaultWindowProject() {
  static RECORDINGWINDOWPROJECT project;
  return project;
}

WINDOWPROJECT& WindowProject() { return gProject ? *gProject : DefaultWindowProject(); }
void SetWindowProject(WINDOWPROJECT* project) { gProject = project; }

RECORDINGWINDOWHOST& DefaultWindowHost() {
  static RECORDINGWINDOWHOST host;
  return host;
}

// Chosen afresh at each call; a reference kept across SetWindowHost still names the earlier host.
WINDOWHOST& WindowHost() { return gHost ? *gHost : DefaultWindowHost(); }
void SetWindowHost(WINDOWHOST* host) { gHost = host; }
