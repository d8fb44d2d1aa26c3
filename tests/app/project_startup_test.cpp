// The running program with the real project layer: the start-up reopens
// the listed project through it (lock, files, library, tab and title), the
// engine reaches that project, and the exit closes it and lets the lock go.
#include <sys/stat.h>

#include <string>

#include "app/passwords.h"
#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/files.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/open_projects.h"
#include "project/project.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/schedule_structures.h"
#include "project/transfer_journal.h"
#include "sample_program.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/project_services.h"
#include "worksheet/clip_services.h"
#include "worksheet/fmt.h"
#include "worksheet/formula_services.h"
#include "worksheet/worksheet_generic.h"
#include "wswindow/wswdw.h"

using apptest::Exists;
using apptest::ReadBytes;
using apptest::WriteBytes;

namespace {

class ProjectStartup : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
};

TEST_F(ProjectStartup, ListedProjectIsOpenedByTheProjectLayerAndClosedAtExit) {
  WriteBytes("Estimate.v6", "\"demo\"\r\n");
  StartModule();
  plat::automation::PumpPending();
  EXPECT_EQ(&ProjectServices(), static_cast<PROJECTSERVICES*>(&ProjectLayerServices()));
  EXPECT_EQ(&FormulaServices(), static_cast<FORMULASERVICES*>(&ProjectFormulaServices()));
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(OpenProjects[0], CurrentProject);
  EXPECT_EQ(ProjectServices().JobCode(CurrentProject), "DEMO");
  EXPECT_EQ(ProjectServices().Title(CurrentProject), "Demonstration Office Building");
  EXPECT_EQ(CurrentProject->LockMode, 3);
  EXPECT_TRUE(Exists("data/DEMO.Dir/DEMO.MRC"));
  // Held: an exclusive hold from elsewhere is refused while it is open.
  {
    PROJECT other("DEMO", "data/");
    EXPECT_FALSE(other.Lock(CONTROLLOCK::kExclusive));
  }
  EndModule();
  EXPECT_EQ(ReadBytes("Estimate.v6"), "\"DEMO\"\r\n");
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
  PROJECT after("DEMO", "data/");
  EXPECT_TRUE(after.Lock(CONTROLLOCK::kExclusive));
}

TEST_F(ProjectStartup, SectionSheetOpensInAWindowAndItsEndFreesTheSlot) {
  WriteBytes("Estimate.v6", "\"DEMO\"\r\n");
  StartModule();
  plat::automation::PumpPending();
  PROJECT* p = CurrentProject;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->OpenSectionWorksheet(2, nullptr), 1);
  EWS* sheet = p->FindCachedSection(2);
  ASSERT_NE(sheet, nullptr);
  auto* window = dynamic_cast<WSWDW*>(sheet->Window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->helpId, 164);
  EXPECT_EQ(p->SectionRecord(2)->Open, 1);
  plat::automation::PumpPending();
  // A second open brings the same window forward.
  ASSERT_EQ(p->OpenSectionWorksheet(2, nullptr), 1);
  EXPECT_EQ(p->FindCachedSection(2), sheet);
  // Ending the edit (the window closed) reaches the project, which frees
  // the sheet and its slot.
  sheet->EndEdit(1);
  plat::automation::PumpPending();
  EXPECT_EQ(p->FindCachedSection(2), nullptr);
  EXPECT_EQ(p->SectionRecord(2)->Open, 0);
  for (EWS* s : p->CachedSections) EXPECT_EQ(s, nullptr);
}

