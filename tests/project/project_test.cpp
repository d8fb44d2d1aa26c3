// The project object over the demonstration project: loading the files,
// the slots and the current project, flag files and the lock toggle,
// sections and their totals, decimals and categories, the schedule
// register, and the engine reaching its project.
#include <cctype>
#include "project/project.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/currencies.h"
#include "project/project_windows.h"
#include "project/subcategories.h"
#include "project_fixture.h"
#include "worksheet/fmt.h"
#include "worksheet/formula_internal.h"
#include "worksheet/schedule.h"

namespace {

using projecttest::ReadBytes;
using projecttest::WriteBytes;

// The demonstration files are on disk before a test body runs, but no project is loaded yet, so a
// test can remove or replace files first and then call Load().
class ProjectObjectTest : public projecttest::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    WriteDemo();
  }
};

TEST_F(ProjectObjectTest, LoadReadsTheFolderAndBecomesCurrent) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Slot, 0);
  EXPECT_EQ(OpenProjects[0], p);
  EXPECT_EQ(CurrentProject, p);
  EXPECT_EQ(p->LockMode, 3);
  EXPECT_EQ(std::string(p->FolderText), Folder());
  EXPECT_EQ(std::string(p->SchedulesFolderText), Folder() + "SCHEDULES/");
  // The path is the folder, the job code, a dot and the given name, here "DEMO." and "DEFAULTS".
  EXPECT_EQ(p->MakeProjectFilePath("DEFAULTS"), Folder() + "DEMO.DEFAULTS");
  EXPECT_STREQ(p->Defaults.Title, "Demonstration Office Building");
  EXPECT_DOUBLE_EQ(p->Release_, 2.408);
  EXPECT_EQ(p->SectionCount(), 3);
  EXPECT_EQ(p->SectionCode(2), "B");
  EXPECT_EQ(p->SectionName(3), "Superstructure");
  EXPECT_STREQ(p->SectionTitle(1), "Section 'A'-'Preliminaries'");
  EXPECT_EQ(p->ExportLinkedSheets, 1);
  EXPECT_NE(p->EstimateTemplate, nullptr);
  EXPECT_GT(p->COSTcol, 0);
  // Its own library, opened without a hold, and the setting written.
  ASSERT_NE(p->Library, nullptr);
  EXPECT_EQ(p->Library->LockMode, 0);
  EXPECT_EQ(p->UsesExternalLibrary, 0);
  // With no external library in use, Resources points at the same object as OwnResources, not at a
  // copy.
  EXPECT_EQ(p->Resources, p->OwnResources);
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.MRC"), "\"DEMO\"\r\n");
  EXPECT_TRUE(plat::Exists(Folder() + "RATES"));
  EXPECT_TRUE(plat::Exists(Folder() + "Vetting"));
  EXPECT_FALSE(p->FlagFileExists("NoDistributions"));
  // The engine's record length: the larger of the two workup files'.
  PARMS q, r;
  q.SetFileName((Folder() + "DEMO.QUANTITYPARMS").c_str());
  r.SetFileName((Folder() + "DEMO.RATEPARMS").c_str());
  ASSERT_TRUE(q.Load() && r.Load());
  EXPECT_EQ(p->RecordLength(), std::max<int>(q.recordLength, r.recordLength));
  EXPECT_EQ(p->WorkupRecordLength(), p->RecordLength());
}

