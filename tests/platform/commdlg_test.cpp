// The common dialogs driven through automation: choosing a file in a folder
// tree (pattern, must-exist, overwrite prompt), a colour, a font, the print
// set-up and the print range, with their refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace plat {
namespace {

namespace am = plat::automation;

class ToolkitCommonDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPlatform(BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    char tmpl[] = "/tmp/toolkit_commdlg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    for (const char* f : {"b.import", "c.import", "Cx.IMPORT", "d.txt", "sub/e.import"}) {
      std::string p = root + "/" + f;
      if (std::string(f).find('/') != std::string::npos) CreateFolder(root + "/sub");
      FILE* fp = OpenFile(p, "wb");
      ASSERT_NE(fp, nullptr);
      std::fclose(fp);
    }
    // Every message box the choosers show is answered and remembered.
    am::OnWindowOpen("CommonMessage", [this](Hwnd h) {
      messages.push_back(am::GetControl(h, 3).text + "|" + am::GetControl(h, 4).text);
      am::PressControl(h, am::GetControl(h, 6).visible ? answerYes ? 6 : 7 : 1);
    }, false);
  }
  void TearDown() override {
    am::ClearWatchers();
    StopPlatform();
    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string root;
  std::vector<std::string> messages;
  bool answerYes = false;
};

TEST_F(ToolkitCommonDialogs, OpenListsMatchesWalksFoldersAndWantsAnExistingFile) {
  FileDialogRequest req;
  req.pattern = "*.import";
  req.filterText = "Files Type(*.import)";
  req.folder = root + "\\";  // a trailing separator is dropped
  std::vector<std::string> firstFiles, firstFolders, subFiles;
  am::OnWindowOpen("FileDialog", [&](Hwnd h) {
    EXPECT_EQ(GetWindowText(h), "Open");
    EXPECT_EQ(am::GetControl(h, 1136).text, "Files Type(*.import)");
    EXPECT_EQ(am::GetControl(h, 1088).text, root);
    firstFiles = am::GetControl(h, 1120).items;
    firstFolders = am::GetControl(h, 1121).items;
    am::SetControlText(h, 1152, "sub");  // a folder name opens the folder
    am::PressControl(h, 1);
    subFiles = am::GetControl(h, 1120).items;
    am::SetControlText(h, 1152, "..");
    am::PressControl(h, 1);
    am::SetControlText(h, 1152, "zz.import");
    am::PressControl(h, 1);  // refused: the dialog stays
    EXPECT_EQ(am::FindDialog("FileDialog"), h);
    // Choosing in the list fills the name.
    Hwnd files = GetDlgItem(h, 1120);
    SendMessage(files, kLbSetCurSel, 1, 0);
    SendMessage(h, kWmCommand, MakeCommandWparam(1120, kLbnSelChange), static_cast<Lparam>(files));
    EXPECT_EQ(am::GetControl(h, 1152).text, "c.import");
    am::PressKey(kVkReturn);
  });
  std::string path;
  ASSERT_TRUE(AskOpenFile(req, &path));
  EXPECT_EQ(path, root + "/c.import");
  EXPECT_EQ(firstFiles, (std::vector<std::string>{"b.import", "c.import", "Cx.IMPORT"}));
  EXPECT_EQ(firstFolders, (std::vector<std::string>{"..", "sub"}));
  EXPECT_EQ(subFiles, std::vector<std::string>{"e.import"});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "zz.import|File not found.");
  // Esc cancels and leaves the path alone.
  am::OnWindowOpen("FileDialog", [](Hwnd) { am::PressKey(kVkEscape); });
  path = "kept";
  EXPECT_FALSE(AskOpenFile(req, &path));
  EXPECT_EQ(path, "kept");
}

