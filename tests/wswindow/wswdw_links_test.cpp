// Cell links of the worksheet window on the demonstration project: a
// double click opens the rate workup behind a cell, whose heading shows the
// parent line's figures; a schedule link opens its schedule once, and never
// writes a link it cannot open. Also the frozen range an estimate sheet
// keeps in its project, and the running section totals of a summary sheet.
#include <cstring>

#include "base/strings.h"
#include "platform/automation_dialogs.h"
#include "worksheet/ews.h"
#include "worksheet/workup.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

class WsWdwLinksTest : public WsWindowTest {
 protected:
  fixture::FIXTUREPROJECT& Demo() {
    EXPECT_TRUE(builder->WriteDemonstration());
    SetFormulaServices(&kinds);
    return *builder->Projects.back();
  }
  EWS* OpenSection(fixture::FIXTUREPROJECT& p, int section) {
    // Section windows take slots from 1, as the project opens them.
    auto* e = new EWS(&p, 1, section);
    e->OpenWindow(&e->Def, 1, 1);
    sheets.push_back(e);
    if (auto* w = dynamic_cast<WSWDW*>(e->Window)) {
      w->Activate();
      am::PumpPending();
    }
    return e;
  }
  static int RowWith(WS& s, int column, const char* prefix) {
    for (int r = 1; r <= s.Rows; ++r)
      if (s.GotoRow(r) && std::string(s.CellPtr(column)).rfind(prefix, 0) == 0) return r;
    return 0;
  }
  WSWDW* WindowOf(WS* s) { return s ? dynamic_cast<WSWDW*>(s->Window) : nullptr; }
};

TEST_F(WsWdwLinksTest, DoubleClickOpensTheRateWorkupWithTheParentFiguresAbove) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS* e = OpenSection(p, 2);
  WSWDW* w = WindowOf(e);
  ASSERT_NE(w, nullptr);
  int row = RowWith(*e, e->RATE, "`");
  ASSERT_GT(row, 0);
  const double q = e->CellValue(row, e->QTY), rt = e->CellValue(row, e->RATE);
  ASSERT_GT(rt, 0.0);
  // A link cell shows its value.
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.2f", rt);
  EXPECT_TRUE(am::HasText(w->hwnd, rate));
  w->GoToCell(row, e->RATE);
  KeyWith(plat::kVkNext, {plat::kVkControl});  // Ctrl+PgDn: the double click
  WS* child = nullptr;
  for (WS* c : e->Children)
    if (c) child = c;
  ASSERT_NE(child, nullptr);
  WSWDW* cw = WindowOf(child);
  ASSERT_NE(cw, nullptr);
  am::PumpPending();
  char qty[32], cost[32];
  std::snprintf(qty, sizeof qty, "%.2f", q);
  std::snprintf(cost, sizeof cost, "%.2f", q * rt);
  for (const char* text : {"Qty", "Rate", "Cost", "Unit"}) EXPECT_TRUE(am::HasText(cw->hwnd, text)) << text;
  // The workup opens under the line it works up.
  plat::Point below = plat::ClientToScreen(w->hwnd, {0, w->textTop + (row - e->TopRow + 1) * w->lineHeight});
  EXPECT_EQ(child->Def.Top, below.y / w->lineHeight);
  EXPECT_TRUE(am::HasText(cw->hwnd, qty)) << qty;
  EXPECT_TRUE(am::HasText(cw->hwnd, rate)) << rate;
  EXPECT_TRUE(am::HasText(cw->hwnd, cost)) << cost;
  // A second double click on the same cell activates the same workup.
  w->Activate();
  KeyWith(plat::kVkNext, {plat::kVkControl});
  int open = 0;
  for (WS* c : e->Children) open += c != nullptr;
  EXPECT_EQ(open, 1);
}

