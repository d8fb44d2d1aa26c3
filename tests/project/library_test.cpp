// The external library (its setting kept unless the user chose another),
// the deferred writing of new resources under a controlled clock, and the
// section sheets opened in windows through a stand-in window layer.
#include <gtest/gtest.h>

#include <cstring>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/open_projects.h"
#include "project_fixture.h"
#include "worksheet/fmt.h"
#include "worksheet/formula_internal.h"

namespace {

using projecttest::ReadBytes;
using projecttest::WriteBytes;

class LibraryTest : public projecttest::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    WriteDemo();
    // A second project of the data folder to take as the external library
    // (the demonstration's template lives in the templates folder).
    fixture::FIXTUREPROJECT& library = builder->CreateProject("STANDARD", "Standard library");
    const std::vector<fixture::RESOURCE> resources = fixture::FIXTUREBUILDER::DemoResources();
    ASSERT_TRUE(builder->WriteResources(library, {resources[0], resources[3]}));
    builder->Projects.clear();
  }
  std::string Mrc() { return ReadBytes(Folder() + "DEMO.MRC"); }
};

TEST_F(LibraryTest, ExternalLibraryFromTheSettingInAnyCase) {
  WriteBytes(Folder() + "DEMO.MRC", "\"standard\"\r\n");
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Library, nullptr);
  EXPECT_STREQ(p->Library->JobCodeText, "STANDARD");
  EXPECT_STREQ(p->LibraryJobCode, "STANDARD");
  EXPECT_EQ(p->Library->LockMode, 3);
  EXPECT_EQ(p->UsesExternalLibrary, 1);
  EXPECT_EQ(p->Resources, p->OwnResources);  // its own library stays the one it prices from
  ASSERT_NE(p->Library->Resources, nullptr);
  EXPECT_EQ(Mrc(), "\"standard\"\r\n");  // not rewritten
  EXPECT_TRUE(host.Prompts.empty());
  // A code only the external library holds is copied into the project's
  // own library (pending) and becomes the loaded record.
  RCF& external = *p->Library->Resources;
  ASSERT_TRUE(external.Open(RF_UPDATE));
  external.GotoRow(external.Rows);
  external.ClearRecordBuffer();
  ASSERT_TRUE(external.AddRecord());
  external.SetCell(external.Rows, external.RC, "EXTONLY");
  external.SetCell(external.Rows, external.DESCRIPTION, "Only outside");
  external.SetCell(external.Rows, external.RATE, "7");
  external.Close();
  external.RebuildCodeTable(0);
  EWS sheet(p, 0, 1);
  FORMULASERVICES& f = FormulaServices();
  EXPECT_FALSE(f.LookupResource(sheet, "EXTONLY"));
  EXPECT_TRUE(f.LookupExternalResource(sheet, "EXTONLY"));
  EXPECT_STREQ(p->OwnResources->Record.Code, "EXTONLY");
  EXPECT_EQ(p->PendingResourceCount(), 1);
  EXPECT_FALSE(f.LookupExternalResource(sheet, "NOWHERE"));
  // Changing to the same library does nothing; to another, it is written.
  p->ChangeExternalLibrary("STANDARD");
  EXPECT_EQ(Mrc(), "\"standard\"\r\n");
  // The library's rate workups show the columns the project's show.
  ASSERT_NE(p->RateWorkups, nullptr);
  const int description = p->RateWorkups->FindColumn("DESCRIPTION");
  ASSERT_GT(description, 0);
  p->RateWorkups->Parms.hide[description] = 1;
  p->ChangeExternalLibrary("STANDARD2");  // no such project: back to its own
  p->ChangeExternalLibrary("STANDARD");
  ASSERT_NE(p->Library, nullptr);
  ASSERT_NE(p->Library->RateWorkups, nullptr);
  EXPECT_EQ(p->Library->RateWorkups->Parms.hide[p->Library->RateWorkups->FindColumn("DESCRIPTION")], 1);
  EXPECT_EQ(p->Library->RateWorkups->Parms.hide[p->Library->RateWorkups->FindColumn("RC")], 0);
  p->ChangeExternalLibrary("DEMO");
  EXPECT_EQ(Mrc(), "\"DEMO\"\r\n");
  EXPECT_EQ(p->UsesExternalLibrary, 0);
  EXPECT_EQ(p->Library->LockMode, 0);
}

