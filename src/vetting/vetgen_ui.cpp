// What generation asks of the user: the recording default for headless
// runs and tests, the window UI, and the project steps every UI shares.
#include "vetting/vetgen_ui.h"

#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "ui/mainwindow.h"
#include "ui/message_boxes.h"
#include "vetting/vet_options_dialog.h"

// ---- shared project steps ----

void VETGENUI::CloseSheets(PROJECT& project) { ::CloseSheets(project); }

void VETGENUI::ToggleLock(PROJECT& project) { ::ToggleLock(&project); }

// ---- recording default ----

int RECORDINGVETGENUI::ChooseAction(const char* title, const char*) {
  // The list is kept as "kind:detail" strings, so Called can look for the kind alone or for one
  // exact title.
  Calls.push_back(std::string("action:") + title);
  return Action;
}

// Shown takes the options as they came in, before Chosen can replace them. With Proceed 0 or
// SetChosen off the caller's options stay as they were.
int RECORDINGVETGENUI::AskOptions(vetting::VETGENOPTIONS& options) {
  Calls.push_back("options");
  Shown = options;
  if (Proceed && SetChosen) options = Chosen;
  return Proceed;
}

void RECORDINGVETGENUI::InformSep(const char* text, char) { Calls.push_back(std::string("inform:") + text); }

int RECORDINGVETGENUI::PrintErrors(PROJECT&, const char* reportPath) {
  Calls.push_back("print");
  // The report is read during the call, so its text outlasts the file. A file that can't be opened
  // leaves PrintedReport empty.
  std::ifstream in(plat::HostPath(reportPath), std::ios::binary);
  PrintedReport.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return 1;
}

void RECORDINGVETGENUI::CloseSheets(PROJECT& project) {
  Calls.push_back("close");
  // The step is really carried out, not just noted. The qualified name picks the base version; a
  // plain call would come back here without end.
  VETGENUI::CloseSheets(project);
}

void RECORDINGVETGENUI::ToggleLock(PROJECT& project) {
  Calls.push_back("toggle");
  VETGENUI::ToggleLock(project);
}

bool RECORDINGVETGENUI::Called(const std::string& start) const {
  // rfind from position 0 matches only at the start of an entry: "action:" finds any title, while
  // "lose" does not find "close".
  for (const std::string& c : Calls)
    if (c.rfind(start, 0) == 0) return true;
  return false;
}

namespace {
RECORDINGVETGENUI& DefaultUi() {
  static RECORDINGVETGENUI ui;
  return ui;
}
VETGENUI* Installed = nullptr;
}  // namespace

VETGENUI& VetGenUi() { return Installed ? *Installed : DefaultUi(); }
// Only the pointer is kept, so ui must outlive its use; null brings the recording default back.
void SetVetGenUi(VETGENUI* ui) { Installed = ui; }

// ---- window UI ----

int WINDOWVETGENUI::ChooseAction(const char* title, const char* choices) {
  OPTIONS box(title, choices);
  return box.chosen;
}

int WINDOWVETGENUI::AskOptions(vetting::VETGENOPTIONS& options) {
  auto* dialog = new VETOPTIONS(options);
  const int result = dialog->Result;
  delete dialog;
  return result;
}

void WINDOWVETGENUI::InformSep(const char* text, char separator) { ShowInformationSep(text, separator); }

void WINDOWVETGENUI::ShowItemRow(int row) {
  if (MainWindow) MainWindow->ShowStatusNumber(row);
}