TEST_F(WsWdwLinksTest, ScheduleLinksOpenOnceAndAreWrittenOnlyWhenASlotIsFree) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS* e = OpenSection(p, 1);
  WSWDW* w = WindowOf(e);
  ASSERT_NE(w, nullptr);
  int row = RowWith(*e, e->QTY, "`s");
  ASSERT_GT(row, 0);
  char existing[40];
  e->GetCellText(existing, row, e->QTY);
  const std::string structure(existing, 5);  // backquote, s and the structure number
  w->GoToCell(row, e->QTY);
  w->OnDoubleClick();
  int open = 0;
  for (WS* c : e->Children) open += c != nullptr;
  EXPECT_EQ(open, 1);
  w->Activate();
  w->OnDoubleClick();
  open = 0;
  for (WS* c : e->Children) open += c != nullptr;
  EXPECT_EQ(open, 1);

  // A new schedule link gets its four digits when it first opens ...
  int other = row == 1 ? 2 : 1;
  e->SetCell(other, e->UNIT, "nr");
  e->SetCell(other, e->QTY, structure.c_str());
  w->GoToCell(other, e->QTY);
  w->OnDoubleClick();
  char text[40];
  e->GetCellText(text, other, e->QTY);
  EXPECT_EQ(std::strlen(text), 9u) << text;
  EXPECT_EQ(std::string(text).rfind(structure, 0), 0u);
  open = 0;
  for (WS* c : e->Children) open += c != nullptr;
  EXPECT_EQ(open, 2);

  // ... but not when every child slot is taken: the user is told instead.
  std::vector<std::unique_ptr<WS>> fillers;
  for (WS*& slot : e->Children)
    if (!slot) {
      fillers.push_back(std::make_unique<WS>());
      slot = fillers.back().get();
    }
  int third = other + 1 == row ? other + 2 : other + 1;
  ASSERT_LE(third, e->Rows);
  e->SetCell(third, e->UNIT, "nr");
  e->SetCell(third, e->QTY, structure.c_str());
  w->GoToCell(third, e->QTY);
  bool told = false;
  am::OnWindowOpen("InformationModal", [&](plat::Hwnd box) {
    told = true;
    am::PressControl(box, 1);
  });
  w->OnDoubleClick();
  EXPECT_TRUE(told);
  e->GetCellText(text, third, e->QTY);
  EXPECT_EQ(text, structure);
  for (WS*& slot : e->Children)
    for (auto& f : fillers)
      if (slot == f.get()) slot = nullptr;
}

TEST_F(WsWdwLinksTest, ADataFileLinksValueColumnChangesWithTheFileClosed) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS* e = OpenSection(p, 1);
  WSWDW* w = WindowOf(e);
  ASSERT_NE(w, nullptr);
  const int row = RowWith(*e, e->QTY, "`s");
  ASSERT_GT(row, 0);
  char text[40];
  e->GetCellText(text, row, e->QTY);
  std::string link = text;
  link[1] = 'l';  // the same file, named as a data file
  // The door schedule's columns: MARK, DESCRIPTION, NO, AREA.
  struct {
    const char* answer;
    int button;
    int column;  // named by the link afterwards (0: unchanged)
  } cases[] = {{"AREA", 1, 4}, {"NO", 1, 3}, {"MARK", 2, 0}, {"WIDTH", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " button " + std::to_string(c.button));
    e->SetCell(row, e->QTY, link.c_str());
    w->GoToCell(row, e->QTY);
    bool asked = false;
    am::OnWindowOpen("RequestModal", [&](plat::Hwnd box) {
      asked = true;
      am::SetControlText(box, 5, c.answer);
      am::PressControl(box, c.button);
    });
    w->Menu->DoCommand(167, 2);
    am::PumpPending();
    EXPECT_TRUE(asked);
    e->GetCellText(text, row, e->QTY);
    const std::string after = text;
    ASSERT_EQ(after.size(), link.size());
    EXPECT_EQ(static_cast<unsigned char>(after[2]), c.column ? c.column + 20 : static_cast<unsigned char>(link[2]));
    EXPECT_EQ(after.substr(3), link.substr(3));
    // The file was read and closed again: no schedule is left open.
    for (WS* child : e->Children) EXPECT_EQ(child, nullptr);
  }
}

