// The page preview driven as a user drives it: page scroll bar, zoom, the
// arrow keys, printing the page shown and all pages, and Finished.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "print/page.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "printui/frame_print_services.h"
#include "printui/preview.h"
#include "printui/print_dialogs.h"
#include "support/pdf_reader.h"
#include "ui/keys.h"
#include "ui/wait.h"
#include "ui/window_table.h"

namespace am = plat::automation;

namespace {

using testsupport::RunAndCapture;

std::string PdfInfoText(const std::string& path) { return RunAndCapture("/usr/bin/pdfinfo", {path}); }

// How many lines of the file's text hold the given text.
int LinesWith(const std::string& path, const std::string& want) {
  std::string text = RunAndCapture("/usr/bin/pdftotext", {path, "-"});
  int count = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.substr(start, end - start).find(want) != std::string::npos) ++count;
    start = end + 1;
  }
  return count;
}

// One file per test process: ctest runs the tests of this file side by side.
std::string OutputPath() {
  return (std::filesystem::temp_directory_path() /
          ("print_preview_test_" + std::to_string(getpid()) + ".pdf")).string();
}

int ChooseTestPdf(plat::PrintSettings& s, int) {
  s.printer = plat::kPdfFilePrinterName;
  s.outputFile = OutputPath();
  s.copies = 2;  // the preview prints one copy all the same
  return 1;
}

std::string Trim(std::string t) {
  size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b);
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    ResetWindowTable();
    system = std::make_unique<BASESYSTEM>();
    SetPrintServices(&services);
    SetPrinterDefaults(nullptr);
    ResetPrinterSetup();
    std::filesystem::remove(OutputPath());
  }
  void TearDown() override {
    am::ClearWatchers();
    am::SetIdleHook(nullptr);
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    system.reset();
    ResetWindowTable();
    plat::StopPlatform();
    std::filesystem::remove(OutputPath());
  }
  // Three pages of numbered rows, previewed.
  void RunPreviewReport() {
    PRINTJOB job(nullptr, 80, 0);
    job.preview = 1;
    ASSERT_EQ(job.StartDoc(0), 1);
    PAGE* page = job.StartPage(nullptr);
    PAGEPART* h[2];
    PAGEPART* l[2];
    ASSERT_EQ(page->LayoutColumnReport("Preview Listing", 0, 0, h, l, 1, 2, "Ref,Text", "12,60", 0), 1);
    rowsPerPage = page->listRowsPerPage;
    ListAndFinish(job, page, l[0], rowsPerPage * 2 + 3);
  }
  // Rows "R0001", "R0002", ... in the list's first column, a new page as
  // each fills; then the page and the job end.
  static void ListAndFinish(PRINTJOB& job, PAGE* page, PAGEPART* list, int count) {
    for (int i = 0; i < count; ++i) {
      if (page->currentListRow == page->listRowsPerPage) job.PageBreak();
      char buf[32];
      std::snprintf(buf, sizeof buf, "R%04d", i + 1);
      list->Cell(page->currentListRow + 1).SetText(buf);
      ++page->currentListRow;
    }
    job.EndPage();
    delete page;
    job.End();
  }
  // Runs the steps one per idle pass of the tool bar's loop.
  void Script(std::vector<std::function<void(plat::Hwnd)>> s) {
    steps = std::move(s);
    am::SetIdleHook([this]() {
      plat::Hwnd bar = am::FindDialog("PrintPreviewToolbarModal");
      if (!bar || next >= steps.size()) return false;
      steps[next++](bar);
      return true;
    });
  }
  static void ScrollBar(plat::Hwnd bar, int id, unsigned code) {
    plat::Hwnd ctl = am::GetControl(bar, id).hwnd;
    plat::PostMessage(bar, id == 14 ? plat::kWmVScroll : plat::kWmHScroll, code,
                      static_cast<plat::Lparam>(ctl));
  }

  std::unique_ptr<BASESYSTEM> system;
  FRAMEPRINTSERVICES services{ChooseTestPdf};
  std::vector<std::function<void(plat::Hwnd)>> steps;
  size_t next = 0;
  int rowsPerPage = 0;
};