// A new schedule structure's columns are edited beside its own sheet
// window, which stays usable beside the dialog; both are gone afterwards.
TEST_F(ProjectStartup, ANewStructureIsEditedBesideItsOwnWindow) {
  WriteBytes("Estimate.v6", "\"DEMO\"\r\n");
  StartModule();
  plat::automation::PumpPending();
  PROJECT* p = CurrentProject;
  ASSERT_NE(p, nullptr);
  bool shown = false;
  plat::automation::OnWindowOpen("EditParmsModal", [&](plat::Hwnd d) {
    shown = true;
    const plat::Hwnd sheet = plat::automation::FindByTitle("Editing Parms for 'WINDOWS'");
    ASSERT_NE(sheet, plat::Hwnd{});
    EXPECT_TRUE(plat::IsWindowEnabled(sheet));
    plat::automation::PressControl(d, 2);
  });
  EXPECT_EQ(0, NewSheetFromMaster(*p, "WINDOWS", 7));
  plat::automation::PumpPending();
  EXPECT_TRUE(shown);
  EXPECT_EQ(plat::automation::FindByTitle("Editing Parms for 'WINDOWS'"), plat::Hwnd{});
  EXPECT_TRUE(Exists("data/DEMO.Dir/Schedules/DEMO.WINDOWS"));
  EXPECT_FALSE(Exists("data/DEMO.Dir/Schedules/DEMO.WINDOWS(data)"));
}

// The sample folder as the program looks for it: the project's control file
// under the name a project writes it, the default template where project
// creation copies it from, and every sub-folder a project uses.
TEST_F(ProjectStartup, TheSampleFolderIsLaidOutWhereTheProgramLooks) {
  EXPECT_TRUE(Exists("data/DEMO.Dir/DEMO.Control"));
  EXPECT_TRUE(plat::Exists("data\\DEMO.Dir\\DEMO.CONTROL"));
  EXPECT_TRUE(plat::Exists("data\\Templates\\Standard.Dir\\Standard.CONTROL"));
  EXPECT_FALSE(Exists("data/STANDARD.Dir"));
  for (const char* project : {"data/DEMO.Dir/", "data/Templates/Standard.Dir/"})
    for (const char* folder : {"Vetting", "RATES", "QUANTS", "Schedules", "BackUp"}) {
      struct stat st;
      EXPECT_TRUE(stat((std::string(project) + folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << project << folder;
    }
  // The code list holds records of the project's record length: the rate
  // workup's 119 bytes.
  const std::string list = ReadBytes("data/DEMO.Dir/DEMO.CODELIST");
  ASSERT_GT(list.size(), 119u);
  EXPECT_EQ(list.substr(117, 2), "\r\n");
  EXPECT_EQ(list.size() % 119, 0u);
}

// Project > Open shows the job list, the password is typed into the masked
// box, and Project > Close Project lets the project go, as a user does it.
TEST_F(ProjectStartup, ProjectMenuOpensTheChosenJobAfterItsPasswordAndClosesIt) {
  namespace am = plat::automation;
  StartModule();
  am::PumpPending();
  ASSERT_EQ(CurrentProject, nullptr);
  {
    PROJECT p("DEMO", "data/");
    ASSERT_TRUE(p.LoadFiles());
    std::snprintf(p.Defaults.Password, sizeof p.Defaults.Password, "%s", ScramblePassword("Secret7"));
    ASSERT_EQ(p.WriteDefaults(), 1);
    p.CloseFiles();
  }
  // The picker starts on DEMO, the only job; Enter picks it.
  auto pickFirst = [] { am::OnWindowOpen("Select JOB Code TO OPEN", [](plat::Hwnd) { am::PressKey(plat::kVkReturn); }); };
  pickFirst();
  am::AnswerWhenOpensWithText("PasswordModal", 5, "wrong", 1);
  std::string error;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd d) {
    error = am::GetControl(d, 2).text;
    am::ClickControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15201));
  am::PumpPending();
  EXPECT_NE(error.find("Sorry - PASSWORD Incorrect"), std::string::npos) << error;
  EXPECT_EQ(CurrentProject, nullptr);
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
  {
    PROJECT other("DEMO", "data/");
    EXPECT_TRUE(other.Lock(CONTROLLOCK::kExclusive));  // nothing left held
  }
  pickFirst();
  am::AnswerWhenOpensWithText("PasswordModal", 5, "Secret7", 1);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15201));
  am::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(ProjectServices().JobCode(CurrentProject), "DEMO");
  {
    PROJECT other("DEMO", "data/");
    EXPECT_FALSE(other.Lock(CONTROLLOCK::kExclusive));
  }
  // Close Worksheet is offered only while a worksheet window is open, and
  // ends the edit of the one in front.
  auto closeWorksheetGreyed = [] {
    MainWindow->PrepareMenu(TheMainMenu);
    return am::MenuStates(MainWindow->hwnd, 152).at(1).grayed;
  };
  EXPECT_TRUE(closeWorksheetGreyed());
  ASSERT_EQ(CurrentProject->OpenSectionWorksheet(2, nullptr), 1);
  am::PumpPending();
  MainWindow->Activate();
  EXPECT_FALSE(closeWorksheetGreyed());
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15202));
  am::PumpPending();
  EXPECT_EQ(CurrentProject->FindCachedSection(2), nullptr);
  EXPECT_EQ(CurrentProject->SectionRecord(2)->Open, 0);
  EXPECT_TRUE(closeWorksheetGreyed());
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203));
  am::PumpPending();
  EXPECT_EQ(CurrentProject, nullptr);
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
  PROJECT after("DEMO", "data/");
  EXPECT_TRUE(after.Lock(CONTROLLOCK::kExclusive));
}

}  // namespace

