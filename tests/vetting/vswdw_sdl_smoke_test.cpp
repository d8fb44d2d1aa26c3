// The roofing vetting sheet of the demonstration in its window on the real
// SDL backend (under Xvfb in CI): the bar shows the subcontractors with
// their red captions, the navigation and tag buttons and the column
// captions. Skipped where no display can be opened.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "base/recfile.h"
#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "vetting/vetting_sheets.h"
#include "vetting/vswdw.h"

namespace {

namespace am = plat::automation;

class SmokeServices : public RECORDINGSERVICES {
 public:
  void DestroySheetWindow(WSWINDOW* window) override { DestroyWorksheetWindow(window); }
};

class MainMenu : public MENU {
 public:
  MainMenu() { Load("MainMenu"); }
};

void WriteSheet(fixture::FIXTUREPROJECT& p, const std::string& code) {
  VETSHEET sheet(&p, code);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  sheet.GotoRow(1);
  sheet.SetCell(1, 1, "C2");
  sheet.SetCell(1, 2, "B");
  sheet.SetCell(1, sheet.DESCRIPTION, "Roof covering");
  sheet.SetCellText("4550", 1, sheet.COST);
  sheet.Close();
}

TEST(VsWdwSdlSmoke, TheBarPaintsInTheRealWindow) {
  if (!plat::StartPlatform(plat::BackendKind::kSdl, 1024, 768)) GTEST_SKIP() << "no display";
  char pattern[] = "/tmp/vswsmokeXXXXXX";
  std::string root = std::string(mkdtemp(pattern)) + "/";
  ResetWindowTable();
  {
    BASESYSTEM system;
    MainMenu menu;
    TheMainMenu = &menu;
    MAINWINDOW main(1);
    SmokeServices services;
    SetWsServices(&services);
    fixture::FIXTUREBUILDER builder(root);
    ASSERT_TRUE(builder.WriteDemonstration());
    fixture::FIXTUREPROJECT& demo = *builder.Projects.back();
    WriteSheet(demo, "ROOF");
    auto* sheet = new VETSHEET(&demo, "ROOF");
    ASSERT_EQ(sheet->OpenWindow(&sheet->Def, 0, 1), 1);
    auto* w = dynamic_cast<VSWDW*>(sheet->Window);
    ASSERT_NE(w, nullptr);
    w->Activate();
    am::PumpPending();
    for (const char* text : {"Select Vetting Sheet", "T/Acc", "T/NAcc", "ESTIMATED", "DESCRIPTION"})
      EXPECT_TRUE(am::HasText(w->hwnd, text)) << text;
    // The subcontractors stand right of the estimate: scrolled to them, the
    // first one's button and red caption show.
    w->SetFirstShownColumn(sheet->SubbyRateColumn(1));
    w->InvalidateAll();
    am::PumpPending();
    EXPECT_TRUE(am::HasText(w->hwnd, "Northern Roofing Ltd"));
    EXPECT_TRUE(am::HasText(w->hwnd, "Disc=2.50 :: Adj Quote=4,485"));
    if (const char* dump = getenv("VSW_SMOKE_PNG")) am::DesktopImage()->SavePng(dump);
    sheet->Close();
    sheet->Window = nullptr;
    DestroyWorksheetWindow(w);
    delete sheet;
    SetWsServices(nullptr);
    TheMainMenu = nullptr;
  }
  ResetWindowTable();
  plat::ResetQuit();
  plat::StopPlatform();
  std::filesystem::remove_all(root);
}

}  // namespace