TEST_F(LibraryTest, UnavailableLibraryKeepsItsSettingWhenTheChoiceIsCancelled) {
  WriteBytes(Folder() + "DEMO.MRC", "\"GONE\"\r\n");
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(services.Texts("inform"), std::vector<std::string>{"Current External Library not available,Select Another"});
  EXPECT_EQ(host.Prompts, std::vector<std::string>{"for the EXTERNAL Library"});
  EXPECT_STREQ(p->Library->JobCodeText, "DEMO");
  EXPECT_EQ(p->UsesExternalLibrary, 0);
  EXPECT_EQ(Mrc(), "\"GONE\"\r\n");
}

TEST_F(LibraryTest, LibraryHeldElsewhereAndAnotherChosen) {
  WriteBytes(Folder() + "DEMO.MRC", "\"STANDARD\"\r\n");
  PROJECT holder("STANDARD", root.c_str());
  ASSERT_TRUE(holder.Lock(CONTROLLOCK::kExclusive));
  host.Choices = {"demo"};  // the project's own, typed in lower case
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->Library->JobCodeText, "DEMO");
  EXPECT_EQ(Mrc(), "\"DEMO\"\r\n");  // the user chose another library
}

TEST_F(LibraryTest, CtrlAsksAndALockedProjectIsNeverWritten) {
  WriteBytes(Folder() + "DEMO.MRC", "\"STANDARD\"\r\n");
  host.Control = 1;
  host.Choices = {""};
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  host.Control = 0;
  EXPECT_TRUE(services.Texts("inform").empty());  // asked, not "not available"
  EXPECT_EQ(host.Prompts.size(), 1u);
  EXPECT_STREQ(p->Library->JobCodeText, "DEMO");
  EXPECT_EQ(Mrc(), "\"STANDARD\"\r\n");
  p->CloseFiles();
  delete p;
  std::filesystem::remove(Folder() + "DEMO.MRC");
  WriteBytes(Folder() + "ProjectLocked", "0\r\n0\r\n");
  p = Load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Locked, 1);
  EXPECT_FALSE(plat::Exists(Folder() + "DEMO.MRC"));
}

bool FailOpensOfResources(plat::FileOp op, std::string_view path) {
  return op == plat::FileOp::kOpen && path.size() > 10 && path.substr(path.size() - 10) == ".RESOURCES";
}

TEST_F(LibraryTest, OwnLibraryThatCannotOpenEndsTheSearch) {
  plat::SetFileFaultHook(FailOpensOfResources);
  PROJECT* p = Load();  // returns: no endless wait for a library
  plat::SetFileFaultHook(nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Library, nullptr);
  ASSERT_FALSE(services.Texts("error").empty());
  EXPECT_EQ(services.Texts("error").back(), "Resource Library not available,'DEMO'");
  EXPECT_TRUE(host.Prompts.empty());
}