TEST_F(WsWdwLinksTest, AFrozenEstimateComesBackFrozenInTheSameProject) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS* e = OpenSection(p, 1);
  WSWDW* w = WindowOf(e);
  ASSERT_NE(w, nullptr);
  w->GoToColumn(e->DESCRIPTION);
  w->ToggleFreezeColumns();
  EXPECT_EQ(w->FrozenFrom, e->DESCRIPTION);
  KeyWith(plat::kVkEscape, {});
  EWS* again = OpenSection(p, 1);
  WSWDW* w2 = WindowOf(again);
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w2->FrozenFrom, again->DESCRIPTION);
  EXPECT_EQ(w2->Layout.map[1], again->DESCRIPTION);
  EXPECT_EQ(again->Parms.hide[1], 0);  // the sheet's parameters never carry it
}

TEST_F(WsWdwLinksTest, ItemWorkupViewListsTheEstimateAboveTheItemsWorkup) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS* plain = OpenSection(p, 1);  // no rate or cost workup in it
  WSWDW* pw = WindowOf(plain);
  ASSERT_NE(pw, nullptr);
  pw->ToggleViewMode();
  EXPECT_EQ(plain->ViewMode, 0);
  EXPECT_EQ(plain->Pane, nullptr);

  EWS* e = OpenSection(p, 2);
  WSWDW* w = WindowOf(e);
  ASSERT_NE(w, nullptr);
  w->GoToRow(1);
  w->ToggleViewMode();
  ASSERT_EQ(e->ViewMode, 1);
  ASSERT_NE(e->Pane, nullptr);
  WSWDW* pane = WindowOf(e->Pane);
  ASSERT_NE(pane, nullptr);
  am::PumpPending();
  EXPECT_EQ(pane->textTop, 214);
  // The list starts at the worked-up item, with its reference, description
  // and unit; the items before it are not listed.
  for (const char* text : {"B2", "Mortar bedding", "m3"}) EXPECT_TRUE(am::HasText(pane->hwnd, text)) << text;
  EXPECT_FALSE(am::HasText(pane->hwnd, "B1"));
  // A changed workup cell shows in the item's rate and cost at once.
  BQRWUS& workup = *e->Pane;
  ASSERT_GT(workup.QTY, 0);
  const double before = workup.ColumnTotal(workup.COST);
  workup.SetCellText("1000", 1, workup.QTY);
  am::PumpPending();
  ASSERT_NE(workup.ColumnTotal(workup.COST), before);
  const int item = RowWith(*e, e->DESCRIPTION, "Mortar bedding");
  const double quantity = e->CellValue(item, e->QTY);
  double total = workup.ColumnTotal(workup.COST);
  char cost[64];
  std::snprintf(cost, sizeof cost, "%.2f", total);
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.2f", quantity != 0 ? total / quantity : 0.0);
  char costWithCommas[64];
  std::snprintf(costWithCommas, sizeof costWithCommas, "%s", cost);
  FormatNumberTextWithCommas(costWithCommas, 2);
  EXPECT_TRUE(am::HasText(pane->hwnd, costWithCommas)) << costWithCommas;
}

TEST_F(WsWdwLinksTest, SectionSummaryShowsRunningTotalsAndTheProjectTotal) {
  std::vector<fixture::COLUMN> columns = {fixture::TextColumn("CODE", 6), fixture::TextColumn("SECTION NAME", 50),
                                          fixture::NumberColumn("QTY", 8, '2'), fixture::NumberColumn("DJC", 12, '2')};
  auto cell = [](int r, int c) -> std::string {
    if (c == 2) return "Section " + std::to_string(r);
    if (c == 3 && r == 2) return "10";
    return "";
  };
  RECORDINGWINDOWPROJECT& wp = DefaultWindowProject();
  wp.SectionTotals = 1;
  wp.Sections = {{"#", 100, 0}, {"%", 0, 0}, {"*", 50, 0}};
  WSWDW* w = OpenSheet(columns, 3, cell, 15, 900);
  ASSERT_NE(w, nullptr);
  w->SelectRowAndSectionTotals(1);
  for (const char* text : {"100.00", "10.00", "160.00", "PROJECT TOTAL"}) EXPECT_TRUE(am::HasText(w->hwnd, text)) << text;
  wp.Exclude = 1;
  w->SelectRowAndSectionTotals(1);
  EXPECT_TRUE(am::HasText(w->hwnd, "PROJECT TOTAL excluding Sections 'In Use'"));
}

}  // namespace