// Keyboard only: a refused name brings a message, Enter closes it, and the
// focus is back in the name field to type again.
TEST_F(ToolkitCommonDialogs, KeyboardOnlyChoiceAfterARefusal) {
  am::ClearWatchers();
  am::OnWindowOpen("CommonMessage", [this](Hwnd h) {
    messages.push_back(am::GetControl(h, 3).text);
    am::PressKey(kVkReturn);
    am::TypeText("b.import");  // the field's text is selected again
    am::PressKey(kVkReturn);
  });
  am::OnWindowOpen("FileDialog", [](Hwnd) {
    am::TypeText("missing.import");
    am::PressKey(kVkReturn);
  });
  FileDialogRequest req;
  req.pattern = "*.import";
  req.folder = root;
  std::string path;
  ASSERT_TRUE(AskOpenFile(req, &path));
  EXPECT_EQ(path, root + "/b.import");
  EXPECT_EQ(messages, std::vector<std::string>{"missing.import"});
}

TEST_F(ToolkitCommonDialogs, SaveProposesANameAndAsksBeforeReplacing) {
  FileDialogRequest req;
  req.title = "Export to CITE";
  req.folder = root;
  req.fileName = "b.import";
  int presses = 0;
  am::OnWindowOpen("Export to CITE", [&](Hwnd h) {
    EXPECT_EQ(am::GetControl(h, 1152).text, "b.import");
    EXPECT_EQ(am::GetControl(h, 1).text, "Save");
    am::PressControl(h, 1);  // exists: No keeps the dialog
    ++presses;
    EXPECT_EQ(am::FindDialog("FileDialog"), h);
    am::SetControlText(h, 1152, "nowhere/x.cite");
    am::PressControl(h, 1);  // no such folder
    answerYes = true;
    am::SetControlText(h, 1152, "b.import");
    am::PressControl(h, 1);
  });
  std::string path;
  ASSERT_TRUE(AskSaveFile(req, &path));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(path, root + "/b.import");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "b.import already exists.|Do you want to replace it?");
  EXPECT_EQ(messages[1], "nowhere/x.cite|Path not found.");
  // A new name needs no question.
  messages.clear();
  am::AnswerWhenOpensWithText("FileDialog", 1152, "new.cite", 1);
  ASSERT_TRUE(AskSaveFile(req, &path));
  EXPECT_EQ(path, root + "/new.cite");
  EXPECT_TRUE(messages.empty());
}