TEST_F(LibraryTest, PendingResourcesWrittenOnlyAfterFiveSecondsAndNeverWhileWaiting) {
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  RCF* library = p->Resources;
  ASSERT_NE(library, nullptr);
  ASSERT_TRUE(library->Open(RF_READ));
  const int rows = library->Rows;
  library->Close();
  services.Ticks = 1000;
  EXPECT_EQ(ProjectIdlePoll(), 0);  // nothing pending
  EXPECT_EQ(ProjectIdleWaitMs(), -1);
  PENDINGRESOURCE r;
  std::snprintf(r.Record.Code, sizeof r.Record.Code, "%s", "NEWRC");
  ASSERT_GT(library->RC, 0);
  {
    ASSERT_TRUE(library->Open(RF_READ));
    library->GotoRow(1);
    const size_t offset = static_cast<size_t>(library->CellPtr(library->RC) - library->Buffer().data());
    library->Close();
    std::memcpy(r.Record.Raw + offset, "NEWRC", 6);
  }
  library->Pending().push_back(r);
  EXPECT_EQ(p->PendingResourceCount(), 1);
  struct STEP {
    unsigned ticks;
    int busy;
    int result;
    int pendingAfter;
    int waitMs;  // before the poll
  } steps[] = {
      {2000, 0, 1, 1, 3001},  // pending, not yet due: work left, the pump waits a bounded time
      {5000, 0, 1, 1, 1},     // exactly 5000 ms: not more than 5000
      {6000, 1, 0, 1, -1},    // due, but the wait state is on: nothing written
      {5001, 0, 1, 0, 0},     // the first pass after 5000 ms writes
  };
  for (const STEP& s : steps) {
    services.Ticks = s.ticks;
    services.Busy = s.busy;
    EXPECT_EQ(ProjectIdleWaitMs(), s.waitMs) << s.ticks;
    EXPECT_EQ(ProjectIdlePoll(), s.result) << s.ticks;
    EXPECT_EQ(p->PendingResourceCount(), s.pendingAfter) << s.ticks;
  }
  services.Busy = 0;
  EXPECT_EQ(ProjectIdlePoll(), 0);  // nothing left: the pump may wait for input
  ASSERT_TRUE(library->Open(RF_READ));
  EXPECT_EQ(library->Rows, rows + 1);
  EXPECT_EQ(formula::CellText(*library, library->Rows, library->RC), "NEWRC");
  library->Close();
  // Through the frame's seam too.
  EXPECT_EQ(ProjectLayerServices().IdlePoll(), 0);
}

// A window layer that makes windows which only note what is done to them.
class FAKEWINDOW : public WSWINDOW {
 public:
  void DrawCell(int, int, int) override {}
  void DrawColumnTotal(int) override {}
  void RefreshTotals() override {}
  void DrawItemRateAndCost() override {}
  void LoadEditBuffer() override {}
  void TraceLine(const std::string&, int) override {}
  int Selection(int&, int&, int&, int&) override { return 0; }
  void ClearRecalcMarker() override {}
  void DefaultRect(int& l, int& t, int& r, int& b) override { l = t = 0, r = b = 200; }
  void GetScreenRect(int& l, int& t, int& r, int& b) override { l = t = 0, r = b = 200; }
  void SetScreenRect(int, int, int, int) override {}
  int FindMatchCase() override { return 0; }
  void NoteFind(int, int, int) override {}
  void Show() override { Shown++; }
  int Shown = 0;
};

class WINDOWSERVICES : public RECORDINGSERVICES {
 public:
  WSWINDOW* CreateSheetWindow(WS&, int, const char*, const char*) override {
    Windows.push_back(std::make_unique<FAKEWINDOW>());
    return Windows.back().get();
  }
  void DestroySheetWindow(WSWINDOW*) override { Destroyed++; }
  std::vector<std::unique_ptr<FAKEWINDOW>> Windows;
  int Destroyed = 0;
};

bool FailOpensOfB1(plat::FileOp op, std::string_view path) {
  return op == plat::FileOp::kOpen && path.size() > 3 && path.substr(path.size() - 3) == ".b1";
}

