// The program's print dialogs: the common print and print set-up dialogs
// choose the printer, and the PDF file printer asks for its file with the
// save dialog. The application's print services derive from them.
#include "printui/print_dialogs.h"

#include "platform/commdlg.h"
#include "platform/window.h"

namespace {

int ChooseProgramPrinter(plat::PrintSettings& settings, int setup) {
  plat::Hwnd owner = plat::GetActiveWindow();
  return setup ? plat::PrintSetupDialog(owner, &settings) : plat::PrintDialog(owner, &settings);
}

}  // namespace

PROGRAMPRINTSERVICES::PROGRAMPRINTSERVICES() : FRAMEPRINTSERVICES(ChooseProgramPrinter) {}

int PROGRAMPRINTSERVICES::AskOutputFile(const char* docName, std::string& path) {
  plat::FileDialogRequest r;
  r.owner = plat::GetActiveWindow();
  r.title = "Print to File";
  r.filterText = "PDF Files(*.pdf)";
  r.pattern = "*.pdf";
  r.fileName = std::string(docName) + ".pdf";
  r.mustExist = false;
  return plat::AskSaveFile(r, &path) ? 1 : 0;
}
