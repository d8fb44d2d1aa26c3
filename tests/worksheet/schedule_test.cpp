// The schedule list with its register and schedule sheets.
#include <filesystem>

#include "kinds_fixture.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/schedule.h"

using namespace kindstest;

namespace {

// Every test here runs with the process's current folder moved to the scratch root. That setting
// is shared by the whole process, so SetUp remembers the old folder and TearDown puts it back
// before the base fixture's own teardown.
class ScheduleListTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    // Must be read before the next line changes the folder, or TearDown would return to the
    // scratch root.
    keptFolder = std::filesystem::current_path();
    std::filesystem::current_path(root);  // the program's parameters are in the program folder
    builder->WriteProgramFiles();
    data = root + "Data/";
    std::filesystem::create_directories(data);
  }
  void TearDown() override {
    std::filesystem::current_path(keptFolder);
    KindsTest::TearDown();
  }
  std::filesystem::path keptFolder;
  std::string data;
};

TEST_F(ScheduleListTest, ScheduleListFindsStructuresByTheirWholeName) {
  fixture::FIXTUREPROJECT& p = builder->CreateProject("JOB", "Schedules");
  SCHEDULELIST list(&p);
  ASSERT_TRUE(list.Open(RF_UPDATE));
  int doors = list.AddEntry("DOORS2", "Second doors", 4);
  int windows = list.AddEntry("WINDOWS", "Windows", 5);
  // "DOORS" is the start of the stored "DOORS2", so a search by prefix would wrongly hit it. No
  // match gives 0, while the next check shows that letter case is ignored.
  EXPECT_EQ(list.FindByStructure("DOORS"), 0);
  EXPECT_EQ(list.FindByStructure("doors2"), doors);
  EXPECT_EQ(list.FindByStructure("WINDOWS"), windows);
  std::string structure, title;
  // The key goes in and an index into p.Register comes back, with both texts filled through the
  // references. The index may be negative, hence the ASSERT before it is used as a subscript.
  int index = list.ReadEntry(windows, structure, title);
  EXPECT_EQ(structure, "WINDOWS");
  EXPECT_EQ(title, "Windows");
  ASSERT_GE(index, 0);
  EXPECT_EQ(p.Register[index].Key, windows);
  EXPECT_EQ(p.Register[index].Number, 5);
  list.Close();
}

TEST_F(ScheduleListTest, ScheduleSheetsTakeTheirStructureFromTheRegister) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  int row = RowOf(sheet, sheet.BQREF, "A9");
  ASSERT_GT(row, 0);
  std::string link = Cell(sheet, row, sheet.QTY);
  // A link is "`s", three key digits, then the file's name. The constructor gets the part after
  // "`s", so "0120001" would mean key 12 and name "0001"; substr(5) below picks out that same
  // name.
  ASSERT_EQ(link.substr(0, 2), "`s");
  const int key = cells::ScheduleSheetKey(link.c_str());
  sheet.GotoRow(row);
  sheet.CurrentColumn = sheet.QTY;
  // With the register emptied, the first SCHEDULE has to read the list and register what it finds.
  // ListOpens counts those readings, which is how the second SCHEDULE is shown to need none.
  p.Register.clear();
  const int misses = p.ListOpens;
  SCHEDULE first(&sheet, link.c_str() + 2);
  EXPECT_GT(p.ListOpens, misses);  // the list was read and registered
  const int afterFirst = p.ListOpens;
  EXPECT_EQ(first.Key, key);
  EXPECT_EQ(first.Structure, "DOORS");
  EXPECT_STREQ(first.Title, "Structure = 'Door Schedule'");
  EXPECT_EQ(first.Kind, WSK_SCHEDULE);
  EXPECT_EQ(first.Def.Left, 0);
  EXPECT_EQ(first.ScheduleOwner, &sheet);
  EXPECT_EQ(std::string(first.DataFileName), p.SchedulesFolder() + link.substr(5) + ".b0");
  ASSERT_TRUE(first.Open(RF_READ));
  EXPECT_EQ(first.Rows, 3);
  EXPECT_DOUBLE_EQ(first.ColumnTotal(3), 7);
  first.Close();
  SCHEDULE second(&sheet, link.c_str() + 2);
  EXPECT_EQ(p.ListOpens, afterFirst);  // found in the register: the list stays shut
  EXPECT_EQ(second.Structure, "DOORS");
  sheet.Close();
}