TEST_F(ProjectObjectTest, MissingDefaultsAreWrittenAndCorrectionsApplied) {
  std::filesystem::remove(Folder() + "DEMO.DEFAULTS");
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.DEFAULTS"), projecttest::kFreshDefaults);
  // The first project is closed and deleted before its DEFAULTS is rewritten, so the second Load
  // has to take its values from the file.
  p->CloseFiles();
  delete p;
  // Line 22 read as 0 gives three passes, an empty line 27 "SECTION".
  std::string d = projecttest::kFreshDefaults;
  // The long pattern picks out the "3" line that two "0" lines follow. Just the first five
  // characters, the "3" with its line ends, are replaced, so the number of lines stays the same.
  // If the text were not found, replace would throw std::out_of_range.
  d.replace(d.find("\r\n3\r\n0\r\n0\r\n"), 5, "\r\n0\r\n");
  // The seven letters go but the line end stays, so the line is empty and the lines after it keep
  // their places.
  d.replace(d.find("SECTION"), 7, "");
  WriteBytes(Folder() + "DEMO.DEFAULTS", d);
  WriteBytes(Folder() + "DEMO.Currencies", projecttest::kCurrencies);
  WriteBytes(Folder() + "DEMO.Variables", projecttest::kVariables);
  p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Defaults.CompositePasses, 3);
  EXPECT_STREQ(p->Defaults.SectionWord, "SECTION");
  EXPECT_EQ(p->MultiCurrency, 1);
  EXPECT_EQ(p->Currencies->IndexOf("EUR"), 10);
  ASSERT_EQ(p->Variables.size(), 3u);
  // Writing the defaults deletes "NoDistributions" even without a change.
  p->SetFlagFile(PROJECT::kNoDistributions, 0);
  // The flag must be seen to exist first, or its absence after WriteDefaults would prove nothing.
  ASSERT_TRUE(p->FlagFileExists("NoDistributions"));
  EXPECT_EQ(ReadBytes(Folder() + "NoDistributions"), "0\r\n0\r\n");
  ASSERT_TRUE(p->WriteDefaults());
  EXPECT_FALSE(p->FlagFileExists("NoDistributions"));
}

TEST_F(ProjectObjectTest, SlotsHoldFiveAndFindingIgnoresCase) {
  std::vector<std::unique_ptr<PROJECT>> made;
  // The projects are constructed without Load, as registering a slot needs no open files.
  for (int i = 0; i < 6; ++i) {
    made.push_back(std::make_unique<PROJECT>(("J" + std::to_string(i)).c_str(), root.c_str()));
    // The sixth project finds no free slot: RegisterSlot returns 0 and Slot keeps -1.
    EXPECT_EQ(made.back()->RegisterSlot(), i < 5 ? 1 : 0) << i;
  }
  EXPECT_EQ(made[4]->Slot, 4);
  EXPECT_EQ(made[5]->Slot, -1);
  EXPECT_EQ(FindOpenProject("j3"), 3);
  EXPECT_EQ(FindOpenProject("J3"), 3);
  // J5 exists as an object but holds no slot, and the search goes by slots, so it is not found.
  EXPECT_EQ(FindOpenProject("J5"), -1);
  // J2 is made current so that clearing its slot has to choose a successor. The choice falls on J4
  // in slot 4, not on a neighbour in slot 1 or 3.
  made[2]->Activate();
  EXPECT_EQ(CurrentProject, made[2].get());
  // Closing the current project makes the highest other one current.
  made[2]->ClearSlot();
  EXPECT_EQ(OpenProjects[2], nullptr);
  EXPECT_EQ(CurrentProject, made[4].get());
  // Slot 2 is the one free place now, so the project refused earlier gets it.
  EXPECT_TRUE(made[5]->RegisterSlot());
  EXPECT_EQ(made[5]->Slot, 2);
  // Destroying a project has to empty its slot without an explicit ClearSlot. Otherwise
  // OpenProjects and CurrentProject would keep pointers to deleted objects.
  made.clear();
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CurrentProject, nullptr);
}

TEST_F(ProjectObjectTest, ToggleLockTwiceLeavesNoFlagAndTheProjectOpen) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ToggleLock(p), 1);
  // After each toggle the project is taken afresh from CurrentProject and the old pointer is not
  // used again, so the test holds whether or not the toggle replaces the object.
  PROJECT* locked = CurrentProject;
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->Locked, 1);
  EXPECT_TRUE(locked->FlagFileExists("ProjectLocked"));
  EXPECT_EQ(locked->ReadOnly(), 1);
  EXPECT_EQ(locked->SectionList->ReadOnly, 1);
  // ToggleLock returns the new state: 1 when it has locked the project, 0 when it has unlocked it.
  EXPECT_EQ(ToggleLock(locked), 0);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(CurrentProject->Locked, 0);
  EXPECT_FALSE(plat::Exists(Folder() + "ProjectLocked"));
  EXPECT_EQ(FindOpenProject("DEMO"), CurrentProject->Slot);
}

