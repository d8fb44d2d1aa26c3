// The vetting print options dialog.
#include "vetting/print_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "print/printer.h"
#include "project/project.h"
#include "ui/frame.h"
#include "ui/window_table.h"
#include "vetting/vetting_sheets.h"

namespace {

constexpr int kFromButton = 12, kToButton = 13;
constexpr int kPrinterNameText = 14, kPaperText = 15, kAllPages = 16, kFromPage = 17, kToPage = 18, kCopies = 19;
constexpr int kCsvBox = 20, kCsvName = 21, kSetup = 22, kOrientation = 23;

int ReadInt(DLG& d, int id, int fallback) {
  char t[80] = {};
  d.GetItemText(id, t);
  char* end = nullptr;
  long v = std::strtol(t, &end, 10);
  if (end == t) return fallback;
  if (v < 0) v = 0;
  if (v > 32767) v = 32767;  // the print record keeps 16-bit page numbers
  return static_cast<int>(v);
}

// A push button's new text shows only once the button is painted again; the
// range buttons were left reading the earlier choice.
void ShowButtonText(DLG& d, int id, const char* text) {
  if (!d.hwnd) return;
  if (plat::GetDlgItemText(d.hwnd, id) == text) return;
  d.SetItemText(id, text);
  if (plat::Hwnd button = plat::GetDlgItem(d.hwnd, id)) plat::InvalidateRect(button, nullptr, true);
}

// The printer as the print dialog names it.
std::string PrinterShownName() {
  const PRINTDIALOGDATA& d = PrinterSetupData();
  if (!d.device) return PRINTER::GetName();
  return d.queue.empty() ? std::string("Save as a PDF file") : d.queue;
}

}  // namespace

PRINTOPTIONS::PRINTOPTIONS(PROJECT* project) : Project(project) {
  Result = 2;
  if (!Project) return;
  auto list = std::make_unique<SCLIST>(Project);
  // The dialog's list stands as the project's while it is shown; a list
  // window open before is the project's again afterwards, or closing the
  // project would leave that window behind on a project gone.
  struct LOAN {
    PROJECT* project;
    WS* before;
    ~LOAN() { project->SubcontractList = before; }
  } loan{Project, Project->SubcontractList};
  Project->SubcontractList = list.get();
  int count = 0;
  // The engine says when the list cannot be opened.
  std::unique_ptr<char[]> names(list->ColumnValueList(0, 2, kNameWidth, &count));
  if (!names) {
    return;
  }
  // One entry per row and an empty one to end the list; an empty name is a
  // blank so that the pick list does not end at it.
  Names.assign(static_cast<size_t>(count + 1) * kNameWidth, 0);
  for (int i = 0; i < count; ++i) {
    char* dst = Names.data() + static_cast<size_t>(i) * kNameWidth;
    std::memcpy(dst, names.get() + static_cast<size_t>(i) * kNameWidth, kNameWidth - 1);
    if (!dst[0]) dst[0] = ' ';
  }

  helpId = 0;
  // Cancelling the printer choice cancels the print as well.
  if (!PrinterSetupData().device && (!PrinterDialog() || !PrinterSetupData().device)) {
    return;
  }
  DisableAllWindows();
  if (!Create("PrintOptionsModal", kDialogAny)) {
    EnableAllWindows();
    return;
  }
  Disable();
  CentreHigh();
  handling = 1;
  SetItemText(1, Project->PreviewChoice ? "Preview" : "Print");
  char title[120];
  std::snprintf(title, sizeof title, "Print Options for '%s'", Project->JobCodeText);
  SetItemTextPadded(11, title);
  char t[20];
  std::snprintf(t, sizeof t, "%d", PrinterSetupData().fromPage);
  SetItemText(kFromPage, t);
  std::snprintf(t, sizeof t, "%d", PrinterSetupData().toPage);
  SetItemText(kToPage, t);
  // The print dialog's "All" leaves no last page (0); shown as a range of
  // 1 to 0 it would read as no pages at all. A range of every page (1 to
  // 9999, as an earlier run's ALL Pages left it) shows as ALL Pages again.
  const PRINTDIALOGDATA& pages = PrinterSetupData();
  if (pages.toPage == 0 || (pages.fromPage <= 1 && pages.toPage >= 9999)) CheckItem(kAllPages, 1);
  handling = 0;
  Report = Project->VettingReport;
  if (Report == 0) {
    Report = Project->VettingReport = kFirstReport;
    SelectReport();
  }
  ShowPrinterSettings();
  ShowRange();
  Enable();
  // The keyboard starts on the report chosen, not on the first radio.
  Result = 2;
  Exec(Report);
  EnableAllWindows();
  Destroy();
}

