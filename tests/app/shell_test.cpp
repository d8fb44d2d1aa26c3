// The running program, headless: start-up with and without settings files,
// the refusal of a second copy, the exit's open-projects list, the System,
// Help and Modules menus, the calculator and the defaults dialogs.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/bill_print_flags.h"
#include "app/dialogs.h"
#include "app/function_keys.h"
#include "app/preferences.h"
#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app/system_menus.h"
#include "platform/clock.h"
#include "app_fixture.h"
#include "base/strings.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/single_copy.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/services.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"

using apptest::Exists;
using apptest::ReadBytes;
using apptest::WriteBytes;

namespace {

namespace am = plat::automation;

// Runs the whole program without a screen, with a fake project layer that the test can inspect. A
// test usually writes a program folder, starts the program, makes menu choices and then checks
// windows, records and the bytes on disk. Modal boxes hold up the call that opens them, so their
// watchers have to be registered before the choice that brings them up. Process starters, fault
// hooks and project services are global, and the fixture resets them after a test.
class Shell : public apptest::HeadlessProgramTest {
 protected:
  // Clears the project list and the recorded help and process requests, since these outlast one
  // test and would otherwise be counted in the next.
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    projects.Clear();
    UseProjectServices(&projects);
    plat::ClearRecordedHelpRequests();
    plat::ClearRecordedProcessStarts();
  }
  void TearDown() override {
    // Ends a start-up that the test left running, including after a failed assertion. It must come
    // before the project services are taken away, because the exit closes the open projects
    // through them.
    if (TheSystem) EndModule();
    UseProjectServices(nullptr);
    am::SetIdleHook(nullptr);
    plat::SetProcessStarter(nullptr);
    plat::SetFileFaultHook(nullptr);
    HeadlessProgramTest::TearDown();
  }

  // The settings files of a configured program folder.
  void WriteSettings() {
    mkdir("data", 0755);
    WriteBytes("WINDOWS.QMX", apptest::kConfiguredSystemFile);
    PRINTERDEFAULTS p;
    // The 9 here and the 33 below differ from the defaults, so a test can tell values read from
    // the file from values the program made up.
    p.leftMargin = 9;
    VIDEODEFAULTS v;
    v.placements[6][4] = 33;
    // The constructor alone creates the file, and only because none exists yet; with a file
    // present it would read that into the two records.
    SYSFILE("Windows.def", &p, &v, 0);
    WriteBytes("Tolvane.Preferences", apptest::kConfiguredPreferences);
  }

  // A job counts as a project here when its folder holds a control file of the same name; what the
  // file contains is a mere filler.
  void MakeProject(const std::string& job) {
    mkdir("data", 0755);
    std::string dir = "data/" + job + ".Dir";
    mkdir(dir.c_str(), 0755);
    WriteBytes(dir + "/" + job + ".CONTROL", "x\r\n");
  }

  void Start() {
    StartModule();
    // Lets the messages queued by the start-up run, so that a test sees the settled state.
    am::PumpPending();
  }

  void Choose(int id) {
    // A failed assertion leaves only this helper, not the calling test, which goes on to its next
    // line.
    ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, id)) << id;
    am::PumpPending();
  }

  // What SYSFILE writes for the records, as bytes.
  static std::string SettingsBytes(PRINTERDEFAULTS p, VIDEODEFAULTS v) {
    // The records come in by value, so whatever SYSFILE does to them cannot reach the caller's.
    SYSFILE f("expected.def", &p, &v, 0);
    f.Write();
    std::string b = ReadBytes("expected.def");
    // Has to go before the next call: a file left here would be read into that call's records, and
    // the old bytes would come back as the expected ones.
    std::remove("expected.def");
    return b;
  }

  // An empty slot gives an empty text, so tests can compare a slot without checking for null
  // first.
  std::string JobOf(int slot) { return OpenProjects[slot] ? projects.JobCode(OpenProjects[slot]) : ""; }

  apptest::JobFolderProjects projects;
};

TEST_F(Shell, StartWithoutSettingsFilesRunsBothDefaultsDialogsAndWritesThem) {
  int video = 0, printer = 0;
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) { ++video; am::PressControl(d, 1); });
  am::OnWindowOpen("PrinterDefaultsModal", [&](plat::Hwnd d) { ++printer; am::PressControl(d, 1); });
  Start();
  EXPECT_EQ(video, 1);
  EXPECT_EQ(printer, 1);
  ASSERT_TRUE(System());
  // Accepting both dialogs untouched must store exactly the default records.
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(PRINTERDEFAULTS(), VIDEODEFAULTS()));
  EXPECT_STREQ(System()->GetDataFolder(), "");
  // With no system file the data folder is empty, so the clip folder lies directly in the program
  // folder.
  EXPECT_STREQ(System()->clipFolder, "Clipfiles\\");
  EXPECT_TRUE(plat::IsFolder("Clipfiles"));
  EXPECT_EQ(System()->preferences->undoLevels, 10);
  // With no flags file, this flag is taken from the printer settings.
  EXPECT_EQ(BillPrintFlags->flags[1], System()->printerDefaults.boxedFormat);
  EXPECT_TRUE(MainWindow && plat::IsWindowVisible(MainWindow->hwnd));
  // Reports get a record of their own, apart from the one the dialog edits.
  EXPECT_EQ(&PrinterDefaults(), &System()->reportPrinterDefaults);
}