TEST_F(ProjectObjectTest, FlagFilesByKind) {
  PROJECT p("DEMO", root.c_str());
  for (int kind = 1; kind <= 4; ++kind) {
    // The second argument works the opposite way to what one might expect: 0 creates the flag file
    // and 1 removes it.
    p.SetFlagFile(kind, 0);
    EXPECT_TRUE(p.FlagFileExists(PROJECT::FlagFileName(kind))) << kind;
    p.SetFlagFile(kind, 1);
    EXPECT_FALSE(p.FlagFileExists(PROJECT::FlagFileName(kind))) << kind;
  }
  p.SetFlagFile(2, 1);  // a missing file is no error
  p.SetFlagFile(9, 0);  // no such kind: nothing
  EXPECT_FALSE(p.FlagFileExists(""));
}

TEST_F(ProjectObjectTest, SectionTotalsFollowOneRuleOpenOrNot) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  const int cost = p->COSTcol;
  // The cost column of section 1 adds up to 2500 + 2220 = 4720.
  EXPECT_DOUBLE_EQ(p->SectionColumnTotal(1, cost), 2500 + 120 * 18.5);
  // Column 0 stands for no column, and its total is 0 rather than an error.
  EXPECT_DOUBLE_EQ(p->SectionColumnTotal(1, 0), 0);
  // The sheet's own figure, with a factor stored with it.
  {
    EWS sheet(p, 0, 2);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    sheet.Factor = 4;
    const double shown = sheet.ColumnTotal(cost);
    // The sheet is closed before the project is asked for the total, so the project has to work
    // from the stored section, with the factor of 4 in it.
    sheet.Close();
    // A figure other than 0 is required, or the comparison below could be met by two empty totals.
    EXPECT_NE(shown, 0);
    EXPECT_DOUBLE_EQ(p->SectionColumnTotal(2, cost), shown);
  }
  // After the update ProjectTotal must equal the sum of the stored section totals, and an empty
  // TimeStamp file must be there.
  p->UpdateTotals(0);
  double sum = 0;
  for (int k = 1; k <= 3; ++k) sum += p->StoredSectionTotal(k);
  EXPECT_DOUBLE_EQ(p->ProjectTotal, sum);
  EXPECT_TRUE(plat::Exists(Folder() + "DEMO.TimeStamp"));
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.TimeStamp"), "");
  // A missing file gives 0; suppressed totals are all 0.
  std::filesystem::remove(Folder() + "DEMO.b0");
  EXPECT_DOUBLE_EQ(p->SectionTotal(1, 0), 0);
  // ProjectTotal was filled by the earlier update, so the 0 expected below shows that suppressing
  // totals clears it and does not just skip the calculation.
  p->SuppressTotals = 1;
  p->UpdateTotals(1);
  EXPECT_DOUBLE_EQ(p->ProjectTotal, 0);
}

TEST_F(ProjectObjectTest, SectionFilesAndTheirNames) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  // Sections count from 1 but their file extensions from 0: section 1 is b0 and section 500 is
  // b499.
  EXPECT_EQ(p->SectionFilePath(1), Folder() + "DEMO.b0");
  EXPECT_EQ(p->SectionFilePath(500), Folder() + "DEMO.b499");
  EXPECT_TRUE(p->SectionFileExists(3));
  EXPECT_FALSE(p->SectionFileExists(4));
  // Names compared without regard to case.
  std::filesystem::rename(Folder() + "DEMO.b2", Folder() + "DEMO.B2");
  EXPECT_TRUE(p->SectionFileExists(3));
  EXPECT_EQ(p->AnySectionHasData(), 1);
  for (const char* f : {"DEMO.b0", "DEMO.b1"}) std::filesystem::remove(Folder() + f);
  EXPECT_EQ(p->AnySectionHasData(), 1);  // only the last section's file left
  std::filesystem::remove(Folder() + "DEMO.B2");
  EXPECT_EQ(p->AnySectionHasData(), 0);
  // All section files are gone by now, yet the range is still 1 to 3: which sections are named
  // does not depend on their files.
  EXPECT_EQ(p->FirstNamedSection(), 1);
  EXPECT_EQ(p->LastNamedSection(), 3);
}

