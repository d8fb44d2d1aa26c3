// Schedule structures: the names that can never be a structure's, the
// create and copy dialogs driven as a user drives them, the project's own
// files intact after a refused name, the schedule list after each.
#include "project/schedule_structures.h"

#include "base/recfile.h"
#include "dialogs_fixture.h"
#include "project/schedule_table.h"
#include "ui/system_settings.h"
#include "worksheet/schedule.h"

namespace {

using namespace projecttest;

// An empty answer from ScheduleNameRefusal means the name is allowed; any other text is the reason
// shown to the user, which is why the two loops compare against "".
TEST(ScheduleNames, TheProjectsOwnFilesAndOtherFoldersAreRefused) {
  // CONTROL appears in three letter cases because the refusal must ignore case. A letter b
  // followed by digits alone is refused too (b0, B12), as are the empty name, path parts, a
  // leading dot, a colon, a control character and a wildcard, which could lead outside the folder
  // or make an unusable file name.
  for (const char* name : {"", "CONTROL", "control", "Control", "DEFAULTS", "Resources", "CODELIST", "ALTCODELIST",
                           "b0", "B12", "SUM", "Currencies", "Variables", "MRC", "SCHLISTDATA", "DEFAULTS(data)",
                           "..", "../DEFAULTS", "a/b", "a\\b", ".hidden", "x:y", "tab\there", "star*"})
    EXPECT_NE("", ScheduleNameRefusal(name)) << name;
  // Near misses of the names above: b without digits, b with other letters mixed in (bx1, b0x) and
  // a longer name that merely begins with Control. A refusal that matched prefixes would fail
  // here.
  for (const char* name : {"DOORS", "Windows 2", "b", "bx1", "WALLS", "Control room", "b0x"})
    EXPECT_EQ("", ScheduleNameRefusal(name)) << name;
}

// Columns count from 1 and 0 means no such title. An empty title still takes up a column, so NO in
// "MARK,,NO" is 3 rather than 2. The comparison is case-sensitive ("Area" does not find AREA), and
// an empty title finds nothing.
TEST(ScheduleNames, ColumnOfTitle) {
  struct Case {
    const char* titles;
    const char* title;
    int want;
  } cases[] = {{"MARK,DESCRIPTION,NO,AREA", "AREA", 4}, {"MARK,DESCRIPTION,NO,AREA", "MARK", 1},
               {"MARK,DESCRIPTION,NO,AREA", "Area", 0}, {"MARK,,NO", "NO", 3}, {"MARK", "", 0}, {"", "X", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.want, ColumnOfTitle(c.titles, c.title)) << c.titles << " " << c.title;
}

// Fixture with a loaded project and a small master parameter file in the program folder, from
// which new structures are made. The fixture owns the project.
class ScheduleStructuresTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Points the program folder at the test root, where the master file is written next. This
    // setting outlives the test, so TearDown clears it.
    DefaultSystemServices().Program = root;
    ASSERT_EQ(1, fixture::WriteParms(root + "Estimate.newsheet",
                                     {fixture::TextColumn("MARK", 8), fixture::NumberColumn("NO", 8, '0', 1)}));
    p = Load();
    ASSERT_NE(p, nullptr);
  }
  // Runs even when SetUp stopped at a failed assertion; p is then still null, which delete
  // accepts. The project goes before the base fixture takes down its surroundings.
  void TearDown() override {
    delete p;
    DefaultSystemServices().Program.clear();
    DialogTest::TearDown();
  }
  // Gives the row of a structure in the project's schedule list, or -1 when the list cannot be
  // opened. A row above 0 means found. The list is opened anew for the lookup and closed again, so
  // no handle stays open between dialogs.
  int ListRow(const std::string& name) {
    SCHEDULELIST list(p);
    if (!list.Open(RF_READ)) return -1;
    const int row = list.FindByStructure(name.c_str());
    list.Close();
    return row;
  }
  std::vector<std::string> errors;
  // Must be called before the dialog under test runs: the message box is modal, so its text has to
  // be collected and its button pressed from this watcher.
  void AnswerErrors() {
    am::OnWindowOpen(
        "ErrorMessageModal",
        [&](plat::Hwnd e) {
          errors.push_back(Text(e, 2) + Text(e, 3));
          am::PressControl(e, 1);
        },
        false);
  }
  PROJECT* p = nullptr;
};