TEST_F(Shell, StartWithSettingsFilesReadsThemAndCleansTheFolder) {
  WriteSettings();
  std::string macros(kMacroFileSize, '\0');
  macros[0] = 'Q';
  WriteBytes(kFunctionKeyFile, macros);
  // The nested folder and file show that the start-up removes the whole tree; removing only empty
  // folders would leave it standing.
  mkdir("celldir", 0755);
  mkdir("celldir/inner", 0755);
  WriteBytes("celldir/inner/a", "x");
  WriteBytes("old.tmp", "x");
  WriteBytes("1.transfer", "x");
  int dialogs = 0;
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) { ++dialogs; am::PressControl(d, 1); });
  am::OnWindowOpen("PrinterDefaultsModal", [&](plat::Hwnd d) { ++dialogs; am::PressControl(d, 1); });
  // Taken before the start, to show that reading a complete file does not rewrite it.
  std::string settings = ReadBytes("Windows.def");
  Start();
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(System()->printerDefaults.leftMargin, 9);
  EXPECT_EQ(System()->videoDefaults.placements[6][4], 33);
  EXPECT_EQ(System()->preferences->undoLevels, 4);
  EXPECT_STREQ(HelpFilePath, "Help\\Tolvane.Hlp");
  EXPECT_STREQ(System()->GetDataFolder(), "data\\");
  EXPECT_STREQ(System()->templatesFolder, "data\\Templates\\");
  EXPECT_STREQ(System()->clipFolder, "data\\Clipfiles\\");
  EXPECT_TRUE(plat::IsFolder("data/Clipfiles"));
  EXPECT_EQ(FunctionKeyMacros[0][0], 'Q');
  EXPECT_EQ(MacroRecordKey, -1);
  EXPECT_FALSE(Exists("celldir"));
  EXPECT_FALSE(Exists("old.tmp"));
  EXPECT_FALSE(Exists("1.transfer"));
  EXPECT_EQ(ReadBytes("Windows.def"), settings);
  EXPECT_TRUE(am::HasText(MainWindow->hwnd, "Acme (Leeds)"));
}

TEST_F(Shell, ExitRecordsOpenProjectsInSlotOrderAndTheNextStartReopensThem) {
  WriteSettings();
  for (const char* j : {"JOB1", "JOB2", "JOB3"}) MakeProject(j);
  // Only two of these lines lead to an open project: the path leading out of the data folder and
  // the missing job are passed over without using up a slot, and the empty line ends the list.
  WriteBytes("Estimate.v6", "\"JOB1\"\r\n\"..\\JOB3\"\r\n\"MISSING\"\r\n\"JOB2\"\r\n\"\"\r\n\"JOB3\"\r\n");
  Start();
  EXPECT_EQ(JobOf(0), "JOB1");
  EXPECT_EQ(JobOf(1), "JOB2");
  EXPECT_EQ(JobOf(2), "");  // the lines after the empty one are not read
  // The project opened last becomes the current one.
  EXPECT_EQ(CurrentProject, OpenProjects[1]);
  // Close slot 0; the next project opened takes it.
  PROJECT* first = OpenProjects[0];
  projects.CloseProject(first);
  ASSERT_EQ(projects.OpenProject("JOB3", 1), 1);
  EXPECT_EQ(JobOf(0), "JOB3");
  EndModule();
  // The list follows the slots and not the order of opening: JOB3 was opened last but sits in slot
  // 0, so it comes first.
  EXPECT_EQ(ReadBytes("Estimate.v6"), "\"JOB3\"\r\n\"JOB2\"\r\n");
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CurrentProject, nullptr);
  // Again, with only slot 1 left occupied after a restart.
  ResetWindowTable();
  Start();
  EXPECT_EQ(JobOf(0), "JOB3");
  EXPECT_EQ(JobOf(1), "JOB2");
  PROJECT* p0 = OpenProjects[0];
  projects.CloseProject(p0);
  EndModule();
  // The empty slot 0 is left out altogether; an empty line in its place would end the list at the
  // next start.
  EXPECT_EQ(ReadBytes("Estimate.v6"), "\"JOB2\"\r\n");
  // No project open at exit: no list.
  ResetWindowTable();
  Start();
  // JOB2 was recorded from slot 1 but reopens in slot 0, because slots are filled from the front.
  PROJECT* p1 = OpenProjects[0];
  ASSERT_TRUE(p1);
  projects.CloseProject(p1);
  EndModule();
  EXPECT_FALSE(Exists("Estimate.v6"));
}