TEST_F(ProjectObjectTest, CategoryIndexAndDecimalsAsTables) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  struct CATEGORY {
    const char* code;
    int index;
  } categories[] = {{"LA01", 1}, {"MA", 2}, {"MAxx", 2}, {"SC", 6}, {"XX", 0}, {"", 0}, {"M", 0}, {"la", 0}};
  // The first two characters decide, and their case matters: "LA01" gives 1 and "MAxx" 2, while
  // "la", the single letter "M" and the unknown "XX" give 0.
  for (const CATEGORY& c : categories) EXPECT_EQ(p->CostCategoryIndex(c.code), c.index) << c.code;
  p->Decimals[0] = 3, p->Decimals[1] = 4, p->Decimals[2] = 1;
  struct DECIMALS {
    char code;
    int places;
  } decimals[] = {{'q', 3}, {'r', 4}, {'c', 1}, {'3', 3}, {'0', 0}, {'9', 9}, {'H', 10}, {' ', 0}};
  // The codes q, r and c read Decimals[0], [1] and [2]. A digit gives its own value, H gives 10
  // and a blank gives 0.
  for (const DECIMALS& d : decimals) EXPECT_EQ(p->DecimalPlaces(d.code), d.places) << d.code;
  // A stored value above the range is cut to 10, so 99 gives 10 places.
  p->Decimals[2] = 99;  // a damaged defaults file
  EXPECT_EQ(p->DecimalPlaces('c'), 10);
}

TEST_F(ProjectObjectTest, ScheduleRegisterHoldsFortyNineAndKeepsCounts) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Schedules, nullptr);
  char name[30] = "DOORS", title[82] = {};
  int value = 0, key = 0;
  // Find works in both directions through the same arguments. With a name given it looks up by
  // name and fills in title, value and key.
  const int entry = p->Schedules->Find(name, sizeof name, title, sizeof title, value, key);
  ASSERT_GT(entry, 0);
  EXPECT_STREQ(title, "Door Schedule");
  const SCHEDULETABLE::ENTRY& doors = p->Schedules->Entry(entry);
  EXPECT_EQ(doors.Key, key);
  // With the name empty and the key still set, Find looks up by key and writes the name back.
  name[0] = 0;
  EXPECT_EQ(p->Schedules->Find(name, sizeof name, title, sizeof title, value, key), entry);
  EXPECT_STREQ(name, "DOORS");
  EXPECT_EQ(value, 1);
  const int doorsKey = key;
  // The key is cleared so that the name alone can decide. With the old key left in place the
  // lookup would not test the name by itself.
  key = 0;
  std::strcpy(name, "doors");  // names compare exactly
  EXPECT_EQ(p->Schedules->Find(name, sizeof name, title, sizeof title, value, key), 0);
  // A link written into a cell raises the count of its structure, and
  // overwriting it lowers it again; the list's column 5 follows.
  const int before = doors.Count;
  {
    EWS sheet(p, 0, 1);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    char link[40];
    // The key is written with three digits, so key 1 would give "`s001Doors".
    std::snprintf(link, sizeof link, "`s%03dDoors", doorsKey);
    sheet.SetCell(1, sheet.DESCRIPTION, link);
    EXPECT_EQ(p->Schedules->Entry(entry).Count, before + 1);
    SCHEDULELIST list(p);
    // The list is read while the sheet is still open: the new count must reach the list with the
    // edit itself, not when the sheet closes. The schedule's key serves as its row number.
    ASSERT_TRUE(list.Open(RF_READ));
    EXPECT_EQ(formula::CellText(list, doorsKey, 5), std::to_string(before + 1));
    list.Close();
    sheet.SetCell(1, sheet.DESCRIPTION, "plain");
    EXPECT_EQ(p->Schedules->Entry(entry).Count, before);
    sheet.Close();
  }
  // A list of 60 rows registers 49.
  {
    SCHEDULELIST list(p);
    // The loop ends because AddEntry raises Rows, and each new name is made from the row count,
    // which keeps the added names distinct.
    ASSERT_TRUE(list.Open(RF_UPDATE));
    while (list.Rows < 60) list.AddEntry(("S" + std::to_string(list.Rows)).c_str(), "t", 1);
    list.Close();
  }
  // A new table is built from the longer list, as the project's own register was filled before the
  // rows were added.
  SCHEDULETABLE table(p);
  EXPECT_EQ(table.Count(), 49);
  // Appending to the full register returns the unchanged count of 49.
  EXPECT_EQ(table.Append("X", "more", 1, 61), 49);
}

