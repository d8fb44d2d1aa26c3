// The recording default of the vetting commands and the installed pointer.
#include "project/vetting_commands.h"

#include "project/project.h"
#include "worksheet/ws_services.h"

namespace {
// A borrowed pointer: SetVettingCommands only stores it and nothing here deletes it. The installed
// object must therefore stay alive until another one, or null, is set in its place.
VETTINGCOMMANDS* gCommands = nullptr;
}

// The call goes into Calls first, then the two status lines are written. The text in what is the
// key that CallsOf compares, so changing one means changing it wherever it is looked up; label is
// only shown.
void RECORDINGVETTINGCOMMANDS::Unavailable(const char* what, PROJECT& project, const char* label, int item) {
  Calls.push_back({what, &project, item});
  // A line each for the name and the reason: together they overrun the strip.
  Services().StatusLine(1, label);
  Services().StatusLine(2, "is not available in this release");
}

void RECORDINGVETTINGCOMMANDS::EditSubcontractList(PROJECT& p) { Unavailable("edit list", p, "List of Subcontracts"); }
void RECORDINGVETTINGCOMMANDS::GenerateVettingSheets(PROJECT& p) {
  Unavailable("generate", p, "Generate Vetting Sheets");
}
void RECORDINGVETTINGCOMMANDS::SelectVettingSheet(PROJECT& p) { Unavailable("select", p, "Vetting Sheets"); }
void RECORDINGVETTINGCOMMANDS::AcceptTaggedQuotes(PROJECT& p) { Unavailable("accept", p, "Accept Tagged Quotes"); }
int RECORDINGVETTINGCOMMANDS::EraseAllVettingSheets(PROJECT& p) {
  Unavailable("erase", p, "Erase ALL Vetting Sheets");
  return EraseAnswer;
}
void RECORDINGVETTINGCOMMANDS::PrintVettingReports(PROJECT& p, int item) {
  Unavailable("print", p, "Vetting reports", item);
}
void RECORDINGVETTINGCOMMANDS::BeginBulkOperation(PROJECT& p) { Calls.push_back({"bulk", &p, 0}); }
// Only the project's pointer is cleared; the window is neither closed nor deleted here.
void RECORDINGVETTINGCOMMANDS::ClearWindow(PROJECT& p) {
  Calls.push_back({"clear window", &p, 0});
  p.Window = nullptr;
}

// Returns copies, so the list stays usable after Clear, though each project pointer in it is still
// borrowed.
std::vector<RECORDINGVETTINGCOMMANDS::CALL> RECORDINGVETTINGCOMMANDS::CallsOf(const std::string& what) const {
  std::vector<CALL> out;
  for (const CALL& c : Calls)
    if (c.what == what) out.push_back(c);
  return out;
}

// EraseAnswer goes back to 0 too, so set a wanted answer after Clear.
void RECORDINGVETTINGCOMMANDS::Clear() {
  Calls.clear();
  EraseAnswer = 0;
}

RECORDINGVETTINGCOMMANDS& DefaultVettingCommands() {
  static RECORDINGVETTINGCOMMANDS commands;
  return commands;
}
VETTINGCOMMANDS& VettingCommands() { return gCommands ? *gCommands : DefaultVettingCommands(); }
void SetVettingCommands(VETTINGCOMMANDS* commands) { gCommands = commands; }
