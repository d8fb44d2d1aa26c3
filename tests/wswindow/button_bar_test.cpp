// Buttons of the worksheet window's bar on the demonstration project: the
// item workup's previous and next item stop at the ends with the item kept,
// and an estimate sheet's bar carries its section and navigation buttons.
#include "worksheet/ews.h"
#include "worksheet/workup.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

class ButtonBarTest : public WsWindowTest {
 protected:
  EWS* OpenSection(int section) {
    EXPECT_TRUE(builder->WriteDemonstration());
    SetFormulaServices(&kinds);
    auto* e = new EWS(builder->Projects.back().get(), 1, section);
    e->OpenWindow(&e->Def, 1, 1);
    sheets.push_back(e);
    if (auto* w = dynamic_cast<WSWDW*>(e->Window)) {
      w->Activate();
      am::PumpPending();
    }
    return e;
  }
};

TEST_F(ButtonBarTest, ItemStepsKeepTheItemWhenNoOtherIsWorkedUp) {
  EWS* e = OpenSection(2);
  auto* w = dynamic_cast<WSWDW*>(e->Window);
  ASSERT_NE(w, nullptr);
  for (int id : {199, 200, 201, 164, 171, 178}) EXPECT_GE(w->FindButtonIndex(id), 0) << id;
  w->GoToRow(1);
  w->ToggleViewMode();
  ASSERT_NE(e->Pane, nullptr);
  auto* pane = dynamic_cast<WSWDW*>(e->Pane->Window);
  ASSERT_NE(pane, nullptr);
  am::PumpPending();
  for (int id : {165, 140, 141, 166}) EXPECT_GE(pane->FindButtonIndex(id), 0) << id;
  const int item = e->ItemRow;
  const int row = e->CurrentRow;
  // The section's only worked-up item: neither way finds another.
  pane->OnButton(166);
  EXPECT_EQ(item, e->ItemRow);
  EXPECT_EQ(row, e->CurrentRow);
  pane->OnButton(165);
  EXPECT_EQ(item, e->ItemRow);
  EXPECT_EQ(row, e->CurrentRow);
  EXPECT_TRUE(WindowAlive(pane));
  EXPECT_TRUE(am::HasText(pane->hwnd, "Mortar bedding"));
}

}  // namespace