TEST_F(Shell, ExitClosesEveryProjectAndKeepsTheOldListWhenTheNewCannotBeWritten) {
  WriteSettings();
  MakeProject("JOB1");
  WriteBytes("Estimate.v6", "\"JOB1\"\r\n");
  Start();
  ASSERT_EQ(JobOf(0), "JOB1");
  // Drops the calls made during the start, so that the single close counted below is the one made
  // by the exit.
  projects.Calls.clear();
  // The new list is first written under a name of its own. Failing that open stops the write
  // before the old list is touched.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kOpen && path.find("Estimate.v6.new") != std::string_view::npos;
  });
  EndModule();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(projects.CallsOf("close").size(), 1u);
  EXPECT_EQ(OpenProjects[0], nullptr);
  EXPECT_EQ(ReadBytes("Estimate.v6"), "\"JOB1\"\r\n");
}

TEST_F(Shell, SecondStartIsRefusedWithMinusOneAndRaisesTheFirstCopy) {
  std::string program = startFolder + "/../brondel";
  if (!Exists(program)) GTEST_SKIP() << "the program is not built beside the tests";
  WriteSettings();
  Start();
  // Minimised first, so that being raised by the second copy makes a visible difference.
  plat::ShowWindow(MainWindow->hwnd, plat::kSwMinimize);
  am::PumpPending();
  ASSERT_TRUE(plat::IsIconic(MainWindow->hwnd));
  std::vector<plat::FolderEntry> before;
  plat::ListFolder(".", "*", &before);
  // Sharing the single-copy folder is what lets the new process find this one.
  std::string cmd = "BRONDEL_BACKEND=headless BRONDEL_SINGLE_COPY_DIR='" + folder + "' '" + program + "'";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // An exit status keeps only the low eight bits, so -1 arrives as 255.
  EXPECT_EQ(WEXITSTATUS(status), 255);
  std::vector<plat::FolderEntry> after;
  plat::ListFolder(".", "*", &after);
  EXPECT_EQ(after.size(), before.size());  // it wrote nothing
  // The refused copy has left a request behind, and this copy acts on it only when it polls.
  EXPECT_EQ(plat::PollSingleCopyRequests(1000), 1);
  am::PumpPending();
  EXPECT_FALSE(plat::IsIconic(MainWindow->hwnd));
  EXPECT_EQ(plat::GetForegroundWindow(), MainWindow->hwnd);
}