TEST_F(ScheduleStructuresTest, CreateRefusesACoreNameAndMakesAGoodOne) {
  // Taken before the dialog opens, so that a refused name can be shown to have left both files
  // byte for byte as they were.
  const std::string control = ReadBytes(p->ControlFileName);
  const std::string defaults = ReadBytes(Folder() + "DEMO.DEFAULTS");
  // Starts at a value no list row has, so a dialog that did not set the key would fail the check
  // for a row above 0.
  int key = -1;
  AnswerErrors();
  // The first function plays the user in the opened dialog; the second runs the code that opens
  // it. Button 1 stays disabled until both the name (3) and the title (4) are filled in.
  ASSERT_TRUE(Drive("SelectScheduleModal", [&](plat::Hwnd d) {
    EXPECT_FALSE(am::GetControl(d, 1).enabled);
    am::SetControlText(d, 3, "DEFAULTS");
    EXPECT_FALSE(am::GetControl(d, 1).enabled);  // a title too
    am::SetControlText(d, 4, "Not allowed");
    EXPECT_TRUE(am::GetControl(d, 1).enabled);
    am::PressControl(d, 1);
    EXPECT_TRUE(am::FindDialog("SelectScheduleModal"));  // refused, still open
    am::SetControlText(d, 3, "WINDOWS");
    am::SetControlText(d, 4, "Window schedule");
    am::SetControlText(d, 5, "2");
    am::PressControl(d, 1);
  }, [&] { CREATESCHEDULE dialog(*p, key); }));
  // One error for two presses of OK: the second name, typed into the same still open dialog, went
  // through without a message.
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].find("project's own files")) << errors[0];
  EXPECT_EQ(control, ReadBytes(p->ControlFileName));
  EXPECT_EQ(defaults, ReadBytes(Folder() + "DEMO.DEFAULTS"));
  EXPECT_FALSE(plat::Exists(p->SchedulesFolder() + "DEMO.DEFAULTS"));
  // The good one: its parameter file from the master, its row in the list.
  EXPECT_TRUE(plat::Exists(p->SchedulesFolder() + "DEMO.WINDOWS"));
  EXPECT_FALSE(plat::Exists(p->SchedulesFolder() + "DEMO.WINDOWS(data)"));
  EXPECT_EQ(1, services.ParameterDialogs);
  EXPECT_GT(key, 0);
  EXPECT_EQ(key, ListRow("WINDOWS"));
  // The same name again uses the existing row, with a message.
  int again = -1;
  // The watcher for the message is set before OK is pressed, since the box opens during that
  // press. The key must come back as the row made above, not as a second row for WINDOWS.
  ASSERT_TRUE(Drive("SelectScheduleModal", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "WINDOWS");
    am::SetControlText(d, 4, "Again");
    am::OnWindowOpen("InformationModal", [](plat::Hwnd i) { am::PressControl(i, 1); });
    am::PressControl(d, 1);
  }, [&] { CREATESCHEDULE dialog(*p, again); }));
  EXPECT_EQ(key, again);
}

TEST_F(ScheduleStructuresTest, CreateWithoutTheMasterFileSaysSo) {
  // SetUp wrote this file, so it is removed here to reach the failure. The error must name the
  // missing master, and no parameter file may appear for STAIRS.
  plat::DeleteFile(root + "Estimate.newsheet");
  int key = -1;
  AnswerErrors();
  ASSERT_TRUE(Drive("SelectScheduleModal", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "STAIRS");
    am::SetControlText(d, 4, "Stairs");
    am::PressControl(d, 1);
  }, [&] { CREATESCHEDULE dialog(*p, key); }));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(std::string::npos, errors[0].find("Master parameter file 'Estimate.newsheet'")) << errors[0];
  EXPECT_FALSE(plat::Exists(p->SchedulesFolder() + "DEMO.STAIRS"));
}