TEST_F(ProjectObjectTest, FormulaServicesReachTheProject) {
  // The variables are read during Load, so the file has to be written first.
  WriteBytes(Folder() + "DEMO.Variables", projecttest::kVariables);
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  // The sheet is never opened in this test. The services reach the project through the sheet
  // object alone.
  EWS sheet(p, 0, 1);
  FORMULASERVICES& f = FormulaServices();
  std::string value;
  EXPECT_TRUE(f.Variable(sheet, "WIDTH", value));
  EXPECT_EQ(value, "12.5");
  EXPECT_FALSE(f.Variable(sheet, "width", value));
  p->GrossFloorAreaValue = 321.5;
  EXPECT_DOUBLE_EQ(f.GrossFloorArea(sheet), 321.5);
  EXPECT_EQ(f.RedrawLinkedCells(sheet), 1);
  EXPECT_EQ(f.CostCategoryIndex(sheet, "PE01"), 5);
  // Percentages counts from 0 and categories from 1, so element 1 belongs to category 2. Category
  // 8 below gives 0.
  p->Defaults.Percentages[1] = 7.5;
  EXPECT_DOUBLE_EQ(f.CostCategoryPercentage(sheet, 2), 7.5);
  EXPECT_DOUBLE_EQ(f.CostCategoryPercentage(sheet, 8), 0);
  double pc = -1;
  EXPECT_FALSE(f.SubCategoryAdjustment(sheet, "LA01", pc));  // switch off
  p->Defaults.SubCategorySwitch = 1;
  // With the switch on, MA01 gives 7.5, the percentage just set for category 2, MA.
  EXPECT_TRUE(f.SubCategoryAdjustment(sheet, "MA01", pc));
  EXPECT_DOUBLE_EQ(pc, 7.5);
  // The depth goes 1, 2, then back to 1, while DeepestWorkup keeps the highest value reached, 2.
  f.EnterRateWorkup(sheet);
  f.EnterRateWorkup(sheet);
  f.LeaveRateWorkup(sheet);
  EXPECT_EQ(p->WorkupDepth, 1);
  EXPECT_EQ(p->DeepestWorkup, 2);
  p->Rerating = 1;
  EXPECT_EQ(f.ReRating(sheet), 1);
  int built = -1;
  WS* other = f.SectionSheet(sheet, 2, built);
  ASSERT_NE(other, nullptr);
  // A value of 1 tells the caller that the sheet was made for this call, so the caller has to
  // delete it.
  EXPECT_EQ(built, 1);
  delete other;
}

}  // namespace

namespace {

TEST_F(ProjectObjectTest, PrintSideAndOptimisingTheLibrary) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  PRINTPROJECT* print = p->PrintProject();
  EXPECT_EQ(print->Title(), "Demonstration Office Building");
  EXPECT_EQ(print->JobCode(), "DEMO");
  EXPECT_EQ(print->SectionName(2), "Substructure");
  p->SetCsvName("report");
  p->SetCsvChoice(1);
  EXPECT_EQ(print->CsvFileName(), "report");
  EXPECT_EQ(print->GenerateCsvFile(), 1);
  int first = 0, last = 0;
  p->PrintRange(first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  // The cast selects the print interface's SectionTotal, which takes the section alone. It must
  // give the same 4720 as the cost column.
  EXPECT_DOUBLE_EQ(static_cast<WSPRINTPROJECT*>(p)->SectionTotal(1), 2500 + 120 * 18.5);
  EXPECT_EQ(p->SectionCode(1), "A");
  // Optimising the library leaves its code table built and the wait state
  // ended.
  RCF& library = *p->OwnResources;
  // The mark is cleared first, so finding it set afterwards shows that optimising built the table.
  library.TableBuilt = 0;
  p->OptimizeWorksheet(library);
  EXPECT_EQ(library.TableBuilt, 1);
  // The code searched for comes from the rebuilt table itself, and the size test keeps a short
  // table from being indexed past its end.
  EXPECT_GT(library.FindResourceIndex(library.Table.size() > 1 ? library.Table[1].Code.c_str() : ""), 0);
  EXPECT_EQ(services.Busy, 0);
}

}  // namespace

