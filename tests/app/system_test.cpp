// The system object: the system file "WINDOWS.QMX" read and rewritten
// byte for byte, and in the running program the open-projects list that the
// exit records and the next start reopens, and the printer defaults the
// reports take from the settings file.
#include "shell_fixture.h"

namespace {

using apptest::Exists;
using apptest::ReadBytes;
using apptest::SettingsFiles;
using apptest::Shell;
using apptest::WriteBytes;
namespace am = plat::automation;

// A full round trip in three runs: each start reads the list file into slots, and each exit writes
// the slots back to it, so every run begins with what the previous one left.
TEST_F(Shell, ExitRecordsOpenProjectsInSlotOrderAndTheNextStartReopensThem) {
  WriteSettings();
  for (const char* j : {"JOB1", "JOB2", "JOB3"}) MakeProject(j);
  // Six lines give two projects. The entry with a folder part and the one that has no project
  // behind it are passed over without using up a slot, so JOB2 lands in slot 1, right after JOB1.
  WriteBytes("Estimate.v6", "\"JOB1\"\r\n\"..\\JOB3\"\r\n\"MISSING\"\r\n\"JOB2\"\r\n\"\"\r\n\"JOB3\"\r\n");
  Start();
  EXPECT_EQ(JobOf(0), "JOB1");
  EXPECT_EQ(JobOf(1), "JOB2");
  EXPECT_EQ(JobOf(2), "");  // the lines after the empty one are not read
  EXPECT_EQ(CurrentProject, OpenProjects[1]);
  // Close slot 0; the next project opened takes it.
  PROJECT* first = OpenProjects[0];
  projects.CloseProject(first);
  ASSERT_EQ(projects.OpenProject("JOB3", 1), 1);
  EXPECT_EQ(JobOf(0), "JOB3");
  EndModule();
  // JOB3 was opened after JOB2 but sits in slot 0, so it is written first.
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
  // The free slot 0 must not be written as an empty line: that would end the list when it is read,
  // and JOB2 would not be reopened.
  EXPECT_EQ(ReadBytes("Estimate.v6"), "\"JOB2\"\r\n");
  // No project open at exit: no list.
  ResetWindowTable();
  Start();
  // JOB2 left from slot 1 but returns in slot 0, because the list keeps the order and not the slot
  // numbers.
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
  // Cleared so that the count below covers only what the exit closes.
  projects.Calls.clear();
  // The new list is first written to a file of its own. Failing only the opening of that file
  // leaves the old list as it was.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kOpen && path.find("Estimate.v6.new") != std::string_view::npos;
  });
  EndModule();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(projects.CallsOf("close").size(), 1u);
  EXPECT_EQ(OpenProjects[0], nullptr);
  EXPECT_EQ(ReadBytes("Estimate.v6"), "\"JOB1\"\r\n");
}

TEST_F(Shell, ReportsUsePrinterSettingsInRangeWhileTheFileKeepsThem) {
  mkdir("data", 0755);
  PRINTERDEFAULTS p;
  // Three values out of range and one, the top margin of 5, that has to come through unchanged.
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
  EXPECT_EQ(System()->printerDefaults.boxShading, 40);
  // The dialog shows and stores what the file holds; the reports follow.
  am::OnWindowOpen("PrinterDefaultsModal", [](plat::Hwnd d) {
    EXPECT_EQ(am::GetControl(d, 4).text, "40");
    am::SetControlText(d, 4, "12");
    am::PressControl(d, 1);
  });
  // The dialog is answered while this call runs, so its watcher has to be set beforehand.
  Choose(12801);
  EXPECT_EQ(PrinterDefaults().boxShading, 12);
  p.boxShading = 12;
  // Only the shading differs: p still holds the margin of -3 and the indent of -1, so storing from
  // the dialog must not write the corrected values.
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(p, v));
  EXPECT_NE(ReadBytes("Windows.def"), stored);
}

TEST_F(SettingsFiles, SystemFileKeepsTheLinesItDoesNotUse) {
  std::string lines;
  // Entry 0 is a filler, so that an index equals its line number in the file: 5 is the data
  // folder, 8 and 9 the two texts.
  const char* given[17] = {"", "\"Line one\"", "two", "three", "four", "\"C:\\JOBS\\\"", "six", "seven",
                           "\"Acme Surveyors\",extra", "\"Leeds\"", "ten", "eleven", "twelve", "thirteen",
                           "\"fourteen\"", "fifteen", "\"Quoted sixteen\""};
  for (int i = 1; i <= 16; ++i) lines += std::string(given[i]) + "\r\n";
  WriteBytes("WINDOWS.QMX", lines);
  SYSTEM s;
  ASSERT_EQ(s.ReadSystemFile("WINDOWS.QMX"), 1);
  EXPECT_STREQ(s.GetDataFolder(), "C:\\JOBS\\");
  EXPECT_STREQ(s.templatesFolder, "C:\\JOBS\\Templates\\");
  EXPECT_STREQ(s.firstText, "Acme Surveyors");
  EXPECT_STREQ(s.secondText, "Leeds");
  EXPECT_STREQ(s.line16Text, "Quoted sixteen");
  ASSERT_EQ(s.WriteSystemFile("WINDOWS.QMX"), 1);
  std::string expected = lines;
  expected.replace(expected.find("\"Acme Surveyors\",extra"), 22, "\"Acme Surveyors\"");
  expected.replace(expected.find("\"Quoted sixteen\""), 16, "Quoted sixteen");
  EXPECT_EQ(ReadBytes("WINDOWS.QMX"), expected);
}

TEST_F(SettingsFiles, SystemFileMissingShortOrLongFields) {
  SYSTEM s;
  EXPECT_EQ(s.ReadSystemFile("WINDOWS.QMX"), 0);
  EXPECT_STREQ(s.GetDataFolder(), "");
  // Only five lines: the 80 characters of the first are cut to 29, and the fields of the lines
  // that are not there stay empty.
  WriteBytes("WINDOWS.QMX", "\"" + std::string(80, 'x') + "\"\r\n\r\n\r\n\r\n\"D:\\D\\\"\r\n");
  ASSERT_EQ(s.ReadSystemFile("WINDOWS.QMX"), 1);
  EXPECT_EQ(std::strlen(s.line1Text), 29u);
  EXPECT_STREQ(s.GetDataFolder(), "D:\\D\\");
  EXPECT_STREQ(s.firstText, "");
  // A rewrite that cannot be made leaves the old file and says so.
  std::string before = ReadBytes("WINDOWS.QMX");
  ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 800, 600));
  std::string shown;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd d) {
    shown = am::GetControl(d, 2).text + "|" + am::GetControl(d, 3).text;
    am::PressControl(d, 1);
  });
  // The rewrite reaches its final name by a rename, so failing that step leaves the old file
  // whole.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  EXPECT_EQ(s.WriteSystemFile("WINDOWS.QMX"), 0);
  plat::SetFileFaultHook(nullptr);
  // The watcher refers to the local string, so it must not outlive this test.
  am::ClearWatchers();
  plat::StopPlatform();
  EXPECT_NE(shown.find("'QMX' File unavailable"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Cannot Continue"), std::string::npos) << shown;
  EXPECT_EQ(ReadBytes("WINDOWS.QMX"), before);
}

}  // namespace