TEST_F(Shell, CalculatorArithmeticMemoriesAndDecimals) {
  WriteSettings();
  Start();
  Choose(12807);
  ASSERT_TRUE(CalculatorWindow);
  auto* calc = static_cast<CALCULATOR*>(CalculatorWindow);
  plat::Hwnd d = am::FindDialog("CalculatorModal");
  ASSERT_EQ(d, calc->hwnd);
  // A second choice must reuse the open window; the loop below counts the windows to make sure
  // that no twin was created.
  Choose(12807);  // the second choice brings the same one forward
  EXPECT_EQ(CalculatorWindow, calc);
  int shown = 0;
  for (const auto& w : am::ListWindows()) shown += w.templateName == "CalculatorModal";
  EXPECT_EQ(shown, 1);

  // Digits 1 and 2 build 12, key 12 moves it to X, then 3 and key 13 add up to 15. X keeps the
  // text 15.0, while the display line shows it with two decimals.
  for (int id : {1, 2, 12, 3, 13}) am::PressControl(d, id);
  EXPECT_STREQ(calc->xText, "15.0");
  EXPECT_EQ(am::GetControl(d, 35).text, "15.00");
  EXPECT_STREQ(calc->yText, "");

  am::PressControl(d, 18);
  // With 5 in X, pressing 19 twice sums 5 + 5 in the first memory and 21 recalls 10.0 into the
  // entry. Control 46 shows that this memory is in use, until key 22 empties it.
  for (int id : {5, 12, 19, 19, 21}) am::PressControl(d, id);
  EXPECT_STREQ(calc->yText, "10.0");
  EXPECT_EQ(am::GetControl(d, 46).check, 1);
  EXPECT_EQ(am::GetControl(d, 47).check, 0);
  am::PressControl(d, 22);
  EXPECT_EQ(am::GetControl(d, 46).check, 0);

  // Typing into the entry line: 7 then "*" multiplies X (5) by 7.
  am::PressControl(d, 18);
  for (int id : {5, 12}) am::PressControl(d, id);
  am::SetControlText(d, 36, "7");
  am::SetControlText(d, 36, "7*");
  EXPECT_STREQ(calc->xText, "35.0");
  EXPECT_EQ(am::GetControl(d, 36).text, "");
  // The caret stands after the entry so that digits build one number.
  am::SetControlText(d, 36, "12");
  auto entry = am::GetControl(d, 36);
  EXPECT_EQ(entry.selStart, 2);
  EXPECT_EQ(entry.selEnd, 2);

  // Entries hold 19 characters.
  am::PressControl(d, 18);
  for (int i = 0; i < 25; ++i) am::PressControl(d, 9);
  EXPECT_EQ(std::strlen(calc->yText), 19u);
  // A large product and a division by 0 stay within the X line.
  am::PressControl(d, 12);
  for (int i = 0; i < 19; ++i) am::PressControl(d, 9);
  // Two numbers of 19 nines give a product of 38 digits, too long for the line as plain digits.
  // The key after it divides with an empty entry, which counts as 0.
  am::PressControl(d, 15);
  EXPECT_LT(std::strlen(calc->xText), 20u);
  am::PressControl(d, 16);
  EXPECT_LT(std::strlen(calc->xText), 20u);

  // Decimals: line down below 0 gives 6, line up past 9 gives 6.
  auto scroll = [&](unsigned code, int times) {
    for (int i = 0; i < times; ++i) {
      // Sets the scroll code directly and calls the handler, since a scroll bar reports its
      // direction in the message and not through a button press.
      calc->lastScroll.wParam = code;
      calc->OnCommand(45);
    }
  };
  // The count starts at 2, as the 15.00 above showed, so two steps down reach 0 and the third
  // wraps.
  scroll(plat::kSbLineDown, 2);
  EXPECT_EQ(calc->decimals, 0);
  EXPECT_EQ(am::GetControl(d, 44).text, "0");
  scroll(plat::kSbLineDown, 1);
  EXPECT_EQ(calc->decimals, 6);
  scroll(plat::kSbLineUp, 3);
  EXPECT_EQ(calc->decimals, 9);
  scroll(plat::kSbLineUp, 1);
  EXPECT_EQ(calc->decimals, 6);

  // Closing hands the X text over and frees the calculator.
  am::PressControl(d, 18);
  for (int id : {4, 2, 12}) am::PressControl(d, id);
  // The calculator must not be touched after this call, so the checks use only globals. The result
  // is 42 as typed; the ".0" seen earlier comes from arithmetic.
  calc->Close();
  EXPECT_STREQ(CalculatorResult, "42");
  EXPECT_EQ(CalculatorWindow, nullptr);
  EXPECT_EQ(am::FindDialog("CalculatorModal"), 0u);
}

TEST_F(Shell, PrinterDefaultsDialogWritesWindowsDefByteForByte) {
  WriteSettings();
  Start();
  // Copies taken before the dialog opens; the edits made on screen are repeated on them by hand to
  // get the expected file.
  PRINTERDEFAULTS expected = System()->printerDefaults;
  VIDEODEFAULTS video = System()->videoDefaults;
  // Esc keeps the record as it was; the file is rewritten unchanged.
  am::OnWindowOpen("PrinterDefaultsModal", [](plat::Hwnd d) {
    am::SetControlText(d, 3, "77");
    am::PressKey(plat::kVkEscape);
  });
  Choose(12801);
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(expected, video));
  // Accept takes the edits and the check boxes; letters read as 0.
  am::OnWindowOpen("PrinterDefaultsModal", [](plat::Hwnd d) {
    // Still 9, which shows that the 77 typed before Esc did not stay in the record.
    EXPECT_EQ(am::GetControl(d, 3).text, "9");
    am::SetControlText(d, 3, "7");
    am::SetControlText(d, 9, "3");
    am::SetControlText(d, 4, "abc");
    am::SetControlText(d, 11, "2");
    am::PressControl(d, 10);
    am::PressControl(d, 1);
  });
  Choose(12801);
  expected.leftMargin = 7;
  expected.topMargin = 3;
  expected.boxShading = 0;
  expected.textIndent = 2;
  // The box is pressed once, so the expected flag flips whatever the default was.
  expected.includeShading = expected.includeShading ? 0 : 1;
  EXPECT_EQ(System()->printerDefaults.leftMargin, 7);
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(expected, video));
}

