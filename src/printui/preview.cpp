// Page preview window and tool bar.
#include "printui/preview.h"

#include <cstdio>

#include "platform/dc.h"
#include "platform/message.h"
#include "platform/window.h"
#include "print/dc_device.h"
#include "print/print_services.h"
#include "print/printer.h"
#include "print/printjob.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/window_table.h"

namespace {
constexpr int kPreviewHelp = 930;

// The whole device width: the printable width keeps 10 units spare at the
// right, where the frames of a full-width report end, so the preview shows
// them as the printer does.
int PreviewWidth() { return PreviewPrintableWidth + 10; }
}  // namespace

PREVIEWDIALOG* ActivePreview = nullptr;
PREVIEWTOOLBAR* ActiveToolbar = nullptr;

int StoredPreviewPages() { return CountedPages < kPreviewSlots ? CountedPages : kPreviewSlots - 1; }

PREVIEWDIALOG::PREVIEWDIALOG(PRINTJOB* j) : job(j) {
  if (!Create("PrintPreviewModal", 0)) return;
  helpId = kPreviewHelp;
  currentPage = 1;
  FitToScreen();
}

PREVIEWDIALOG::~PREVIEWDIALOG() { Destroy(); }

void PREVIEWDIALOG::FitToScreen() {
  PREVIEWFIT f = FitPreview(PreviewWidth(), PreviewPageHeight, plat::ScreenWidth(),
                            plat::ScreenHeight());
  FitWindowOnScreen(hwnd, f.width, f.height, 0);
  plat::MoveWindow(hwnd, f.x, f.y, f.width, f.height, true);
  plat::ShowWindow(hwnd, plat::kSwShow);
  plat::Rect c = plat::GetClientRect(hwnd);
  plat::Rect w = plat::GetWindowRect(hwnd);
  frameWidth = w.Width() - c.Width();
  frameHeight = w.Height() - c.Height();
  view.Reset(PREVIEWRECT{c.left, c.top, c.right, c.bottom});
}

PREVIEWFIT PREVIEWDIALOG::MakeRoomAbove(int height) {
  toolbarHeight = height;
  plat::Rect w = plat::GetWindowRect(hwnd);
  PREVIEWFIT now{w.left, w.top, w.Width(), w.Height()};
  PREVIEWFIT f = BelowToolbar(now, height, plat::ScreenHeight());
  if (f.x != now.x || f.y != now.y || f.width != now.width || f.height != now.height) {
    plat::MoveWindow(hwnd, f.x, f.y, f.width, f.height, true);
    // A window made smaller shows the whole page in its new client area.
    if (f.width != now.width || f.height != now.height) {
      plat::Rect c = plat::GetClientRect(hwnd);
      view.Reset(PREVIEWRECT{c.left, c.top, c.right, c.bottom});
    }
    plat::InvalidateRect(hwnd, nullptr, true);
  }
  return f;
}

void PREVIEWDIALOG::Scroll(int dx, int dy) { view.Scroll(dx, dy); }

void PREVIEWDIALOG::Paint() { PaintPage(currentPage); }

void PREVIEWDIALOG::PaintPage(int n) {
  plat::Dc* d = plat::GetDc(hwnd);
  if (!d || n < 1 || n >= kPreviewSlots || !PreviewPages[n]) return;
  if (view.kept.right - view.kept.left == 0) {
    plat::InvalidateRect(hwnd, nullptr, true);
    return;
  }
  plat::Rect client = plat::GetClientRect(hwnd);
  d->SetMapMode(plat::kMmText);
  d->FillRect(client, plat::Rgb(255, 255, 255));
  // The whole printable page fills the client area, moved by the view offset.
  d->SetMapMode(plat::kMmAnisotropic);
  d->SetWindowOrg(0, 0);
  d->SetWindowExt(PreviewWidth(), PreviewPageHeight);
  d->SetViewportExt(client.Width(), client.Height());
  d->SetViewportOrg(view.view.left, view.view.top);
  PRINTDEVICE* printer = job ? job->dc : nullptr;
  DCDEVICE screen(d, PreviewWidth(), PreviewPageHeight,
                  printer ? printer->LogPixelsY() : 300, printer ? printer->NumColours() : 2,
                  printer);
  PreviewPages[n]->Output(screen, 1.0, 1.0, 0);
  d->SetMapMode(plat::kMmText);
  d->SetViewportOrg(0, 0);
  d->Flush();
  currentPage = n;
}

PREVIEWTOOLBAR::PREVIEWTOOLBAR(PREVIEWDIALOG* p) : preview(p) {
  if (!Create("PrintPreviewToolbarModal", 0)) return;
  ActiveToolbar = this;
  helpId = kPreviewHelp;
  currentPage = 1;
  PlaceAbovePreview();
  MakeTopmost();
  Show();
  SetActive();
  char buf[32];
  std::snprintf(buf, sizeof buf, "of %d", StoredPreviewPages());
  SetItemText(6, buf);
  ShowPageNumber();
  Exec();
}

PREVIEWTOOLBAR::~PREVIEWTOOLBAR() {
  if (ActiveToolbar == this) ActiveToolbar = nullptr;
  Destroy();
}