namespace {

TEST_F(ProjectObjectTest, EverySettingsFileOfTheFolderReadAndWrittenBackByteForByte) {
  const std::string f = Folder();
  WriteBytes(f + "DEMO.DEFAULTS", projecttest::kDefaults);
  WriteBytes(f + "DEMO.Variables", projecttest::kVariables);
  WriteBytes(f + "DEMO.Currencies", projecttest::kCurrencies);
  WriteBytes(f + "DEMO.Subcategories", projecttest::Subcategories());
  WriteBytes(f + "DEMO.MRC", "\"DEMO\"\r\n");
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DecimalPlaces('q'), 3);
  EXPECT_EQ(p->DecimalPlaces('c'), 1);
  EXPECT_EQ(p->BackupOnClose, 1);
  EXPECT_EQ(p->ShowDJC, 1);
  // The word differs from the "SECTION" that an empty line gives, so it must have come from the
  // file.
  EXPECT_STREQ(p->Defaults.SectionWord, "BILL");
  EXPECT_EQ(p->MultiCurrency, 1);
  EXPECT_EQ(p->Currencies->Bid, 2);
  ASSERT_EQ(p->Variables.size(), 3u);
  EXPECT_STREQ(p->Variables[1].Name, "H");
  EXPECT_DOUBLE_EQ(p->SubCategories->Adjustment("LA01"), 12.5);
  EXPECT_DOUBLE_EQ(p->SubCategories->Adjustment("LA09"), 12.5);  // the LA percentage
  EXPECT_DOUBLE_EQ(p->SubCategories->Adjustment("TM01"), 3.25);
  // Written back by the project's own writers: the same bytes.
  ASSERT_TRUE(p->WriteDefaults());
  ASSERT_TRUE(p->WriteVariables());
  ASSERT_TRUE(p->Currencies->Write());
  ASSERT_TRUE(p->SubCategories->Write());
  EXPECT_EQ(ReadBytes(f + "DEMO.DEFAULTS"), projecttest::kDefaults);
  EXPECT_EQ(ReadBytes(f + "DEMO.Variables"), projecttest::kVariables);
  EXPECT_EQ(ReadBytes(f + "DEMO.Currencies"), projecttest::kCurrencies);
  EXPECT_EQ(ReadBytes(f + "DEMO.Subcategories"), projecttest::Subcategories());
  EXPECT_EQ(ReadBytes(f + "DEMO.MRC"), "\"DEMO\"\r\n");
  // Only the estimating module stamps the control file; the hold survives.
  WriteBytes(f + "DEMO.CONTROL", "Version 5 Release 2.090\r\n");
  // A refused module name gives 0 and leaves the file as it was, so the next call starts from the
  // same old version line.
  EXPECT_EQ(p->StampControlVersion("Brondel"), 0);
  EXPECT_EQ(ReadBytes(f + "DEMO.CONTROL"), "Version 5 Release 2.090\r\n");
  EXPECT_EQ(p->StampControlVersion("Tolvane"), 1);
  EXPECT_EQ(ReadBytes(f + "DEMO.CONTROL"), "Version 6 Release 2.408\r\n");
  EXPECT_EQ(p->LockMode, 3);
}

}  // namespace

namespace {

TEST_F(ProjectObjectTest, WorksheetWindowQuestionsAnsweredByTheProject) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(&WindowProject(), static_cast<WINDOWPROJECT*>(&ProjectWindowServices()));
  WINDOWPROJECT& w = WindowProject();
  // The current project is cleared first, so that MakeCurrent has to set it.
  CurrentProject = nullptr;
  w.MakeCurrent(p);
  EXPECT_EQ(CurrentProject, p);
  int from = -1, to = -1;
  w.StoreFrozenRange(p, WSK_ESTIMATE, 2, 4);
  // Both ranges are stored before either is read back, which shows that the vetting range does not
  // overwrite the estimate range.
  w.StoreFrozenRange(p, WSK_VETTING, 1, 3);
  w.StoreFrozenRange(p, WSK_RATE, 7, 9);  // no such range: ignored
  w.FrozenRange(p, WSK_ESTIMATE, from, to);
  EXPECT_EQ(from, 2);
  EXPECT_EQ(to, 4);
  w.FrozenRange(p, WSK_VETTING, from, to);
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 3);
  // The variables still hold 1 and 3 from the call before, so the sum of 0 shows that a kind
  // without a range has them reset.
  w.FrozenRange(p, WSK_RATE, from, to);
  EXPECT_EQ(from + to, 0);
  w.StoreSectionTotal(p, 2, 123.5);
  EXPECT_DOUBLE_EQ(p->StoredSectionTotal(2), 123.5);
  EXPECT_EQ(w.SectionCode(p, 3), "C");
  EXPECT_EQ(w.SectionInUse(p, 1), 0);
  EXPECT_DOUBLE_EQ(w.SectionColumnTotal(p, 1), 2500 + 120 * 18.5);
  EXPECT_EQ(w.SubtotalsOn(p), 0);
  p->SubtotalsSwitch = 1;
  EXPECT_EQ(w.SubtotalsOn(p), 1);
  EXPECT_EQ(w.SubtotalsOn(nullptr), 0);
  EXPECT_EQ(w.TakeInheritedLayout(p), nullptr);
  PARMS layout;
  // The layout is a local object, so the project must have given up its pointer before the test
  // ends.
  p->InheritedLayout = &layout;
  EXPECT_EQ(w.TakeInheritedLayout(p), &layout);
  EXPECT_EQ(w.TakeInheritedLayout(p), nullptr);  // taking it clears it
}

}  // namespace