TEST_F(Shell, VideoDefaultsDialogSelectsItemsAndWritesWindowsDef) {
  WriteSettings();
  Start();
  PRINTERDEFAULTS printer = System()->printerDefaults;
  VIDEODEFAULTS expected = System()->videoDefaults;
  int radioChecked = -1, sampleShown = 0;
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) {
    EXPECT_EQ(am::GetControl(d, 2).check, 1);
    am::PressControl(d, 5);
    // Packs two states into one number: 1 means that only the new item is marked, 10 only the old
    // one and 11 both.
    radioChecked = am::GetControl(d, 5).check + am::GetControl(d, 2).check * 10;
    // Counts visible windows that are neither dialogs nor the main window, which leaves the sample
    // window that the dialog opens beside itself.
    for (const auto& w : am::ListWindows()) sampleShown += w.visible && !w.dialog && w.hwnd != MainWindow->hwnd;
    am::PressControl(d, 2);  // Esc selects item 1, it does not cancel
    EXPECT_TRUE(am::FindDialog("VideoDefaultsModal"));
    am::PressControl(d, 1);
  });
  Choose(12802);
  EXPECT_EQ(radioChecked, 1);
  EXPECT_GE(sampleShown, 1);
  EXPECT_EQ(am::FindDialog("VideoDefaultsModal"), 0u);
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(printer, expected));
  int windows = 0;
  for (const auto& w : am::ListWindows()) windows += !w.dialog;
  EXPECT_EQ(windows, 1);  // the sample window is gone
}

TEST_F(Shell, ChosenFontsAndColoursStayInTheRecordsAtOnce) {
  WriteSettings();
  Start();
  FONTREC before = System()->printerDefaults.generalFont;
  int marginBefore = System()->printerDefaults.leftMargin;
  // Printer defaults: a new general font, then Esc: the font stays, the
  // edited margin does not.
  am::OnWindowOpen("PrinterDefaultsModal", [](plat::Hwnd d) {
    am::SetControlText(d, 3, "55");
    // The answer has to be prepared before the button is pressed, because the font dialog is modal
    // and the press returns only after it has closed.
    am::AnswerWhenOpensWithText("FontDialog", 1154, "20", 1);
    am::PressControl(d, 6);
    am::PressKey(plat::kVkEscape);
  });
  Choose(12801);
  EXPECT_NE(System()->printerDefaults.generalFont.height, before.height);
  EXPECT_EQ(System()->printerDefaults.leftMargin, marginBefore);
  // Display defaults: item 3's text and background colours.
  am::OnWindowOpen("VideoDefaultsModal", [](plat::Hwnd d) {
    // Item 1 has control 2, so control 4 is item 3, whose colours are checked below.
    am::PressControl(d, 4);
    am::OnWindowOpen("ColourDialog", [](plat::Hwnd c) {
      am::SetControlText(c, 706, "10");
      am::SetControlText(c, 707, "20");
      am::SetControlText(c, 708, "30");
      am::PressControl(c, 1);
    });
    am::PressControl(d, 12);
    // Registered only after the first colour dialog has closed, so that each of the two dialogs
    // meets its own answer.
    am::OnWindowOpen("ColourDialog", [](plat::Hwnd c) {
      am::SetControlText(c, 706, "1");
      am::SetControlText(c, 707, "2");
      am::SetControlText(c, 708, "3");
      am::PressControl(c, 2);  // cancelled: unchanged
    });
    am::PressControl(d, 13);
    am::PressControl(d, 1);
  });
  // Read before the menu choice, because the dialog has run and closed by the time Choose returns.
  COLOUR background = System()->videoDefaults.colours[3].background;
  Choose(12802);
  EXPECT_EQ(System()->videoDefaults.colours[3].foreground, (COLOUR{10, 20, 30}));
  EXPECT_EQ(System()->videoDefaults.colours[3].background, background);
  EXPECT_EQ(ReadBytes("Windows.def"),
            SettingsBytes(System()->printerDefaults, System()->videoDefaults));
}