TEST_F(Preview, TurnZoomMovePrintAndFinish) {
  std::vector<std::string> pageNumbers;
  std::string countText;
  plat::Rect fitted, zoomed, back, bar0, barZoomed, barBack;
  int leftAfterKeys = 0, topAfterKeys = 0;
  std::string printedOne, printedAll;
  bool firstShown = false, secondShown = false, othersDisabled = false, focusWasButton = false;

  auto number = [&](plat::Hwnd bar) { pageNumbers.push_back(Trim(am::GetControl(bar, 5).text)); };
  Script({
      [&](plat::Hwnd bar) {
        countText = Trim(am::GetControl(bar, 6).text);
        number(bar);
        plat::Hwnd win = am::FindDialog("PrintPreviewModal");
        fitted = plat::GetWindowRect(win);
        bar0 = plat::GetWindowRect(bar);
        firstShown = am::HasText(win, "R0001") && am::HasText(win, "Preview Listing");
        if (getenv("BRONDEL_KEEP_PDF")) am::DesktopImage()->SavePng("/tmp/print_preview_desktop.png");
        othersDisabled = ActivePreview && ActivePreview->IsDisabled();
        ScrollBar(bar, 3, plat::kSbLineLeft);  // stays on page 1
      },
      [&](plat::Hwnd bar) {
        number(bar);
        ScrollBar(bar, 3, plat::kSbLineRight);
      },
      [&](plat::Hwnd bar) {
        number(bar);
        char want[16];
        std::snprintf(want, sizeof want, "R%04d", rowsPerPage + 1);
        secondShown = am::HasText(am::FindDialog("PrintPreviewModal"), want);
        am::PressControl(bar, 8);
      },
      [&](plat::Hwnd bar) {
        zoomed = plat::GetWindowRect(am::FindDialog("PrintPreviewModal"));
        barZoomed = plat::GetWindowRect(bar);
        am::PressControl(bar, 9);
      },
      [&](plat::Hwnd bar) {
        back = plat::GetWindowRect(am::FindDialog("PrintPreviewModal"));
        barBack = plat::GetWindowRect(bar);
        int left = ActivePreview->view.view.left, top = ActivePreview->view.view.top;
        // Arrow keys typed with a push button focused: the button has no use
        // for them, so they reach the tool bar's key handler.
        plat::SetFocus(am::GetControl(bar, 9).hwnd);  // as after a click on "-"
        focusWasButton = plat::GetFocus() == am::GetControl(bar, 9).hwnd;
        am::PressKey(plat::kVkRight);
        am::PressKey(plat::kVkDown);
        am::PressKey(plat::kVkDown);
        leftAfterKeys = left;
        topAfterKeys = top;
      },
      [&](plat::Hwnd bar) {
        leftAfterKeys = ActivePreview->view.view.left - leftAfterKeys;
        topAfterKeys = ActivePreview->view.view.top - topAfterKeys;
        am::PressControl(bar, 10);  // the page shown
      },
      [&](plat::Hwnd bar) {
        printedOne = PdfInfoText(OutputPath()) + "\n" + std::to_string(LinesWith(OutputPath(), "R0")) + "\n";
        am::PressControl(bar, 12);  // all pages
      },
      [&](plat::Hwnd bar) {
        printedAll = PdfInfoText(OutputPath());
        ScrollBar(bar, 3, plat::kSbLineRight);
      },
      [&](plat::Hwnd bar) {
        number(bar);
        ScrollBar(bar, 3, plat::kSbLineRight);  // stays on the last page
      },
      [&](plat::Hwnd bar) {
        number(bar);
        am::PressControl(bar, 11);
      },
  });
  RunPreviewReport();

  EXPECT_EQ(next, steps.size());
  EXPECT_EQ(countText, "of 3");
  EXPECT_EQ(pageNumbers, (std::vector<std::string>{"1", "1", "2", "3", "3"}));
  EXPECT_TRUE(firstShown);
  EXPECT_TRUE(secondShown);
  EXPECT_TRUE(othersDisabled);
  // A portrait page fills the desktop height less 30 and the tool bar,
  // which stands on top of the window, at its left edge, never over its
  // caption; zoomed too.
  EXPECT_GT(bar0.Height(), 0);
  EXPECT_EQ(fitted.top, bar0.bottom);
  EXPECT_EQ(fitted.left, bar0.left);
  EXPECT_GE(fitted.Height(), 768 - 30 - bar0.Height());
  EXPECT_LE(fitted.bottom, 768);
  EXPECT_LE(barZoomed.bottom, zoomed.top);
  // Zooming leaves the tool bar where it is: the next click at the same
  // place hits the same button.
  EXPECT_EQ(barZoomed, bar0);
  EXPECT_EQ(barBack, bar0);
  EXPECT_GT(zoomed.Width(), fitted.Width());
  EXPECT_NEAR(back.Width(), fitted.Width(), 2);
  EXPECT_TRUE(focusWasButton);
  EXPECT_EQ(leftAfterKeys, -30);
  EXPECT_EQ(topAfterKeys, -60);
  // PRINT printed page 2 once (not two copies), All pages every page once.
  EXPECT_NE(printedOne.find("Pages:           1"), std::string::npos) << printedOne;
  EXPECT_NE(printedOne.find("\n" + std::to_string(rowsPerPage) + "\n"), std::string::npos) << printedOne;
  EXPECT_NE(printedAll.find("Pages:           3"), std::string::npos) << printedAll;
  EXPECT_EQ(am::FindDialog("PrintPreviewModal"), 0u);
  EXPECT_EQ(am::FindDialog("PrintPreviewToolbarModal"), 0u);
  EXPECT_EQ(ActivePreview, nullptr);
  for (int i = 0; i < kPreviewSlots; ++i) EXPECT_EQ(PreviewPages[i], nullptr);
}