TEST_F(ScheduleListTest, AddingAnExternalStructureCopiesItOnce) {
  fixture::FIXTUREPROJECT& source = Demo();
  fixture::FIXTUREPROJECT& target = builder->CreateProject("NEW", "Target");
  // The file has to be absent from the target at the start, otherwise its presence after
  // AddSchedule would prove nothing.
  std::filesystem::remove(target.ProjectFolder + "Schedules/NEW.DOORS");
  SCHEDULELIST list(&source);
  int row = list.AddSchedule("DOORS", "Door Schedule", 1, &target);
  EXPECT_GT(row, 0);
  EXPECT_TRUE(plat::Exists(target.ProjectFolder + "Schedules/NEW.DOORS"));
  EXPECT_EQ(ReadBytes(target.ProjectFolder + "Schedules/NEW.DOORS"),
            ReadBytes(source.ProjectFolder + "Schedules/DEMO.DOORS"));
  // Removing the copy makes a second copying visible. Adding the same structure again must give
  // back the existing row and leave the file missing.
  std::filesystem::remove(target.ProjectFolder + "Schedules/NEW.DOORS");
  EXPECT_EQ(list.AddSchedule("DOORS", "Door Schedule", 1, &target), row);
  EXPECT_FALSE(plat::Exists(target.ProjectFolder + "Schedules/NEW.DOORS"));
}

TEST_F(ScheduleListTest, ScheduleNamesThatLeaveTheSchedulesFolderOpenNothing) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 1);
  const std::string longName = "012" + std::string(300, 'n');
  // Each link has a valid key, 012, so only the name after it can be refused: parent folders with
  // either slash, an absolute path, a drive letter, an empty name, control characters and a name
  // of 300 letters.
  for (std::string link : {"012../x", "012a/../../x", "012/tmp/x", "012..\\x", "012C:x", "012", "012line\nfeed",
                           "012cr\r", "012tab\tname", "012del\x7f", longName.c_str()}) {
    // Cleared for each link, so that the count below covers one construction and one Open
    // together: exactly one error between them.
    services.Calls.clear();
    SCHEDULE bad(&sheet, link.c_str());
    EXPECT_STREQ(bad.DataFileName, "") << link;
    EXPECT_FALSE(bad.Open(RF_UPDATE)) << link;
    ASSERT_EQ(services.Texts("error").size(), 1u) << link;
    const std::string message = services.Texts("error")[0];
    EXPECT_FALSE(plat::HasControlBytes(message)) << "shown escaped: " << message;
  }
  services.Calls.clear();
  // No Open follows, so the message comes from the constructor itself. The line feed in the name
  // appears as the four characters \x0A.
  SCHEDULE shown(&sheet, "012a\nb");
  EXPECT_EQ(services.Texts("error")[0], "Invalid schedule name,'a\\x0Ab'");
  // A name with an inner folder stays inside and is taken.
  SCHEDULE inner(&sheet, "01212\\34");
  EXPECT_EQ(std::string(inner.DataFileName), p.SchedulesFolder() + "12\\34.b0");
}

TEST_F(ScheduleListTest, UnavailableScheduleListIsReported) {
  fixture::FIXTUREPROJECT& p = builder->CreateProject("JOB", "Schedules");
  // Without its parameter file the list cannot be opened. The key is still known, since it comes
  // from the link's digits, but the structure stays empty.
  std::filesystem::remove(p.ProjectFolder + "JOB.SCHLISTPARMS");
  services.Calls.clear();
  WS owner;
  owner.Project = &p;
  SCHEDULE missing(&owner, "0120001");
  EXPECT_EQ(missing.Key, 12);
  EXPECT_EQ(missing.Structure, "");
  bool reported = false;
  // All errors are searched because others may accompany this one, and only the start is compared.
  for (const std::string& e : services.Texts("error"))
    if (e.find("This File is Unavailable for access:") == 0) reported = true;
  EXPECT_TRUE(reported);
}

}  // namespace