TEST_F(Shell, AboutBoxEndsAfterTwentySecondsOrOnOK) {
  WriteSettings();
  Start();
  std::string texts;
  // This watcher reads the texts but presses nothing, so only the time limit can close the box.
  am::OnWindowOpen("SignOnModal", [&](plat::Hwnd d) {
    texts = am::GetControl(d, 2).text + "|" + am::GetControl(d, 3).text;
  });
  uint32_t t0 = plat::TickCount();
  // The choice returns only when the box has closed, so the ticks counted around it, in
  // milliseconds, measure how long it stood.
  Choose(12904);
  uint32_t waited = plat::TickCount() - t0;
  EXPECT_NE(texts.find("Version 6 Release 2.408"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Modified : 12.03.04"), std::string::npos) << texts;
  EXPECT_GE(waited, 20000u);
  EXPECT_LT(waited, 21000u);
  EXPECT_EQ(am::FindDialog("SignOnModal"), 0u);
  // Here the OK button is pressed, and the same measurement must fall short of the limit.
  am::AnswerWhenOpens("SignOnModal", 1);
  t0 = plat::TickCount();
  Choose(12904);
  EXPECT_LT(plat::TickCount() - t0, 20000u);
  EXPECT_EQ(am::FindDialog("SignOnModal"), 0u);
}

TEST_F(Shell, HelpTopicsAndReleaseNotesSayWhenTheyAreNotInstalled) {
  WriteSettings();
  Start();
  std::vector<std::string> boxes;
  // The false at the end goes with a watcher that has to answer both boxes of this test.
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
  // A request is recorded with the path from the preferences even when no such file exists.
  EXPECT_EQ(requests[0].file, "Help\\Tolvane.Hlp");
  // Installed notes are handed to the viewer without a message.
  WriteBytes("notes.txt", "Release notes\n");
  Choose(12902);
  EXPECT_EQ(boxes.size(), 2u);
  // A non-empty path means that the notes were found, and the count of boxes staying at 2 means
  // that no message came up.
  EXPECT_EQ(plat::RecordedHelpRequests().back().found.empty(), false);
}

TEST_F(Shell, SystemMenuItemsWithoutAFunctionDoNothing) {
  WriteSettings();
  Start();
  std::string settings = ReadBytes("Windows.def");
  size_t windows = am::ListWindows().size();
  for (int id : {12803, 12804, 12806}) {
    // Called directly with its result ignored, since Choose would fail the test if the menu
    // refused the item.
    am::ChooseMenuItem(MainWindow->hwnd, id);
    am::PumpPending();
  }
  EXPECT_EQ(am::ListWindows().size(), windows);
  EXPECT_EQ(ReadBytes("Windows.def"), settings);
  EXPECT_EQ(MacroRecordKey, -1);
}

TEST_F(Shell, ModulesMenuListsTheInstalledModulesAndStartsThemByPath) {
  WriteSettings();
  // Only the first two names may be offered. The others test that neither an unknown program nor
  // this program itself is listed, executable or not.
  for (const char* name : {"Lumbrel", "Tolvane", "evil.exe", "Brondel.exe"}) {
    WriteBytes(name, "#!/bin/sh\n");
    chmod(name, 0755);
  }
  WriteBytes("Brondel", "not executable");
  Start();
  std::vector<std::string> texts;
  // Preparing the menu again must replace its items; if they were appended, the last pass would
  // show them three times.
  for (int pass = 0; pass < 3; ++pass) {
    MainWindow->PrepareMenu(TheMainMenu);
    texts.clear();
    for (const auto& item : am::MenuStates(MainWindow->hwnd, 132)) texts.push_back(item.text);
  }
  // The order is fixed by the program, as it matches neither the alphabet nor the order in which
  // the files were made.
  EXPECT_EQ(texts, (std::vector<std::string>{"Tolvane", "Lumbrel"}));

  std::vector<std::string> started;
  // Takes the place of the real starter, so nothing is launched; returning 1 reports success.
  plat::SetProcessStarter([&](const std::string& path, const std::vector<std::string>& args, std::string*) {
    started.push_back(path + (args.empty() ? "" : " with arguments"));
    return 1;
  });
  // The second item starts the second module listed, by a path within the program folder and
  // without arguments.
  Choose(13202);
  EXPECT_EQ(started, (std::vector<std::string>{"./Lumbrel"}));
  // A start that fails is reported.
  std::string shown;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd d) {
    shown = am::GetControl(d, 2).text;
    am::PressControl(d, 1);
  });
  // Returning 0 reports failure; the error text may be unwanted, so the pointer is checked before
  // it is filled.
  plat::SetProcessStarter([](const std::string&, const std::vector<std::string>&, std::string* e) {
    if (e) *e = "no";
    return 0;
  });
  Choose(13201);
  EXPECT_NE(shown.find("Cannot start Tolvane"), std::string::npos) << shown;
}