PRINTOPTIONS::~PRINTOPTIONS() = default;

std::string PRINTOPTIONS::NameOfRow(int row) const {
  if (row < 1 || row > RowCount()) return "";
  const char* p = Names.data() + static_cast<size_t>(row - 1) * kNameWidth;
  return std::string(p, strnlen(p, kNameWidth));
}

void PRINTOPTIONS::ShowRange() {
  int was = handling;
  handling = 1;
  // A button takes "&" as its access key: a name shows it doubled.
  auto shown = [](std::string name) {
    for (size_t at = 0; (at = name.find('&', at)) != std::string::npos; at += 2) name.insert(at, 1, '&');
    return name;
  };
  ShowButtonText(*this, kFromButton, shown(NameOfRow(Project->VettingFirst)).c_str());
  ShowButtonText(*this, kToButton, shown(NameOfRow(Project->VettingLast)).c_str());
  handling = was;
}

void PRINTOPTIONS::OnCommand(int id) {
  if (handling) return;
  switch (id) {
    case 1:
    case 2:
      Result = id;
      Done(id);
      break;
    case kFirstReport:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      ShowRange();
      SelectRadio(kFirstReport, kLastReport, id);
      Report = Project->VettingReport = id;
      SelectReport();
      ShowPrinterSettings();
      break;
    case kFromButton:
    case kToButton: {
      int selection = id == kFromButton ? Project->VettingFirst : Project->VettingLast;
      handling = 1;
      PickFromList(id, Names.data(), kNameWidth, &selection);
      handling = 0;
      if (selection > 0 && selection <= RowCount()) {
        if (id == kFromButton) {
          Project->VettingFirst = Project->VettingLast = selection;
        } else if (selection >= Project->VettingFirst) {
          Project->VettingLast = selection;
        } else {
          // A TO above FROM would print no package at all under a header
          // naming both: the range runs from the upper to the lower one.
          Project->VettingLast = Project->VettingFirst;
          Project->VettingFirst = selection;
        }
      }
      ShowRange();
      Show();
      Resume();
      break;
    }
    case kSetup:
      PrinterDialog();
      ShowPrinterSettings();
      break;
    case kOrientation:
      PrinterSetup();
      ShowPrinterSettings();
      break;
    default:
      break;
  }
  if (!Exists()) return;
  Store();
  ShowPrinterSettings();
}

void PRINTOPTIONS::ShowPrinterSettings() {
  if (!Exists()) return;
  int was = handling;
  handling = 1;
  for (int r = kFirstReport; r <= kLastReport; ++r) CheckItem(r, r == Report ? 1 : 0);
  const int whole = Report == 3 || Report == 4;
  EnableItems(kFromButton, kToButton, whole ? 0 : 1);
  ShowButtonText(*this, kOrientation, PRINTER::IsLandscape() ? "Landscape" : "Portrait");
  if (IsChecked(kAllPages)) {
    EnableItems(kFromPage, kToPage, 0);
    SetItemText(kFromPage, "1");
    SetItemText(kToPage, "9999");
  } else {
    EnableItems(kFromPage, kToPage, 1);
  }
  PRINTDIALOGDATA& data = PrinterSetupData();
  data.fromPage = ReadInt(*this, kFromPage, data.fromPage);
  data.toPage = ReadInt(*this, kToPage, data.toPage);
  char t[40];
  std::snprintf(t, sizeof t, "%d Copies", PRINTER::GetCopies());
  SetItemText(kCopies, t);
  // The printer's name stands beside "Name" and its paper beside "Paper
  // Size" (the two were given the other way round).
  SetItemText(kPrinterNameText, PrinterShownName().c_str());
  SetItemText(kPaperText, PRINTER::GetPaperName().c_str());
  handling = was;
}

void PRINTOPTIONS::Store() {
  if (!Exists()) return;
  Report = GetCheckedRadio(kFirstReport, kLastReport);
  if (Report < kFirstReport) Report = 0;
  Project->VettingReport = Report;
  if (IsChecked(kCsvBox)) {
    char name[80] = {};
    GetItemText(kCsvName, name);
    Project->SetCsvName(name);
    Project->GenerateCsv = name[0] ? 1 : 0;
  } else {
    Project->GenerateCsv = 0;
  }
}