TEST_F(ToolkitCommonDialogs, ColourFromComponentsSwatchesAndCustomColours) {
  ColorRef colour = Rgb(1, 2, 3);
  ColorRef custom[16];
  for (ColorRef& c : custom) c = Rgb(255, 255, 255);
  am::OnWindowOpen("ColourDialog", [&](Hwnd h) {
    EXPECT_EQ(am::GetControl(h, 706).text, "1");
    EXPECT_EQ(am::GetControl(h, 708).text, "3");
    am::SetControlText(h, 706, "10");
    am::SetControlText(h, 707, "300");  // kept within 0..255
    am::SetControlText(h, 708, "x");    // no number: 0
    am::PressControl(h, 712);           // into custom slot 1
    am::PressControl(h, 1);
  });
  ASSERT_TRUE(ChooseColourDialog(0, &colour, custom));
  EXPECT_EQ(colour, Rgb(10, 255, 0));
  EXPECT_EQ(custom[0], Rgb(10, 255, 0));
  // A click on the first basic swatch takes its colour; Cancel keeps the old one.
  am::OnWindowOpen("ColourDialog", [&](Hwnd h) {
    Rect cell = MapDialogRect(h, Rect{6, 14, 17, 22});
    Point at = ClientToScreen(h, Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    am::Click(at);
    am::PressKey(kVkReturn);
  });
  ASSERT_TRUE(ChooseColourDialog(0, &colour, nullptr));
  EXPECT_EQ(colour, Rgb(255, 128, 128));
  am::OnWindowOpen("ColourDialog", [&](Hwnd h) {
    am::SetControlText(h, 706, "0");
    am::PressKey(kVkEscape);
  });
  EXPECT_FALSE(ChooseColourDialog(0, &colour, nullptr));
  EXPECT_EQ(colour, Rgb(255, 128, 128));
}

TEST_F(ToolkitCommonDialogs, FontFaceStyleSizeUnderlineAndColour) {
  std::vector<std::string> faces = FontFaces();
  EXPECT_NE(std::find(faces.begin(), faces.end(), "DejaVu Sans"), faces.end());
  FontRecord font;
  font.SetFaceName("MS Sans Serif");
  font.height = -11;
  ColorRef colour = Rgb(0, 255, 255);
  am::OnWindowOpen("FontDialog", [&](Hwnd h) {
    auto list = am::GetControl(h, 1136);
    ASSERT_FALSE(list.items.empty());
    EXPECT_EQ(list.items[list.curSel], "MS Sans Serif");  // the record's face is offered
    EXPECT_EQ(am::GetControl(h, 1154).text, "8");
    EXPECT_EQ(am::GetControl(h, 1137).curSel, 0);
    for (std::size_t i = 0; i < list.items.size(); ++i)
      if (list.items[i] == "DejaVu Sans") SendDlgItemMessage(h, 1136, kLbSetCurSel, i, 0);
    SendDlgItemMessage(h, 1137, kLbSetCurSel, 3, 0);
    am::PressControl(h, 1041);
    am::SetControlText(h, 1154, "14x");
    am::PressControl(h, 1);  // refused
    am::SetControlText(h, 1154, "14");
    am::PressControl(h, 1);
  });
  ASSERT_TRUE(ChooseFontDialog(0, &font, &colour));
  EXPECT_EQ(font.FaceName(), "DejaVu Sans");
  EXPECT_EQ(font.height, -19);  // 14 points at 96 pixels per inch
  EXPECT_EQ(font.weight, kFwBold);
  EXPECT_EQ(font.italic, 1);
  EXPECT_EQ(font.underline, 1);
  EXPECT_EQ(colour, Rgb(0, 255, 255));
  ASSERT_EQ(messages.size(), 1u);
  // Cancel changes nothing.
  FontRecord before = font;
  am::AnswerWhenOpens("FontDialog", 2);
  EXPECT_FALSE(ChooseFontDialog(0, &font, nullptr));
  EXPECT_TRUE(font == before);
}

TEST_F(ToolkitCommonDialogs, PrintSetupChoosesPrinterPaperAndOrientation) {
  PrintSettings s = DefaultPrintSettings();
  am::OnWindowOpen("PrintSetupDialog", [&](Hwnd h) {
    auto printers = am::GetControl(h, 1139);
    ASSERT_FALSE(printers.items.empty());
    EXPECT_EQ(am::GetControl(h, 1056).check, 1);
    auto papers = am::GetControl(h, 1137);
    for (std::size_t i = 0; i < papers.items.size(); ++i)
      if (papers.items[i] == "Letter") SendDlgItemMessage(h, 1137, kLbSetCurSel, i, 0);
    SendDlgItemMessage(h, 1139, kLbSetCurSel, 0, 0);
    am::FocusControl(h, 1056);
    am::PressKey(kVkDown);  // to Landscape
    am::PressKey(kVkReturn);
  });
  ASSERT_TRUE(PrintSetupDialog(0, &s));
  EXPECT_EQ(s.paper, "Letter");
  EXPECT_TRUE(s.landscape);
  EXPECT_EQ(s.printer, ListPrinters().front().name);
}

TEST_F(ToolkitCommonDialogs, PrintTakesARangeAndCopiesAndRefusesBadOnes) {
  PrintSettings s = DefaultPrintSettings();
  s.minPage = 1;
  s.maxPage = 9999;
  am::OnWindowOpen("PrintDialog", [&](Hwnd h) {
    EXPECT_EQ(am::GetControl(h, 1056).check, 1);  // all pages
    am::SetControlText(h, 1152, "5");               // typing a range selects Pages
    EXPECT_EQ(am::GetControl(h, 1058).check, 1);
    am::SetControlText(h, 1153, "2");
    am::PressControl(h, 1);  // the last page before the first
    am::SetControlText(h, 1153, "10000");
    am::PressControl(h, 1);  // beyond the maximum
    am::SetControlText(h, 1152, "2");
    am::SetControlText(h, 1153, "3");
    am::SetControlText(h, 1154, "0");
    am::PressControl(h, 1);  // no copies
    am::SetControlText(h, 1154, "2");
    am::PressControl(h, 1);
  });
  ASSERT_TRUE(PrintDialog(0, &s));
  EXPECT_TRUE(s.pageRange);
  EXPECT_EQ(s.fromPage, 2);
  EXPECT_EQ(s.toPage, 3);
  EXPECT_EQ(s.copies, 2);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "The last page comes before the first.|");
  EXPECT_EQ(messages[1], "Enter a page number from 1 to 9999.|");
  EXPECT_EQ(messages[2], "Enter a number of copies from 1 to 999.|");
  // All pages again; the range stays remembered.
  am::OnWindowOpen("PrintDialog", [&](Hwnd h) {
    am::PressControl(h, 1056);
    am::PressControl(h, 1);
  });
  ASSERT_TRUE(PrintDialog(0, &s));
  EXPECT_FALSE(s.pageRange);
  EXPECT_EQ(s.fromPage, 2);
  // OK has the focus, so Enter prints rather than opening the set-up.
  bool setupOpened = false;
  int watcher = am::OnWindowOpen("PrintSetupDialog", [&](Hwnd h) {
    setupOpened = true;
    am::PressControl(h, 2);
  });
  bool okFocused = false;
  am::OnWindowOpen("PrintDialog", [&](Hwnd h) {
    okFocused = GetFocus() == GetDlgItem(h, 1);
    am::PressKey(kVkReturn);
  });
  EXPECT_TRUE(PrintDialog(0, &s));
  am::RemoveWatcher(watcher);
  EXPECT_TRUE(okFocused);
  EXPECT_FALSE(setupOpened);
}

