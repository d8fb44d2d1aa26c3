// The project's clip-file set: names of the files and of a chosen set (a
// table), the choice dialog, and an export imported into a new project
// giving the same sheets; a folder holding two sets imports the chosen one.
#include "project/clip_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "export_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "support/decimal_comma_locale.h"
#include "ui/window_table.h"
#include "worksheet/fmt.h"

namespace {

namespace am = plat::automation;
namespace fs = std::filesystem;

TEST(ClipFileNames, SectionIndexes) {
  const struct {
    int section;
    const char* name;
  } cases[] = {{1, "J00.csv"}, {10, "J09.csv"}, {100, "J99.csv"}, {101, "J100.csv"}, {120, "J119.csv"}};
  for (const auto& c : cases) EXPECT_EQ(clipfiles::SectionFileName("J", c.section), c.name) << c.section;
}

TEST(ClipFileNames, TheChosenFilesSet) {
  testsupport::TempFolder folder("clipnames");
  const std::string f = folder.Path() + "/";
  // Two complete sets, J and JOB2, and an unmarked one, K.
  for (const char* name : {"J00.csv", "J100.csv", "Jctl.csv", "JOB200.csv", "JOB2sl.csv", "JOB2ctl.csv", "K00.csv",
                           "K05.csv", "HSE2400.csv", "HSE24sl.csv"})
    folder.Put(name, "");
  const struct {
    const char* chosen;
    const char* base;
  } cases[] = {{"J00.csv", "J"},         {"J100.csv", "J"},       {"Jctl.csv", "J"},  {"JOB200.csv", "JOB2"},
               {"JOB2sl.csv", "JOB2"},   {"K05.csv", "K"},        {"K00.csv", "K"},   {"HSE2400.csv", "HSE24"},
               {"notes.txt", ""},        {"ctl.csv", ""},         {"05.csv", ""},     {"K5.csv", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(clipfiles::SetBaseName(f + c.chosen), *c.base ? f + c.base : std::string()) << c.chosen;
}

class ClipFilesTest : public billtest::BillTest {
 protected:
  void SetUp() override {
    billtest::BillTest::SetUp();
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    ResetWindowTable();
    SetBackupHost(&files);
    clip.ImportAnswer = 1;
    // The import saves its "Untitled" template under the data folder.
    clip.Data = root;
    fs::create_directories(root + "Clipfiles");
  }
  void TearDown() override {
    am::ClearWatchers();
    SetBackupHost(nullptr);
    billtest::BillTest::TearDown();
    ResetWindowTable();
    plat::StopPlatform();
  }
  // Every row of every named section as text; a recalculated empty cost
  // ("0.0") reads as empty, as the bill-item reader reads it.
  std::string Sheets(PROJECT* p) {
    std::string out;
    for (int n = 1; n <= p->SectionCount(); ++n) {
      if (p->SectionCode(n).empty()) continue;
      EWS sheet(p, -1, n);
      if (!sheet.Open(RF_READ)) continue;
      out += "[" + p->SectionCode(n) + "]\n";
      for (int r = 1; r <= sheet.Rows; ++r) {
        for (int c = 1; c <= sheet.Parms.Columns(); ++c) {
          const std::string text = sheet.PeekCell(r, c);
          out += (text == "0.0" ? std::string() : text) + "|";
        }
        out += "\n";
      }
      sheet.Close();
    }
    return out;
  }
  RECORDINGBACKUPHOST files;
};

TEST_F(ClipFilesTest, DialogStartsWithEveryBoxChecked) {
  int checks = 0, linkedVisible = -1;
  am::OnWindowOpen("ProjectClipfileModal", [&](plat::Hwnd h) {
    for (int id = 3; id <= 5; ++id) checks += am::GetControl(h, id).check;
    linkedVisible = am::GetControl(h, 3).visible;
    am::PressControl(h, 1);
  });
  PROJECTCLIPFILEMODAL dialog(0);
  EXPECT_EQ(dialog.Run(), 1);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(linkedVisible, 1);
  EXPECT_EQ(dialog.LinkedSheets() + dialog.SectionList() + dialog.ResourceCodes(), 3);
  am::AnswerWhenOpens("ProjectClipfileModal", 2);
  PROJECTCLIPFILEMODAL import(1);
  EXPECT_FALSE(am::GetControl(am::FindDialog("ProjectClipfileModal"), 3).visible);
  EXPECT_EQ(import.Run(), 2);
}

TEST_F(ClipFilesTest, ExportThenImportIntoANewProjectGivesTheSameSheets) {
  ASSERT_TRUE(MakeProject(exporttest::Sections()));
  const std::string before = Sheets(project);
  // Outside the project's data folder, which the second project replaces.
  testsupport::TempFolder sets("clipsets");
  const std::string dataset = sets.Path() + "/Set1";
  files.SavePaths = {dataset};
  am::AnswerWhenOpens("ProjectClipfileModal", 1);
  ASSERT_EQ(project->ExportClipFiles(), 1);
  for (const char* name : {"BILL00.csv", "BILL01.csv", "BILL02.csv", "BILLsl.csv", "BILLrc.csv", "BILLctl.csv"})
    EXPECT_TRUE(fs::exists(dataset + "/" + name)) << name;
  EXPECT_EQ(project->LockMode, CONTROLLOCK::kShared);
  EXPECT_EQ(project->ExportLinkedSheets, 1);
  for (const char* name : {"BILL00.csv", "BILL01.csv", "BILLsl.csv"}) {
    const std::string bytes = testsupport::ReadWholeFile(dataset + "/" + name);
    EXPECT_EQ(bytes, exporttest::Golden(std::string("clip_") + name, bytes)) << name;
  }
  {
    // The same set under a decimal-comma locale.
    testsupport::DecimalCommaLocale comma;
    if (comma.Name()) {
      files.SavePaths = {sets.Path() + "/Comma"};
      am::AnswerWhenOpens("ProjectClipfileModal", 1);
      ASSERT_EQ(project->ExportClipFiles(), 1);
      for (const char* name : {"BILL00.csv", "BILLsl.csv", "BILLrc.csv"})
        EXPECT_EQ(testsupport::ReadWholeFile(sets.Path() + "/Comma/" + name),
                  testsupport::ReadWholeFile(dataset + "/" + name))
            << name;
    }
  }

  // A new project of the same template, empty: the set goes into it.
  TearDown();
  SetUp();
  ASSERT_TRUE(MakeProject({{"", "", {}}}));
  files.OpenPaths = {dataset + "/BILL01.csv"};
  am::AnswerWhenOpens("ProjectClipfileModal", 1);
  ASSERT_EQ(project->ImportClipFiles(), 1);
  // The set's sections come first; the new project's own empty row follows.
  ASSERT_GE(project->SectionCount(), 3);
  EXPECT_EQ(project->SectionCode(1), "A1");
  EXPECT_EQ(project->SectionCode(3), "C3");
  EXPECT_EQ(Sheets(project), before);
  EXPECT_FALSE(Ended());
}

TEST_F(ClipFilesTest, LinkedSheetsGoWithTheirCellsOnlyWhenAsked) {
  fixture::ITEM built = billtest::Item("W", 4, 0, "m2");
  built.RateWorkup = {{"R1", 2}, {"R2", 3}};
  ASSERT_TRUE(MakeProject({{"S", "Workups", {built}}}));
  testsupport::TempFolder sets("clipsets");
  std::string with, without;
  for (int linked : {1, 0}) {
    const std::string dataset = sets.Path() + (linked ? "/With" : "/Without");
    files.SavePaths = {dataset};
    am::OnWindowOpen("ProjectClipfileModal", [&](plat::Hwnd h) {
      if (!linked) am::PressControl(h, 3);
      am::PressControl(h, 1);
    });
    ASSERT_EQ(project->ExportClipFiles(), 1);
    (linked ? with : without) = testsupport::ReadWholeFile(dataset + "/BILL00.csv");
    EXPECT_EQ(project->ExportLinkedSheets, 1);
  }
  // With the workup: its link stays in the cell and its rows follow.
  EXPECT_NE(with.find("\"`"), std::string::npos) << with;
  EXPECT_NE(with.find("R2"), std::string::npos) << with;
  // Without: the cell holds the rate's value and no workup rows follow.
  EXPECT_EQ(without.find("\"`"), std::string::npos) << without;
  EXPECT_EQ(without.find("R2"), std::string::npos) << without;
  EXPECT_NE(without.find("\"32"), std::string::npos) << without;
}

TEST_F(ClipFilesTest, AFolderOfTwoSetsImportsTheChosenOne) {
  ASSERT_TRUE(MakeProject(exporttest::Sections()));
  testsupport::TempFolder sets("clipsets");
  const std::string dataset = sets.Path() + "/Both";
  files.SavePaths = {dataset};
  am::AnswerWhenOpens("ProjectClipfileModal", 1);
  ASSERT_EQ(project->ExportClipFiles(), 1);
  // A second complete set beside it, of job "BILL2", with other codes.
  sets.Put("Both/BILL200.csv", testsupport::ReadWholeFile(dataset + "/BILL00.csv"));
  sets.Put("Both/BILL2sl.csv", "\"Z9\",\"Second set\",\"\",\"\",\"\",\r\n");
  sets.Put("Both/BILL2ctl.csv", "");
  for (const char* chosen : {"BILL200.csv", "BILL01.csv"}) {
    SCOPED_TRACE(chosen);
    TearDown();
    SetUp();
    ASSERT_TRUE(MakeProject({{"", "", {}}}));
    files.OpenPaths = {dataset + "/" + chosen};
    am::AnswerWhenOpens("ProjectClipfileModal", 1);
    ASSERT_EQ(project->ImportClipFiles(), 1);
    EXPECT_EQ(project->SectionCode(1), std::string(chosen) == "BILL200.csv" ? "Z9" : "A1");
  }
}

TEST_F(ClipFilesTest, CancelledDialogWritesNothingAndAFailedSectionLeavesNoMarker) {
  ASSERT_TRUE(MakeProject(exporttest::Sections()));
  const std::string dataset = root + "Clipfiles/Set2";
  files.SavePaths = {dataset};
  am::AnswerWhenOpens("ProjectClipfileModal", 2);
  EXPECT_EQ(project->ExportClipFiles(), 1);
  EXPECT_FALSE(fs::exists(dataset));
  files.SavePaths = {""};
  EXPECT_EQ(project->ExportClipFiles(), 0);
  // A section file that cannot be written: reported, and the set is not
  // marked complete.
  fs::create_directories(dataset + "/BILL01.csv");
  files.SavePaths = {dataset};
  am::AnswerWhenOpens("ProjectClipfileModal", 1);
  EXPECT_EQ(project->ExportClipFiles(), 1);
  EXPECT_EQ(Errors("'Caf\xE9 works',cannot be exported as it,is unavailable"), 1);
  EXPECT_FALSE(fs::exists(dataset + "/BILLctl.csv"));
}

}  // namespace