// Esc ends the preview as "Finished" does, from any control of the bar.
TEST_F(Preview, EscFinishesThePreview) {
  for (const int focused : {0, 8, 10}) {
    SCOPED_TRACE(focused);
    next = 0;
    bool pressed = false;
    Script({[&](plat::Hwnd bar) {
      if (focused) plat::SetFocus(am::GetControl(bar, focused).hwnd);
      am::PressKey(plat::kVkEscape);
      pressed = true;
    }});
    RunPreviewReport();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(am::FindDialog("PrintPreviewToolbarModal"), 0u);
    EXPECT_EQ(ActivePreview, nullptr);
    EXPECT_FALSE(std::filesystem::exists(OutputPath())) << "nothing printed";
    EXPECT_EQ(ModalLoopActive, 0);
    EXPECT_EQ(ModalDepth, 0);
  }
}

// A quit asked for while the preview waits ends it, after a page was
// turned as well: the tool bar does not wait on for a Finished that cannot
// come.
TEST_F(Preview, AQuitEndsThePreview) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned);
    next = 0;
    std::vector<std::function<void(plat::Hwnd)>> steps;
    if (turned) steps.push_back([](plat::Hwnd bar) { ScrollBar(bar, 3, plat::kSbLineRight); });
    steps.push_back([](plat::Hwnd) { plat::PostQuitMessage(0); });
    Script(steps);
    RunPreviewReport();
    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(am::FindDialog("PrintPreviewToolbarModal"), 0u);
    EXPECT_EQ(ActivePreview, nullptr);
    EXPECT_EQ(ModalLoopActive, 0);
    EXPECT_EQ(ModalDepth, 0);
    plat::ResetQuit();
    QuitRequested = 0;
  }
}

