// The System, Help and Modules menus of the running program: help and
// release notes, the items without a function, the installed modules and
// the data-folder change.
#include "shell_fixture.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/menu_bar.h"

namespace {

using apptest::ReadBytes;
using apptest::Shell;
using apptest::WriteBytes;
namespace am = plat::automation;

TEST_F(Shell, HelpTopicsAndReleaseNotesSayWhenTheyAreNotInstalled) {
  WriteSettings();
  Start();
  std::vector<std::string> boxes;
  am::OnWindowOpen("InformationModal", [&](plat::Hwnd d) {
    boxes.push_back(am::GetControl(d, 2).text);
    am::PressControl(d, 1);
  }, false);
  Choose(12901);
  Choose(12902);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("The help files are not installed"), std::string::npos);
  EXPECT_NE(boxes[1].find("The release notes are not installed"), std::string::npos);
  const auto& requests = plat::RecordedHelpRequests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].file, "Help\\Tolvane.Hlp");
  // Installed notes are handed to the viewer without a message.
  WriteBytes("notes.txt", "Release notes\n");
  Choose(12902);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(plat::RecordedHelpRequests().back().found.empty(), false);
}

TEST_F(Shell, SystemMenuItemsWithoutAFunctionDoNothing) {
  WriteSettings();
  Start();
  std::string settings = ReadBytes("Windows.def");
  size_t windows = am::ListWindows().size();
  for (int id : {12803, 12804, 12806}) {
    am::ChooseMenuItem(MainWindow->hwnd, id);
    am::PumpPending();
  }
  EXPECT_EQ(am::ListWindows().size(), windows);
  EXPECT_EQ(ReadBytes("Windows.def"), settings);
  EXPECT_EQ(MacroRecordKey, -1);
}

// Said on two lines of the strip, each whole: one line would cut the
// item's name in the middle.
TEST_F(Shell, SystemItemsWithoutAFunctionSaySoInFullWithAProjectOpen) {
  WriteSettings();
  MakeProject("JOB");
  Start();
  ASSERT_TRUE(projects.OpenProject("JOB", 1));
  for (const char* item : {"Edit Project WorkSheet Parameters", "Edit Print Option Defaults"}) {
    SCOPED_TRACE(item);
    MainWindow->ShowStatus("", 1);
    // By the handler: the recorded project is a handle only, which the
    // bar's preparation would look into.
    TheMainMenu->DoCommand(128, std::string(item) == "Edit Print Option Defaults" ? 4 : 3);
    am::PumpPending();
    EXPECT_STREQ(MainWindow->StatusText(1), item);
    EXPECT_STREQ(MainWindow->StatusText(2), "is not available in this release");
    EXPECT_TRUE(am::HasText(MainWindow->hwnd, item));
    EXPECT_TRUE(am::HasText(MainWindow->hwnd, "is not available in this release"));
    EXPECT_FALSE(am::HasText(MainWindow->hwnd, "..."));
  }
}