TEST_F(LibraryTest, SectionSheetsOpenInWindowsOnceEach) {
  WINDOWSERVICES windows;
  SetWsServices(&windows);
  PROJECT* p = Load();
  ASSERT_NE(p, nullptr);
  p->SetFlagFile(PROJECT::kNoDistributions, 0);
  p->SetFlagFile(PROJECT::kNoCollectResources, 0);
  EXPECT_EQ(p->OpenSectionWorksheet(1, nullptr), 1);
  EXPECT_FALSE(p->FlagFileExists("NoDistributions"));
  EXPECT_FALSE(p->FlagFileExists("NoCollectResources"));
  EXPECT_EQ(p->Changed, 1);
  EWS* first = p->FindCachedSection(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(p->CachedSections[0], first);
  EXPECT_EQ(p->SectionRecord(1)->Open, 1);
  EXPECT_EQ(p->AnySectionFlagged(), 1);
  EXPECT_EQ(host.Steps.back(), "help 164");
  // Opening it again only brings its window forward.
  EXPECT_EQ(p->OpenSectionWorksheet(1, nullptr), 1);
  EXPECT_EQ(host.Steps.back(), "activate");
  EXPECT_EQ(windows.Windows.size(), 1u);
  EXPECT_EQ(p->CachedSections[1], nullptr);
  // Totals of an open sheet come from it.
  EXPECT_DOUBLE_EQ(p->SectionColumnTotal(1, p->COSTcol), first->ColumnTotal(p->COSTcol));
  // A data file in use: the message, the slot stays free, nothing opens.
  plat::SetFileFaultHook(FailOpensOfB1);
  EXPECT_EQ(p->OpenSectionWorksheet(2, nullptr), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(windows.Texts("error").back(), "Cannot EDIT this File for,Project in USE");
  EXPECT_EQ(p->CachedSections[1], nullptr);
  EXPECT_EQ(windows.Windows.size(), 1u);
  // Ten sheets fill the cache; an eleventh opens nothing.
  for (int s = 2; s <= 10; ++s) EXPECT_EQ(p->OpenSectionWorksheet(s, nullptr), 1) << s;
  for (EWS* cached : p->CachedSections) EXPECT_NE(cached, nullptr);
  EXPECT_EQ(p->OpenSectionWorksheet(11, nullptr), 0);
  EXPECT_EQ(windows.Windows.size(), 10u);
  EXPECT_EQ(p->FindCachedSection(11), nullptr);
  p->RefreshSectionWindows();
  // Ending the edit through the project frees the slot and the flag.
  p->EditEnded(*first);
  EXPECT_EQ(p->SectionRecord(1)->Open, 0);
  EXPECT_EQ(p->ReleaseSheet(*first), 1);
  EXPECT_EQ(p->CachedSections[0], nullptr);
  p->CloseFiles();
  delete p;
  SetWsServices(&services);
}

TEST_F(LibraryTest, OpeningThroughTheServicesFindsAnOpenProjectOfAnyCase) {
  host.Data = root;
  PROJECTLAYERSERVICES& s = ProjectLayerServices();
  ASSERT_EQ(s.OpenProject("DEMO", 1), 1);
  PROJECT* demo = CurrentProject;
  ASSERT_NE(demo, nullptr);
  ASSERT_EQ(s.OpenProject("standard", 1), 1);
  EXPECT_NE(CurrentProject, demo);
  ASSERT_EQ(s.OpenProject("demo", 1), 1);  // brought forward, not opened twice
  EXPECT_EQ(CurrentProject, demo);
  int open = 0;
  for (PROJECT* p : OpenProjects) open += p ? 1 : 0;
  EXPECT_EQ(open, 2);
  EXPECT_EQ(s.JobCode(demo), "DEMO");
  EXPECT_EQ(s.Title(demo), "Demonstration Office Building");
  EXPECT_EQ(s.OpenProject("NOSUCH", 1), 0);
  s.CloseProject(demo);
  for (PROJECT* p : OpenProjects) EXPECT_NE(p, demo);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(s.JobCode(CurrentProject), "STANDARD");
  // A sixth project is refused before anything is made.
  std::vector<std::unique_ptr<PROJECT>> others;
  for (int i = 0; i < 4; ++i) {
    others.push_back(std::make_unique<PROJECT>(("X" + std::to_string(i)).c_str(), root.c_str()));
    ASSERT_TRUE(others.back()->RegisterSlot());
  }
  EXPECT_EQ(s.OpenProject("DEMO", 1), 0);
  EXPECT_EQ(services.Texts("error").back(), "Maximum of 5 Projects OPEN,Close one first");
  others.clear();
  // A project held exclusively elsewhere is refused with the in-use box.
  PROJECT holder("DEMO", root.c_str());
  ASSERT_TRUE(holder.Lock(CONTROLLOCK::kExclusive));
  EXPECT_EQ(s.OpenProject("DEMO", 1), 0);
  EXPECT_EQ(services.Texts("error").back(), "Cannot OPEN,Project in USE");
  EXPECT_EQ(s.JobCode(CurrentProject), "STANDARD");
}

}  // namespace