namespace {

// The section list is edited modally under the exclusive hold: the command
// returns only when the list's window has closed, and the project is back
// in the shared hold, so another copy of the suite can open it again.
TEST_F(ProjectStartup, SectionListIsEditedModallyAndTheHoldComesBackAfter) {
  namespace am = plat::automation;
  WriteBytes("Estimate.v6", "\"DEMO\"\r\n");
  StartModule();
  am::PumpPending();
  PROJECT* p = CurrentProject;
  ASSERT_NE(p, nullptr);
  bool heldExclusively = false, sawWindow = false;
  am::SetIdleHook([&] {
    if (!p->SectionList || !p->SectionList->Window) return false;
    sawWindow = true;
    PROJECT other("DEMO", "data/");
    heldExclusively = !other.Lock(CONTROLLOCK::kShared);
    am::SetIdleHook(nullptr);
    dynamic_cast<WSWDW*>(p->SectionList->Window)->Close();
    return true;
  });
  p->EditCodeList();
  am::SetIdleHook(nullptr);
  EXPECT_TRUE(sawWindow);
  EXPECT_TRUE(heldExclusively);
  EXPECT_EQ(p->SectionList->Window, nullptr);
  EXPECT_EQ(p->LockMode, CONTROLLOCK::kShared);
  EXPECT_EQ(p->Changed, 1);
  PROJECT other("DEMO", "data/");
  EXPECT_TRUE(other.Lock(CONTROLLOCK::kShared));
}

}  // namespace

namespace {

// The area sheet opens in a window of its own; when its edit ends the sheet
// is freed and the gross floor area is what its fourth column adds up to.
TEST_F(ProjectStartup, AreaSheetOpensInAWindowAndItsEndStoresTheFloorArea) {
  namespace am = plat::automation;
  WriteBytes("Estimate.v6", "\"DEMO\"\r\n");
  StartModule();
  am::PumpPending();
  PROJECT* p = CurrentProject;
  ASSERT_NE(p, nullptr);
  p->GrossFloorAreaValue = 99;
  p->Command(16);
  am::PumpPending();
  ASSERT_NE(p->AreaSheet, nullptr);
  auto* window = dynamic_cast<WSWDW*>(p->AreaSheet->Window);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(am::FindByTitle("Measuring Building Areas"), 0u);
  EXPECT_EQ(p->Changed, 1);
  // A second request brings the same sheet forward.
  WS* first = p->AreaSheet;
  p->EditArea();
  EXPECT_EQ(p->AreaSheet, first);
  window->Close();
  am::PumpPending();
  EXPECT_EQ(p->AreaSheet, nullptr);
  EXPECT_EQ(p->GrossFloorAreaValue, p->ReadArea());
}

}  // namespace