TEST_F(Shell, ModulesMenuListsTheInstalledModulesAndStartsThemByPath) {
  WriteSettings();
  for (const char* name : {"Lumbrel", "Tolvane", "evil.exe", "Brondel.exe"}) {
    WriteBytes(name, "#!/bin/sh\n");
    chmod(name, 0755);
  }
  WriteBytes("Brondel", "not executable");
  Start();
  std::vector<std::string> texts;
  for (int pass = 0; pass < 3; ++pass) {
    MainWindow->PrepareMenu(TheMainMenu);
    texts.clear();
    for (const auto& item : am::MenuStates(MainWindow->hwnd, 132)) texts.push_back(item.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Tolvane", "Lumbrel"}));

  std::vector<std::string> started;
  plat::SetProcessStarter([&](const std::string& path, const std::vector<std::string>& args, std::string*) {
    started.push_back(path + (args.empty() ? "" : " with arguments"));
    return 1;
  });
  Choose(13202);
  char here[4096] = {};
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(started, (std::vector<std::string>{std::string(here) + "/Lumbrel"}));
  // An item text carrying a folder part never leaves the program folder.
  for (const char* text : {"../Lumbrel", "sub/Lumbrel", "..\\Lumbrel", "/bin/Lumbrel"}) {
    started.clear();
    TheMainMenu->SetItemText(132, 2, text);
    EXPECT_EQ(RunModule(TheMainMenu, 2), 0) << text;
    EXPECT_TRUE(started.empty()) << text;
  }
  TheMainMenu->SetItemText(132, 2, "Lumbrel");
  // A start that fails is reported.
  std::string shown;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd d) {
    shown = am::GetControl(d, 2).text;
    am::PressControl(d, 1);
  });
  plat::SetProcessStarter([](const std::string&, const std::vector<std::string>&, std::string* e) {
    if (e) *e = "no";
    return 0;
  });
  Choose(13201);
  EXPECT_NE(shown.find("Cannot start Tolvane"), std::string::npos) << shown;
}

// A module that ends is reaped by the main loop's idle work, not left as a
// zombie until the program ends.
TEST_F(Shell, StartedModulesAreReapedAsTheyEnd) {
  WriteSettings();
  WriteBytes("Lumbrel", "#!/bin/sh\nexit 3\n");
  chmod("Lumbrel", 0755);
  Start();
  MainWindow->PrepareMenu(TheMainMenu);
  Choose(13201);
  ASSERT_FALSE(plat::RecordedProcessStarts().empty());
  const auto& start = plat::RecordedProcessStarts().back();
  ASSERT_TRUE(start.started) << start.error;
  const pid_t pid = start.pid;
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    FrameServices().IdlePoll();
    gone = kill(pid, 0) != 0 && errno == ESRCH;  // a zombie still answers
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}

TEST_F(Shell, ModulesMenuWithNoModuleInstalledOffersNothing) {
  WriteSettings();
  Start();
  MainWindow->PrepareMenu(TheMainMenu);
  auto items = am::MenuStates(MainWindow->hwnd, 132);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].grayed);
  int starts = 0;
  plat::SetProcessStarter([&](const std::string&, const std::vector<std::string>&, std::string*) {
    ++starts;
    return 1;
  });
  EXPECT_EQ(RunModule(TheMainMenu, 1), 0);
  EXPECT_EQ(starts, 0);
}

TEST_F(Shell, DataFolderChangeNeedsATemplatesFolderAndRewritesTheSystemFile) {
  WriteSettings();
  mkdir("other", 0755);
  mkdir("plain", 0755);
  mkdir("other/Templates", 0755);
  Start();
  std::string qmx = ReadBytes("WINDOWS.QMX");
  std::vector<std::string> boxes;
  am::OnWindowOpen("InformationModal", [&](plat::Hwnd d) {
    boxes.push_back(am::GetControl(d, 2).text + am::GetControl(d, 3).text);
    am::PressControl(d, 1);
  }, false);
  am::AnswerWhenOpensWithText("FileDialog", 1152, folder + "/plain/any", 1);
  DoSystemMenu(12);
  EXPECT_STREQ(System()->GetDataFolder(), "data\\");
  EXPECT_EQ(ReadBytes("WINDOWS.QMX"), qmx);
  am::AnswerWhenOpensWithText("FileDialog", 1152, folder + "/other/any", 1);
  DoSystemMenu(12);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("This is not an Tolvane Data Folder"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("Change of Data Location Completed"), std::string::npos) << boxes[1];
  std::string expectFolder = folder + "\\other\\";
  for (char& c : expectFolder)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(System()->GetDataFolder()), expectFolder);
  std::string now = ReadBytes("WINDOWS.QMX");
  EXPECT_NE(now.find("\"" + expectFolder + "\"\r\n"), std::string::npos);
  EXPECT_NE(now.find("\"Acme\"\r\n\"Leeds\"\r\n"), std::string::npos);
}

