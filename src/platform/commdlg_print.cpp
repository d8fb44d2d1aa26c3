// The print set-up dialog (printer, paper, orientation) and the print
// dialog (printer, all pages or a range, copies).
#include <string>

#include "platform/commdlg.h"
#include "platform/commdlg_modal.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/window.h"

namespace plat {
namespace {

// Each dialog numbers its controls for itself, so ids may repeat: 1056 is the portrait button in
// the set-up dialog and the "all pages" button in the print dialog. An id has a meaning only
// together with its dialog's window.
constexpr int kIdPrinters = 1139, kIdPapers = 1137, kIdPortrait = 1056, kIdLandscape = 1057;
constexpr int kIdPrinterName = 1093, kIdSetup = 1024, kIdAll = 1056, kIdPages = 1058;
constexpr int kIdFrom = 1152, kIdTo = 1153, kIdCopies = 1154;
constexpr int kMaxCopies = 999;

// Falls back twice: to the name when a listed printer has no description, and to the given text
// when no listed printer has that name.
std::string DescriptionOf(const std::string& printer) {
  for (const PrinterInfo& p : ListPrinters())
    if (p.name == printer) return p.description.empty() ? p.name : p.description;
  return printer;
}

// The set-up works on its own copy of the settings, so Cancel has nothing to undo. The printer
// list is kept from the time the list box was filled, so that row i still means printers[i] when
// OK is pressed.
struct SetupState {
  PrintSettings s;
  std::vector<PrinterInfo> printers;
};

Lresult SetupProc(SetupState& st, Hwnd h, uint32_t msg, Wparam w, Lparam) {
  if (msg == kWmInitDialog) {
    CentreDialog(h);
    st.printers = ListPrinters();
    // Row 0 stays selected when the printer in the settings is no longer listed.
    int sel = 0;
    for (std::size_t i = 0; i < st.printers.size(); ++i) {
      const PrinterInfo& p = st.printers[i];
      std::string text = p.description.empty() ? p.name : p.description;
      SendDlgItemMessage(h, kIdPrinters, kLbAddString, 0, reinterpret_cast<Lparam>(text.c_str()));
      if (p.name == st.s.printer) sel = static_cast<int>(i);
    }
    SendDlgItemMessage(h, kIdPrinters, kLbSetCurSel, static_cast<Wparam>(sel), 0);
    const PaperSize& current = PaperOf(st.s);
    int psel = 0;
    const auto& papers = PaperSizes();
    for (std::size_t i = 0; i < papers.size(); ++i) {
      SendDlgItemMessage(h, kIdPapers, kLbAddString, 0, reinterpret_cast<Lparam>(papers[i].formName));
      // Compared by address, not by name, so this counts on PaperOf returning a reference into the
      // same table that PaperSizes returns; with no match the first paper is selected.
      if (&papers[i] == &current) psel = static_cast<int>(i);
    }
    SendDlgItemMessage(h, kIdPapers, kLbSetCurSel, static_cast<Wparam>(psel), 0);
    CheckRadioButton(h, kIdPortrait, kIdLandscape, st.s.landscape ? kIdLandscape : kIdPortrait);
    return 1;
  }
  if (msg != kWmCommand) return 0;
  unsigned id = LoWord(w);
  if (id == kIdOk) {
    int p = static_cast<int>(SendDlgItemMessage(h, kIdPrinters, kLbGetCurSel, 0, 0));
    // With no row selected the index is -1, and the old printer stays in the settings. The paper
    // below is treated in the same way.
    if (p >= 0 && p < static_cast<int>(st.printers.size())) {
      st.s.printer = st.printers[p].name;
      st.s.colour = st.printers[p].colour;
    }
    int q = static_cast<int>(SendDlgItemMessage(h, kIdPapers, kLbGetCurSel, 0, 0));
    if (q >= 0 && q < static_cast<int>(PaperSizes().size())) st.s.paper = PaperSizes()[q].formName;
    st.s.landscape = IsDlgButtonChecked(h, kIdLandscape) != 0;
    EndDialog(h, 1);
  }
  if (id == kIdCancel) EndDialog(h, 0);
  return 1;
}

// A whole number from an edit; false when the text is not one.
bool ReadNumber(Hwnd h, int id, int* out) {
  std::string t = GetDlgItemText(h, id);
  const char* end = nullptr;
  long v = ParseLongC(t.c_str(), &end);
  while (end && *end == ' ') ++end;
  // Trailing blanks were skipped above, so "12 " passes and "12a" does not. The limits keep the
  // value within an int before the cast; the caller checks the range it needs.
  if (t.empty() || !end || *end != 0 || v < -1000000 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

struct PrintState {
  PrintSettings s;
  bool updating = false;
};

// Tells the user, then puts the focus on the faulty field with its text selected (0 to -1 means
// all of it), so that typing replaces it. Callers return without ending the dialog.
void Refuse(Hwnd h, int id, const std::string& text) {
  CommonMessage(h, "Print", text, false);
  SetFocus(GetDlgItem(h, id));
  SendDlgItemMessage(h, id, kEmSetSel, 0, -1);
}

Lresult PrintProc(PrintState& st, Hwnd h, uint32_t msg, Wparam w, Lparam) {
  if (msg == kWmInitDialog) {
    CentreDialog(h);
    SetDlgItemText(h, kIdPrinterName, DescriptionOf(st.s.printer));
    // Setting an edit's text sends kEnChange just as typing does. Without this flag, filling the
    // page fields would switch the choice to "pages" before the user had done anything.
    st.updating = true;
    SetDlgItemText(h, kIdFrom, std::to_string(st.s.fromPage));
    // An end page of 0 or less counts as not given and shows as an empty field.
    SetDlgItemText(h, kIdTo, st.s.toPage > 0 ? std::to_string(st.s.toPage) : std::string());
    SetDlgItemText(h, kIdCopies, std::to_string(st.s.copies < 1 ? 1 : st.s.copies));
    st.updating = false;
    CheckRadioButton(h, kIdAll, kIdPages, st.s.pageRange ? kIdPages : kIdAll);
    // The first control is "Setup...": focused, Enter would run the set-up
    // rather than print. OK takes the focus, so Enter prints.
    SetFocus(GetDlgItem(h, kIdOk));
    // Zero tells the dialog code that the focus has been set here; SetupProc returns 1 and leaves
    // the focus to it.
    return 0;
  }
  if (msg != kWmCommand) return 0;
  unsigned id = LoWord(w), code = HiWord(w);
  if ((id == kIdFrom || id == kIdTo) && code == kEnChange && !st.updating)
    CheckRadioButton(h, kIdAll, kIdPages, kIdPages);
  if (id == kIdSetup) {
    // The set-up gets a copy, taken over only on OK. Page and copy numbers being typed are still
    // in the edits, not in st.s, so they outlast the set-up either way.
    PrintSettings copy = st.s;
    if (PrintSetupDialog(h, &copy)) {
      st.s = copy;
      SetDlgItemText(h, kIdPrinterName, DescriptionOf(st.s.printer));
    }
  }
  if (id == kIdOk) {
    bool range = IsDlgButtonChecked(h, kIdPages) != 0;
    // When all pages are chosen, the page fields are neither read nor checked, so leftover text
    // there cannot block printing.
    int from = st.s.fromPage, to = st.s.toPage, copies = 1;
    if (range) {
      std::string bounds = "Enter a page number from " + std::to_string(st.s.minPage) + " to " +
                           std::to_string(st.s.maxPage) + ".";
      if (!ReadNumber(h, kIdFrom, &from) || from < st.s.minPage || from > st.s.maxPage) {
        Refuse(h, kIdFrom, bounds);
        return 1;
      }
      if (!ReadNumber(h, kIdTo, &to) || to < st.s.minPage || to > st.s.maxPage) {
        Refuse(h, kIdTo, bounds);
        return 1;
      }
      if (to < from) {
        Refuse(h, kIdTo, "The last page comes before the first.");
        return 1;
      }
    }
    if (!ReadNumber(h, kIdCopies, &copies) || copies < 1 || copies > kMaxCopies) {
      Refuse(h, kIdCopies, "Enter a number of copies from 1 to " + std::to_string(kMaxCopies) + ".");
      return 1;
    }
    // Stored only after every check has passed, so a refused entry leaves st.s as it was. The old
    // page numbers are kept when no range is chosen.
    st.s.pageRange = range;
    if (range) {
      st.s.fromPage = from;
      st.s.toPage = to;
    }
    st.s.copies = copies;
    EndDialog(h, 1);
  }
  if (id == kIdCancel) EndDialog(h, 0);
  return 1;
}

}  // namespace

bool PrintSetupDialog(Hwnd owner, PrintSettings* settings) {
  if (!settings) return false;
  SetupState st;
  st.s = *settings;
  intptr_t r = RunCommonDialog("PrintSetupDialog", owner,
                         [&st](Hwnd h, uint32_t m, Wparam w, Lparam l) { return SetupProc(st, h, m, w, l); });
  // Only OK gives 1. Cancel (0) and a dialog that could not be created (-1) both return false with
  // the caller's settings untouched.
  if (r != 1) return false;
  *settings = st.s;
  return true;
}

bool PrintDialog(Hwnd owner, PrintSettings* settings) {
  if (!settings) return false;
  PrintState st;
  st.s = *settings;
  intptr_t r = RunCommonDialog("PrintDialog", owner,
                         [&st](Hwnd h, uint32_t m, Wparam w, Lparam l) { return PrintProc(st, h, m, w, l); });
  if (r != 1) return false;
  *settings = st.s;
  return true;
}

}  // namespace plat