// Callers give no owner as a rule; the program's other windows still take
// no input while a chooser waits, so no menu command or click of theirs
// runs under the caller. Windows disabled before stay so afterwards.
TEST_F(ToolkitCommonDialogs, OtherWindowsTakeNoInputWhileAChooserRuns) {
  CreateParams p;
  p.className = "Test";
  p.title = "Main";
  p.style = kWsPopup | kWsCaption | kWsSysMenu | kWsVisible;
  p.rect = Rect{0, 0, 800, 600};
  int clicks = 0;
  p.proc = [&clicks](Hwnd h, uint32_t m, Wparam w, Lparam l) -> Lresult {
    if (m == kWmLButtonDown) ++clicks;
    return DefWindowProc(h, m, w, l);
  };
  Hwnd main = CreateWindow(p);
  std::unique_ptr<Menu> bar = LoadMenuResource("MainMenu");
  ASSERT_TRUE(bar);
  SetWindowMenu(main, bar.get());
  p.title = "Sheet";
  p.rect = Rect{100, 100, 400, 400};
  Hwnd sheet = CreateWindow(p);
  EnableWindow(sheet, false);
  SetActiveWindow(main);

  auto during = [&](Hwnd h) {
    EXPECT_FALSE(IsWindowEnabled(main));
    Rect r = MenuBarRect(main);
    am::Click(Point{r.left + 12, r.top + r.Height() / 2});
    am::PumpPending();
    EXPECT_FALSE(MenuTracking());
    am::AdvanceClock(1000);  // not a double click
    am::Click(Point{20, 300});
    am::PumpPending();
    am::PressControl(h, 2);
  };
  am::OnWindowOpen("FileDialog", during);
  FileDialogRequest req;
  req.folder = root;
  std::string path;
  EXPECT_FALSE(AskOpenFile(req, &path));
  am::OnWindowOpen("ColourDialog", during);
  ColorRef c = Rgb(1, 2, 3);
  EXPECT_FALSE(ChooseColourDialog(0, &c, nullptr));
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(IsWindowEnabled(main));
  // The window active before is active again, so keys have somewhere to go.
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_FALSE(IsWindowEnabled(sheet));
  EXPECT_EQ(DisableCount(sheet), 1);
  SetWindowMenu(main, nullptr);
}

}  // namespace
}  // namespace plat