namespace {

TEST_F(ProjectObjectTest, VettedAmountsReplaceTheCostColumnInTotals) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  ASSERT_GT(p->VetAmountColumn, 0);
  {
    EWS sheet(p, 0, 1);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    sheet.SetCell(1, p->VetAmountColumn, "1000");
    sheet.SetCell(2, p->VetAmountColumn, "250.5");
    sheet.Close();
  }
  // The vetted amounts are already stored, but the total stays at 4720 until UseVettedAmounts is
  // set. After that it is 1000 + 250.5.
  const double cost = p->SectionTotal(1, 0);
  EXPECT_DOUBLE_EQ(cost, 2500 + 120 * 18.5);
  p->UseVettedAmounts = 1;
  EXPECT_DOUBLE_EQ(p->SectionTotal(1, 0), 1250.5);
  // The fixture's sheets have no markup columns: with markups adds nothing.
  EXPECT_DOUBLE_EQ(p->SectionTotal(1, 1), 1250.5);
}

}  // namespace

namespace {

// Returning true makes the open fail. The length is tested first because size() - 8 is unsigned
// and would wrap round on a shorter path.
bool FailDefaultsOpen(plat::FileOp op, std::string_view path) {
  return op == plat::FileOp::kOpen && path.size() >= 8 && path.substr(path.size() - 8) == "DEFAULTS";
}

TEST_F(ProjectObjectTest, DefaultsThatCannotBeReadAreKeptAndTheProjectIsNotOpened) {
  // A transient failure to open an existing DEFAULTS must not put a new
  // project's defaults (title, password, percentages) in its place.
  const std::string before = ReadBytes(Folder() + "DEMO.DEFAULTS");
  ASSERT_FALSE(before.empty());
  plat::SetFileFaultHook(&FailDefaultsOpen);
  PROJECT* p = Load();
  // The hook is removed straight after the load, since the second Load below has to open the same
  // file.
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.DEFAULTS"), before);
  bool said = false;
  for (const auto& c : services.Calls) said |= c.text.find("Cannot read") != std::string::npos;
  EXPECT_TRUE(said);
  // Readable again, it opens with its own title.
  p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->Defaults.Title, "Demonstration Office Building");
  p->CloseFiles();
  delete p;
}

bool FailControlOpenForReading(plat::FileOp op, std::string_view path) {
  if (op != plat::FileOp::kOpen || path.size() < 7) return false;
  std::string tail(path.substr(path.size() - 7));
  // The ending is compared in capitals, so the name matches in any case. The cast to unsigned char
  // is needed because toupper is undefined for negative values.
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == "CONTROL";
}

TEST_F(ProjectObjectTest, ControlFileThatCannotBeReadStopsTheLoadInsteadOfOfferingARerate) {
  // Earlier messages are dropped, so the search below sees those of this load alone.
  services.Calls.clear();
  plat::SetFileFaultHook(&FailControlOpenForReading);
  PROJECT* p = Load();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(p, nullptr);
  bool said = false, rerate = false;
  for (const auto& c : services.Calls) {
    // The file as the host names it, whatever its case there.
    std::string upper = c.text;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    said |= c.text.find("Cannot read") != std::string::npos && upper.find(".CONTROL'") != std::string::npos;
    // The fragment "ate" matches "Rate" and "rate" alike, and "Release" must stand in the same
    // text for it to count as the offer.
    rerate |= c.text.find("ate") != std::string::npos && c.text.find("Release") != std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_FALSE(rerate);
  // The second load also shows that the failed one left nothing behind that blocks opening the
  // project.
  p = Load();
  ASSERT_NE(p, nullptr);
  p->CloseFiles();
  delete p;
}

}  // namespace