TEST_F(ScheduleStructuresTest, CopyToItsOwnNameOrACoreNameIsRefused) {
  const std::string doors = ReadBytes(Folder() + "Schedules/DEMO.DOORS");
  ASSERT_FALSE(doors.empty());
  // A copy onto its own source, onto a core name and out of the folder must all be refused; the
  // last case shows that the same steps succeed with a free name.
  struct Case {
    const char* name;
    bool made;
  } cases[] = {{"DOORS", false}, {"CONTROL", false}, {"../DEMO", false}, {"DOORS2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    AnswerErrors();
    int key = -1;
    ASSERT_TRUE(Drive("CopyScheduleModal", [&](plat::Hwnd d) {
      EXPECT_EQ("DOORS", Text(d, 3));
      am::SetControlText(d, 5, c.name);
      am::SetControlText(d, 6, "Copied doors");
      am::PressControl(d, 1);
      // A refusal leaves the dialog open, so it is cancelled here to let the COPYSCHEDULE call
      // return. After a successful copy it is already closed, and there is nothing to press.
      if (am::FindDialog("CopyScheduleModal")) am::PressControl(d, 2);
    }, [&] { COPYSCHEDULE dialog(*p, "DOORS", "Door schedule", 3, key); }));
    // AnswerErrors adds a watcher in each round, so the old one is removed before the next case.
    am::ClearWatchers();
    EXPECT_EQ(c.made, errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(doors, ReadBytes(Folder() + "Schedules/DEMO.DOORS"));
    EXPECT_TRUE(plat::Exists(p->ControlFileName));
    if (c.made) {
      EXPECT_EQ(doors, ReadBytes(Folder() + "Schedules/DEMO.DOORS2"));
      EXPECT_EQ(key, ListRow("DOORS2"));
      EXPECT_GT(key, 0);
    }
  }
}

TEST_F(ScheduleStructuresTest, TheValueColumnIsChosenByItsTitle) {
  char name[SCHEDULETABLE::kNameSize] = "DOORS", title[SCHEDULETABLE::kTitleSize] = {};
  int valueColumn = 0, key = 0;
  ASSERT_GT(p->Schedules->Find(name, sizeof name, title, sizeof title, valueColumn, key), 0);
  ASSERT_GT(key, 0);
  // The value column stored in the schedule list, read before any choice is made; it is what a
  // cancelled request must return.
  int registered = 0;
  ASSERT_GT(p->Schedules->Find(name, sizeof name, nullptr, 0, registered, key), 0);
  // OK turns the typed title into its column number, 0 when no column has it. Button 2 ignores the
  // typed text: AREA with Cancel gives the registered column, whatever that is.
  struct Case {
    const char* answer;
    int button, want;
  } cases[] = {{"AREA", 1, 4}, {"NO", 1, 3}, {"NOT A TITLE", 1, 0}, {"AREA", 2, registered}};
  for (const auto& c : cases) {
    am::AnswerWhenOpensWithText("RequestModal", 5, c.answer, c.button);
    EXPECT_EQ(c.want, ChooseScheduleValueColumn(*p, key)) << c.answer << " " << c.button;
  }
}

// Stands in for the window layer: notes the sheet window opened and what the
// column parameters dialog finds when it runs.
struct PARMSDIALOGWATCH : RECORDINGSERVICES {
  WSWINDOW* CreateSheetWindow(WS&, int, const char* title, const char*) override {
    events.push_back(std::string("window ") + title);
    return nullptr;
  }
  void RunParameterDialog(WS& sheet, int choice) override {
    char text[64];
    std::string row;
    // Joins the first row of the sheet, a bar after each cell. The text is copied into a string at
    // once because one buffer serves all columns.
    for (int n = 1; n <= sheet.Parms.Columns(); ++n) row += std::string(sheet.GetCellText(text, 1, n)) + "|";
    events.push_back("dialog " + std::to_string(choice) + " fresh " + std::to_string(sheet.Fresh) + " " + row);
  }
  std::vector<std::string> events;
};

TEST_F(ScheduleStructuresTest, ANewSheetOpensItsTitledWindowBeforeTheColumnsDialog) {
  ASSERT_EQ(1, fixture::WriteParms(root + "Estimate.newsheet",
                                   {fixture::TextColumn("MARK", 10), fixture::TextColumn("WIDTH", 10),
                                    fixture::TextColumn("HEIGHT", 10)}));
  PARMSDIALOGWATCH watch;
  SetWsServices(&watch);
  EXPECT_EQ(0, NewSheetFromMaster(*p, "WINDOWS", WSK_SCHEDULE));
  // A structure file that exists already is edited as it is.
  const std::string made = ReadBytes(Folder() + "Schedules/DEMO.WINDOWS");
  ASSERT_FALSE(made.empty());
  // The master now has a different single column, so a second call that copied it again would
  // change the structure file and fail the comparison with the first bytes.
  ASSERT_EQ(1, fixture::WriteParms(root + "Estimate.newsheet", {fixture::TextColumn("OTHER", 10)}));
  EXPECT_EQ(0, NewSheetFromMaster(*p, "WINDOWS", WSK_SCHEDULE));
  SetWsServices(&services);
  EXPECT_EQ(made, ReadBytes(Folder() + "Schedules/DEMO.WINDOWS"));
  // Both calls must give the same pair of events in the same order, window before dialog. The row
  // ends in two bars because its third cell is empty.
  const std::string open = "window Editing Parms for 'WINDOWS'";
  const std::string dialog = "dialog 7 fresh 1 11.12345|22.12345||";
  EXPECT_EQ((std::vector<std::string>{open, dialog, open, dialog}), watch.events);
  EXPECT_FALSE(plat::Exists(p->SchedulesFolder() + "DEMO.WINDOWS(data)"));
}

TEST_F(ScheduleStructuresTest, ANewStructureCanBeAddedToTheStandardTemplate) {
  const std::string standard = root + "Templates/Standard.Dir/";
  ASSERT_TRUE(plat::IsFolder(standard));
  // The template is opened as a project of its own, so that its schedule list can be searched in
  // the same way as the user's.
  PROJECT templ("Standard", (root + "Templates/").c_str());
  // The answer decides about the template alone: with 2 the structure is still made in the
  // project, with 1 it is also copied to Standard.
  struct Case {
    const char* name;
    int answer;
    bool added;
  } cases[] = {{"WINDOWS", 2, false}, {"STAIRS", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    am::OnWindowOpen("ConfirmModal", [&](plat::Hwnd box) {
      ++asked;
      EXPECT_NE(std::string::npos, (Text(box, 2) + Text(box, 3)).find("Add New Schedule as MASTER"));
      am::PressControl(box, c.answer);
    });
    ASSERT_TRUE(Drive("SelectScheduleModal", [&](plat::Hwnd d) {
      am::SetControlText(d, 3, c.name);
      am::SetControlText(d, 4, "New schedule");
      am::SetControlText(d, 5, "1");
      am::PressControl(d, 1);
    }, [&] { EXPECT_EQ(0, AddScheduleAsMaster(*p)); }));
    am::ClearWatchers();
    EXPECT_EQ(1, asked);
    EXPECT_GT(ListRow(c.name), 0);
    const std::string file = std::string("Standard.") + c.name;
    EXPECT_EQ(c.added, plat::Exists(standard + "Schedules/" + file));
    SCHEDULELIST list(&templ);
    // A list that cannot be opened gives -1, which counts as not added, just like a structure that
    // is not found.
    const int row = list.Open(RF_READ) ? list.FindByStructure(c.name) : -1;
    list.Close();
    EXPECT_EQ(c.added, row > 0) << row;
    if (c.added) {
      EXPECT_EQ(ReadBytes(Folder() + "Schedules/DEMO." + c.name), ReadBytes(standard + "Schedules/" + file));
    }
  }
  // A create that makes nothing offers nothing.
  int asked = 0;
  // Button 2 cancels the create, so the question must not come. The watcher would still answer it,
  // so a wrong question shows up as a count of 1 rather than a box left open.
  am::OnWindowOpen("ConfirmModal", [&](plat::Hwnd box) {
    ++asked;
    am::PressControl(box, 2);
  });
  ASSERT_TRUE(Drive("SelectScheduleModal", [&](plat::Hwnd d) { am::PressControl(d, 2); },
                    [&] { AddScheduleAsMaster(*p); }));
  EXPECT_EQ(0, asked);
}

}  // namespace