TEST_F(Shell, DataFolderChangeNeedsATemplatesFolderAndRewritesTheSystemFile) {
  WriteSettings();
  mkdir("other", 0755);
  mkdir("plain", 0755);
  // This subfolder is the only difference between the two candidates, and it decides which one is
  // accepted.
  mkdir("other/Templates", 0755);
  Start();
  std::string qmx = ReadBytes("WINDOWS.QMX");
  std::vector<std::string> boxes;
  am::OnWindowOpen("InformationModal", [&](plat::Hwnd d) {
    boxes.push_back(am::GetControl(d, 2).text + am::GetControl(d, 3).text);
    am::PressControl(d, 1);
  }, false);
  // The dialog returns a file name, but only its folder counts, so "any" need not exist.
  am::AnswerWhenOpensWithText("FileDialog", 1152, folder + "/plain/any", 1);
  DoSystemMenu(12);
  EXPECT_STREQ(System()->GetDataFolder(), "data\\");
  // A refused folder must leave the system file unwritten as well as the setting unchanged.
  EXPECT_EQ(ReadBytes("WINDOWS.QMX"), qmx);
  am::AnswerWhenOpensWithText("FileDialog", 1152, folder + "/other/any", 1);
  DoSystemMenu(12);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("This is not an Tolvane Data Folder"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("Change of Data Location Completed"), std::string::npos) << boxes[1];
  std::string expectFolder = folder + "\\other\\";
  // The stored folder uses backslashes throughout and ends in one, while the test's own path has
  // forward slashes.
  for (char& c : expectFolder)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(System()->GetDataFolder()), expectFolder);
  std::string now = ReadBytes("WINDOWS.QMX");
  EXPECT_NE(now.find("\"" + expectFolder + "\"\r\n"), std::string::npos);
  // The neighbouring texts must survive the rewrite, as only the data folder line changes.
  EXPECT_NE(now.find("\"Acme\"\r\n\"Leeds\"\r\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Shell, FunctionKeyRecorderCapturesTypedCodesAndSaves) {
  WriteSettings();
  Start();
  am::KeyDown(plat::kVkShift);
  // Item 3 is the second key, slot 3 - 2 = 1, and holding Shift moves it on by a bank of 14 to
  // slot 15.
  SelectFunctionKey(3);  // Shift+F2
  am::KeyUp(plat::kVkShift);
  EXPECT_EQ(MacroRecordKey, 1 + 14);
  FunctionKeyMacros[15][0] = 'z';
  SelectFunctionKey(3);  // recording again empties the macro
  EXPECT_EQ(FunctionKeyMacros[1][0], 0);
  EXPECT_EQ(MacroRecordKey, 1);
  SelectFunctionKey(2);
  EXPECT_EQ(MacroRecordKey, 0);
  // Typed codes go to the window in front, so the main window must be there for the recorder to
  // receive them.
  plat::SetForegroundWindowTo(MainWindow->hwnd);
  am::TypeText("ab");
  am::PumpPending();
  EXPECT_STREQ(reinterpret_cast<const char*>(FunctionKeyMacros[0]), "ab");
  // Item 1 ends the recording, and the checks below show that it also saves the table without a
  // separate command.
  SelectFunctionKey(1);
  EXPECT_EQ(MacroRecordKey, -1);
  std::string saved = ReadBytes(kFunctionKeyFile);
  ASSERT_EQ(saved.size(), static_cast<size_t>(kMacroFileSize));
  // The length 3 is given so that the zero byte ending the macro is compared too.
  EXPECT_EQ(saved.substr(0, 3), std::string("ab\0", 3));
  // The table is global and would carry the recorded macro into later tests.
  std::memset(FunctionKeyMacros, 0, sizeof FunctionKeyMacros);
}

}  // namespace

namespace {

TEST_F(Shell, CalculatorTakesTypedOperators) {
  WriteSettings();
  Start();
  Choose(12807);
  auto* calc = static_cast<CALCULATOR*>(CalculatorWindow);
  ASSERT_TRUE(calc);
  plat::Hwnd d = calc->hwnd;
  for (int id : {6, 12}) am::PressControl(d, id);
  // Unlike the button presses before it, typed text needs the focus, so the entry line is given it
  // first.
  am::FocusControl(d, 36);
  am::PumpPending();
  EXPECT_TRUE(am::GetControl(d, 36).focused);
  EXPECT_EQ(plat::GetForegroundWindow(), d);
  am::TypeText("1");
  am::PumpPending();
  EXPECT_EQ(am::GetControl(d, 36).text, "1");
  // The entry grows to 12 and the plus sign applies it to X at once: 6 + 12 = 18. The next
  // operator gives 18 / 4 = 4.5.
  am::TypeText("2+");
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "18.0");
  am::TypeText("4/");
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "4.5");
  EXPECT_EQ(am::GetControl(d, 35).text, "4.50");
  // Enter takes the entry line as X.
  am::TypeText("2500");
  am::PressKey(plat::kVkReturn);
  am::PumpPending();
  // X takes the text exactly as typed, with no decimals; only the display line adds the separator
  // and the two places.
  EXPECT_STREQ(calc->xText, "2500");
  EXPECT_EQ(am::GetControl(d, 35).text, "2,500.00");
  EXPECT_STREQ(calc->yText, "");
}

}  // namespace