// F1 with a menu open asks for help that is not installed: the box that
// says so closes the menu first (its loop held the mouse and the keys under
// the box), so a click on the box's button answers it and the program goes
// on taking input.
TEST_F(Shell, AHelpBoxFromAnOpenMenuClosesTheMenuAndIsAnswered) {
  WriteSettings();
  Start();
  int stage = 0, idle = 0;
  bool menuUnderBox = false;
  am::SetIdleHook([&] {
    plat::Hwnd box = am::FindDialog("InformationModal");
    if (stage == 0 && plat::MenuTracking()) {
      stage = 1;
      am::PressKey(plat::kVkF1);
    } else if (stage == 1 && box) {
      stage = 2;
      for (const auto& w : am::ListWindows()) menuUnderBox |= w.visible && w.className == "MenuPopup";
      menuUnderBox |= plat::MenuTracking();
      const am::ControlInfo ok = am::GetControl(box, 1);
      am::Click(plat::ClientToScreen(
          box, plat::Point{(ok.rect.left + ok.rect.right) / 2, (ok.rect.top + ok.rect.bottom) / 2}));
    } else if (++idle > 2000) {
      // Nothing answers: the menu and the box are let go by their keys and
      // the test ends rather than waiting forever.
      stage += 10;
      am::PressKey(plat::kVkEscape);
      am::PressKey(plat::kVkReturn);
      if (idle > 2100) return false;
    }
    return true;
  });
  am::PressKey(0x79);  // F10 opens the first menu of the bar
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_EQ(stage, 2);
  EXPECT_FALSE(menuUnderBox);
  EXPECT_FALSE(plat::MenuTracking());
  EXPECT_FALSE(am::FindDialog("InformationModal"));
  // The keyboard reaches the main window again: Alt+P X is Project > Exit.
  am::PressKeyWith('P', {plat::kVkMenu});
  am::TypeChar('x');
  am::PumpPending();
  EXPECT_EQ(QuitRequested, 1);
}

// Project > Exit ends the program by the menu and by its keys.
TEST_F(Shell, ProjectExitEndsTheProgram) {
  WriteSettings();
  Start();
  Choose(15209);
  EXPECT_EQ(QuitRequested, 1);
  QuitRequested = 0;
  plat::ResetQuit();
  am::PressKeyWith('P', {plat::kVkMenu});
  am::TypeChar('x');
  am::PumpPending();
  EXPECT_EQ(QuitRequested, 1);
}

// While no project is open, what needs one is greyed (and Program Function
// Key, which belongs to a worksheet window); the items that stay enabled
// but have no work yet say so on the status strip.
TEST_F(Shell, MainMenuGreysWhatCannotActAndSaysWhyNothingHappened) {
  WriteSettings();
  Start();
  MainWindow->ShowStatus("", 1);
  // Page Setup needs no project: it runs the printer set-up dialog.
  bool setupShown = false;
  am::OnWindowOpen("PrintSetupDialog", [&](plat::Hwnd d) {
    setupShown = true;
    am::PressControl(d, 2);
  });
  Choose(15205);
  EXPECT_TRUE(setupShown);
  auto greyed = [&](int menu) {
    std::vector<int> out;
    for (const auto& it : am::MenuStates(MainWindow->hwnd, menu))
      if (it.id > 0 && it.grayed) out.push_back(it.id);
    return out;
  };
  EXPECT_EQ(greyed(152), (std::vector<int>{15202, 15203, 15206, 15207}));
  EXPECT_EQ(greyed(153), (std::vector<int>{15301, 15302, 15303}));
  EXPECT_EQ(greyed(154), (std::vector<int>{15401, 15402, 15404, 15405}));
  EXPECT_EQ(greyed(128), (std::vector<int>{12803, 12804, 12806}));
  for (int id : {15203, 15301, 15401, 12803, 12806}) EXPECT_FALSE(am::ChooseMenuItem(MainWindow->hwnd, id)) << id;
}

}  // namespace