namespace {

// A new project as a user makes one: the new-project dialog, the copy of
// the template under the new code, the project opened and its section list
// edited until its window closes.
TEST_F(ProjectStartup, NewProjectFromTheStandardTemplateOpensWithItsSectionList) {
  namespace am = plat::automation;
  StartModule();
  am::PumpPending();
  ASSERT_EQ(CurrentProject, nullptr);
  am::OnWindowOpen("CreateNewProjectModal", [](plat::Hwnd d) {
    am::SetControlText(d, 3, "HOUSE1");
    am::PressControl(d, 1);
  });
  // A new project's defaults are shown for editing; Finished keeps them.
  bool defaultsShown = false;
  am::OnWindowOpen("ProjectDefaults", [&](plat::Hwnd d) {
    defaultsShown = true;
    am::PressControl(d, 1);
  });
  bool listShown = false;
  am::SetIdleHook([&] {
    PROJECT* p = CurrentProject;
    if (!p || !p->SectionList || !p->SectionList->Window) {
      return false;
    }
    listShown = true;
    am::SetIdleHook(nullptr);
    dynamic_cast<WSWDW*>(p->SectionList->Window)->Close();
    return true;
  });
  ProjectMenuCommand(kProjectMenuGroup, 1);
  am::SetIdleHook(nullptr);
  am::PumpPending();
  EXPECT_TRUE(defaultsShown);
  EXPECT_TRUE(listShown);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(ProjectServices().JobCode(CurrentProject), "HOUSE1");
  EXPECT_TRUE(plat::Exists("data/HOUSE1.Dir/HOUSE1.CONTROL"));
  EXPECT_TRUE(plat::Exists("data/Templates/Standard.Dir/Standard.CONTROL"));
  EXPECT_EQ(CurrentProject->LockMode, CONTROLLOCK::kShared);
}

}  // namespace

namespace {

// The running program that opens a project where a transfer was cut short
// before its commit undoes it and says so in an information box; the
// section keeps its bytes and nothing of the transfer is left.
TEST_F(ProjectStartup, AnInterruptedTransferIsUndoneAtTheOpenAndTheUserTold) {
  const std::string section = ReadBytes("data/DEMO.Dir/DEMO.b0");
  ASSERT_FALSE(section.empty());
  WriteBytes("data/DEMO.Dir/DEMO.TransferJournal", transferjournal::Format(transferjournal::JOURNAL{}));
  WriteBytes("data/DEMO.Dir/~DEMO.b0", section.substr(0, section.size() / 2));
  std::vector<std::string> informed;
  plat::automation::OnWindowOpen(
      "InformationModal",
      [&](plat::Hwnd d) {
        std::string text;
        for (const auto& c : plat::automation::ListControls(d)) text += c.text + " ";
        informed.push_back(text);
        plat::automation::PressControl(d, 1);
      },
      false);
  WriteBytes("Estimate.v6", "\"DEMO\"\r\n");
  StartModule();
  plat::automation::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);
  bool told = false;
  for (const std::string& t : informed)
    told = told || (t.find("Transfer of Accepted Quotes was interrupted") != std::string::npos &&
                    t.find("undone") != std::string::npos);
  EXPECT_TRUE(told);
  EXPECT_EQ(ReadBytes("data/DEMO.Dir/DEMO.b0"), section);
  EXPECT_FALSE(Exists("data/DEMO.Dir/DEMO.TransferJournal"));
  EXPECT_FALSE(Exists("data/DEMO.Dir/~DEMO.b0"));
  EndModule();
}

}  // namespace