void PREVIEWTOOLBAR::PlaceAbovePreview() {
  if (!preview || !preview->hwnd) return;
  plat::Rect r = plat::GetWindowRect(hwnd);
  PREVIEWFIT below = preview->MakeRoomAbove(r.Height());
  PREVIEWFIT t = ToolbarAbove(below, r.Width(), r.Height(), plat::ScreenWidth());
  plat::MoveWindow(hwnd, t.x, t.y, t.width, t.height, true);
  preview->PaintPage(currentPage);
}

void PREVIEWTOOLBAR::ShowPageNumber() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", currentPage);
  SetItemText(5, buf);
}

void PREVIEWTOOLBAR::PrintStored(int first, int last) {
  Hide();
  PRINTJOB& job = *preview->job;
  PRINTDEVICE* printer = PrinterDC();
  if (printer) {
    // One copy of each chosen page: the dialog's copies do not apply here.
    int copies = printer->Copies();
    printer->SetCopies(1);
    // The file printer asks for its file as the document starts: its dialog
    // must not open under the top-most preview, where no one could see it.
    plat::SetWindowPos(preview->hwnd, plat::kHwndNoTopmost, 0, 0, 0, 0, plat::kSwpNoMove | plat::kSwpNoSize);
    int begun = printer->StartDoc(job.docName);
    preview->MakeTopmost();
    if (begun == 0) PRINTJOB::ReportNotStarted(*printer);
    if (begun > 0) {
      for (int p = first; p <= last; ++p) {
        if (!PreviewPages[p]) continue;
        char buf[40];
        std::snprintf(buf, sizeof buf, "Printing Page '%d'", p);
        PrintServices().ShowStatus(buf, 1);
        printer->StartPage();
        PreviewPages[p]->Output(*printer, 1.0, 1.0, 0);
        printer->EndPage();
      }
      if (!printer->EndDoc()) PRINTJOB::ReportUndelivered(*printer);
    }
    printer->SetCopies(copies);
  }
  preview->BringToTop();
  PrintServices().ShowReady();
  Show();
  MakeTopmost();
  SetActive();
}

void PREVIEWTOOLBAR::OnCommand(int id) {
  result = id;
  unsigned code = static_cast<unsigned>(GetScrollInfo());
  int count = StoredPreviewPages();
  switch (id) {
    case 2:
    case 11:
      break;
    case 3:
      if (code == plat::kSbLineLeft || code == plat::kSbLineRight) {
        currentPage = PREVIEWVIEW::StepPage(currentPage, code == plat::kSbLineLeft ? -1 : 1, count);
        preview->PaintPage(currentPage);
      }
      break;
    case 8:
    case 9: {
      PREVIEWFIT f = preview->view.Zoom(id == 8, plat::ScreenWidth());
      // The client area takes the zoomed view; the frame is added around it,
      // below the tool bar. The tool bar stays where it is: moved with the
      // page, the next click at the same place would hit another button.
      if (f.y < preview->toolbarHeight) f.y = preview->toolbarHeight;
      plat::MoveWindow(preview->hwnd, f.x, f.y, f.width + preview->frameWidth, f.height + preview->frameHeight, true);
      preview->PaintPage(currentPage);
      break;
    }
    case 13:
      if (code == plat::kSbLineLeft) preview->Scroll(preview->view.hStep, 0);
      if (code == plat::kSbLineRight) preview->Scroll(-preview->view.hStep, 0);
      preview->PaintPage(currentPage);
      break;
    case 14:
      if (code == plat::kSbLineUp) preview->Scroll(0, preview->view.vStep);
      if (code == plat::kSbLineDown) preview->Scroll(0, -preview->view.vStep);
      preview->PaintPage(currentPage);
      break;
    case 10:
      PrintStored(currentPage, currentPage);
      return;
    case 12:
      PrintStored(1, count);
      return;
    default:
      return;
  }
  MakeTopmost();
  // Finished and Cancel end the tool bar; the others leave it waiting on
  // the page now shown.
  if (id == 2 || id == 11) Done(id);
  else ShowPageNumber();
}

void PREVIEWTOOLBAR::OnKey(int code) {
  switch (code) {
    case KeyUp: preview->Scroll(0, preview->view.vStep); break;
    case KeyDown: preview->Scroll(0, -preview->view.vStep); break;
    case KeyLeft: preview->Scroll(preview->view.hStep, 0); break;
    case KeyRight: preview->Scroll(-preview->view.hStep, 0); break;
    case 27:
      // Esc is the dialog's Cancel, which finishes as "Finished" does.
      DLG::OnKey(code);
      return;
    default: return;
  }
  preview->PaintPage(preview->currentPage);
}

void RunPagePreview(PRINTJOB& job) {
  DisableAllWindows();
  PREVIEWDIALOG* preview = new PREVIEWDIALOG(&job);
  ActivePreview = preview;
  preview->MakeTopmost();
  preview->Disable();
  preview->PaintPage(1);
  PREVIEWTOOLBAR* toolbar = new PREVIEWTOOLBAR(preview);
  preview->Hide();
  delete toolbar;
  EnableAllWindows();
  ActivePreview = nullptr;
  delete preview;
}