TEST_F(Preview, PrintDialogRangeCopiesAndTheNamedFile) {
  static PROGRAMPRINTSERVICES services;
  SetPrintServices(&services);
  std::string file = OutputPath();
  bool asked = false;
  am::OnWindowOpen("PrintDialog", [](plat::Hwnd h) {
    am::PressControl(h, 1058);
    am::SetControlText(h, 1152, "2");
    am::SetControlText(h, 1153, "2");
    am::SetControlText(h, 1154, "2");
    am::PressControl(h, 1);
  });
  am::OnWindowOpen("FileDialog", [&](plat::Hwnd h) {
    asked = true;
    am::SetControlText(h, 1152, file);
    am::PressControl(h, 1);
  });
  PRINTJOB job(nullptr, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* h[2];
  PAGEPART* l[2];
  ASSERT_EQ(page->LayoutColumnReport("Ranged", 0, 0, h, l, 1, 2, "Ref,Text", "12,60", 0), 1);
  int rows = page->listRowsPerPage;
  ListAndFinish(job, page, l[0], rows * 3);
  SetPrintServices(&services);
  EXPECT_TRUE(asked);
  EXPECT_EQ(job.copies, 2);
  // Page 2 only, in two copies.
  std::string info = PdfInfoText(file);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  std::string text = RunAndCapture("/usr/bin/pdftotext", {file, "-"});
  char first[16], last[16];
  std::snprintf(first, sizeof first, "R%04d", rows + 1);
  std::snprintf(last, sizeof last, "R%04d", rows);
  EXPECT_NE(text.find(first), std::string::npos);
  EXPECT_EQ(text.find(last), std::string::npos);
  EXPECT_EQ(text.find("R0001"), std::string::npos);
}

}  // namespace

namespace {

// A PDF file printer without a named file asks for one when PRINT starts the
// document; the preview must then not stand above the dialog.
int ChoosePdfWithoutFile(plat::PrintSettings& s, int) {
  s.printer = plat::kPdfFilePrinterName;
  s.outputFile.clear();
  return 1;
}

class ASKINGSERVICES : public FRAMEPRINTSERVICES {
 public:
  ASKINGSERVICES() : FRAMEPRINTSERVICES(ChoosePdfWithoutFile) {}
  int AskOutputFile(const char*, std::string& path) override {
    ++asked;
    previewTopmost = ActivePreview && plat::IsTopmost(ActivePreview->hwnd);
    path = OutputPath();
    return 1;
  }
  int asked = 0;
  bool previewTopmost = true;
};

TEST_F(Preview, FileDialogOfPrintIsNotHiddenUnderThePreview) {
  ASKINGSERVICES asking;
  SetPrintServices(&asking);
  bool topmostAgain = false;
  Script({
      [&](plat::Hwnd bar) { am::PressControl(bar, 10); },
      [&](plat::Hwnd bar) {
        topmostAgain = ActivePreview && plat::IsTopmost(ActivePreview->hwnd);
        am::PressControl(bar, 11);
      },
  });
  RunPreviewReport();
  SetPrintServices(&services);
  EXPECT_EQ(next, steps.size());
  EXPECT_EQ(asking.asked, 1);
  EXPECT_FALSE(asking.previewTopmost);
  EXPECT_TRUE(topmostAgain);
  EXPECT_NE(PdfInfoText(OutputPath()).find("Pages:           1"), std::string::npos);
}

}  // namespace

namespace {

// A report shown while it prints: its window goes with the job, so no
// preview without a tool bar is left standing in front of the program.
TEST_F(Preview, TheWindowShownWhilePrintingGoesWithTheJob) {
  {
    PRINTJOB job(nullptr, 80, 1);
    ASSERT_EQ(job.StartDoc(0), 1);
    EXPECT_NE(am::FindByTitle("Print Preview"), 0u);
    PAGE* page = job.StartPage(nullptr);
    PAGEPART* h[2];
    PAGEPART* l[2];
    ASSERT_EQ(page->LayoutColumnReport("Shown", 0, 0, h, l, 1, 2, "Ref,Text", "12,60", 0), 1);
    ListAndFinish(job, page, l[0], 3);
  }
  am::PumpPending();
  EXPECT_EQ(am::FindByTitle("Print Preview"), 0u);
  EXPECT_TRUE(std::filesystem::exists(OutputPath()));
}

}  // namespace