namespace {

TEST_F(Shell, ReportsUsePrinterSettingsInRangeWhileTheFileKeepsThem) {
  mkdir("data", 0755);
  PRINTERDEFAULTS p;
  // Three values out of range and one within it: reports must see 25, 0 and 0 for the first three
  // and the top margin 5 unchanged.
  p.boxShading = 40;
  p.leftMargin = -3;
  p.textIndent = -1;
  p.topMargin = 5;
  VIDEODEFAULTS v;
  SYSFILE("Windows.def", &p, &v, 0);
  std::string stored = ReadBytes("Windows.def");
  Start();
  EXPECT_EQ(PrinterDefaults().boxShading, 25);
  EXPECT_EQ(PrinterDefaults().leftMargin, 0);
  EXPECT_EQ(PrinterDefaults().textIndent, 0);
  EXPECT_EQ(PrinterDefaults().topMargin, 5);
  // The record read from the file keeps 40, so saving the settings again would not silently alter
  // what the user stored.
  EXPECT_EQ(System()->printerDefaults.boxShading, 40);
  // The dialog shows and stores what the file holds; the reports follow.
  am::OnWindowOpen("PrinterDefaultsModal", [](plat::Hwnd d) {
    EXPECT_EQ(am::GetControl(d, 4).text, "40");
    am::SetControlText(d, 4, "12");
    am::PressControl(d, 1);
  });
  Choose(12801);
  EXPECT_EQ(PrinterDefaults().boxShading, 12);
  // p still holds the other out-of-range values, so the comparison shows that the dialog changed
  // the shading alone.
  p.boxShading = 12;
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(p, v));
  EXPECT_NE(ReadBytes("Windows.def"), stored);
}

}  // namespace

namespace {

TEST_F(Shell, ModulesMenuWithNoModuleInstalledOffersNothing) {
  WriteSettings();
  Start();
  MainWindow->PrepareMenu(TheMainMenu);
  auto items = am::MenuStates(MainWindow->hwnd, 132);
  // The menu keeps one greyed item in place of being empty.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].grayed);
  int starts = 0;
  plat::SetProcessStarter([&](const std::string&, const std::vector<std::string>&, std::string*) {
    ++starts;
    return 1;
  });
  // Goes past the greyed item and asks for the first module directly; it must refuse before
  // reaching the starter.
  EXPECT_EQ(RunModule(TheMainMenu, 1), 0);
  EXPECT_EQ(starts, 0);
}

}  // namespace

namespace {

TEST_F(Shell, LowerLayersReachTheSystemsRecordsAndMenusThroughTheSettingsServices) {
  // Before the start there is no system object, so the services answer with an empty folder and
  // refuse to write.
  EXPECT_STREQ(SystemServices().DataFolder(), "");
  EXPECT_EQ(SystemServices().WriteSettingsFile(), 0);
  // The address of the record served while no system runs, kept to check at the end that the exit
  // goes back to it.
  VIDEODEFAULTS* standIn = &VideoDefaults();
  WriteSettings();
  Start();
  // Addresses are compared, not values: a copy would let edits made in the lower layers miss the
  // record that gets saved.
  EXPECT_EQ(&VideoDefaults(), &System()->videoDefaults);
  EXPECT_EQ(&Preferences(), System()->preferences.get());
  EXPECT_EQ(&SearchState(), &System()->search);
  EXPECT_STREQ(SystemServices().DataFolder(), "data\\");
  EXPECT_STREQ(SystemServices().ClipFolder(), "data\\Clipfiles\\");
  EXPECT_STREQ(SystemServices().FirstText(), "Acme");
  // "Set Default Window Size" stores a placement and writes the file.
  VideoDefaults().placements[0][0] = 17;
  ASSERT_EQ(SystemServices().WriteSettingsFile(), 1);
  PRINTERDEFAULTS p;
  VIDEODEFAULTS v;
  // The file exists, so this reads it into fresh records and proves that the 17 reached the disk.
  SYSFILE check("Windows.def", &p, &v, 0);
  EXPECT_EQ(v.placements[0][0], 17);
  // The worksheet menus pass menus 128 and 129 on the same way.
  SystemServices().SystemMenu(7);
  EXPECT_TRUE(CalculatorWindow);
  // Prepared first, or the box opened by the help menu would stand until its time limit.
  am::AnswerWhenOpens("SignOnModal", 1);
  SystemServices().HelpMenu(4);
  // Ended here and not left to the fixture, because the checks that follow are about the state
  // after the exit, with the calculator still open when it began.
  EndModule();
  EXPECT_EQ(&VideoDefaults(), standIn);
  EXPECT_EQ(CalculatorWindow, nullptr);
}

}  // namespace
