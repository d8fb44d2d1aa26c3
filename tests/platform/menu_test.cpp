// The menu model: the built-in bars (titles, ids at their positions with
// separators counted, the nested sub-menu), and item operations by id and
// by position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/menu.h"

namespace plat {
namespace {

// Collects the top-level texts in position order with their ampersands kept, so one vector
// comparison checks wording, order and count of a bar's titles together.
std::vector<std::string> Titles(const Menu& bar) {
  std::vector<std::string> out;
  for (int i = 0; i < bar.Count(); ++i) out.push_back(bar.Item(i)->text);
  return out;
}

TEST(ToolkitMenu, BarsHoldTheirDropDownsInOrder) {
  // The titles and numbers run in parallel: entry i of each describes the drop-down at position i
  // of the bar.
  struct Row { const char* name; std::vector<std::string> titles; std::vector<int> numbers; };
  const Row rows[] = {
      {"DialogMenu", {"&Help"}, {255}},
      {"MainMenu", {"&Project", "&Edit", "&Vetting", "&Modules", "&System", "&Help"}, {152, 153, 154, 132, 128, 129}},
      {"ParmsMenu", {"&File", "&Edit", "&Find/Replace", "&Goto", "&Worksheet", "&System", "&Help"},
       {148, 158, 140, 138, 166, 128, 129}},
      {"PopupMenu", {"Edit"}, {158}},
      {"VSMenu", {"&Project", "Edit", "&Goto", "&Worksheet", "&Window", "&Modules", "&System", "&Help"},
       {152, 158, 138, 166, 131, 132, 128, 129}},
      {"WorksheetMenu", {"&Project", "Edit", "&Goto", "&Worksheet", "&Modules", "&System", "&Help"},
       {152, 158, 138, 166, 132, 128, 129}},
  };
  for (const Row& r : rows) {
    auto bar = LoadMenuResource(r.name);
    ASSERT_TRUE(bar) << r.name;
    EXPECT_EQ(Titles(*bar), r.titles) << r.name;
    // Pointers are compared, so the lookup by number must give the very object at that position.
    // In MainMenu, 154 is entry 2 and has to be SubMenu(2), "&Vetting".
    for (std::size_t i = 0; i < r.numbers.size(); ++i)
      EXPECT_EQ(FindDropDown(*bar, r.numbers[i]), bar->SubMenu(int(i))) << r.name << " " << r.numbers[i];
  }
}

// Every command sits at the position its id names (id % 100, counted from
// 1), so separators fill exactly the gaps in the ids; the Tag sub-menu is the
// only nested one and sits at position 14 of the Worksheet menu.
TEST(ToolkitMenu, EveryItemSitsAtThePositionItsIdNames) {
  for (const char* name : {"DialogMenu", "MainMenu", "ParmsMenu", "PopupMenu", "VSMenu", "WorksheetMenu"}) {
    auto bar = LoadMenuResource(name);
    ASSERT_TRUE(bar);
    for (int d = 0; d < bar->Count(); ++d) {
      Menu* drop = bar->SubMenu(d);
      ASSERT_TRUE(drop);
      // The menu number is what is left of the first item's id without its last two digits: 15201
      // / 100 = 152. This relies on a drop-down not starting with a separator, whose id is 0; the
      // check below reports one that does.
      int number = drop->ItemId(0) / 100;
      for (int p = 0; p < drop->Count(); ++p) {
        const MenuItem* it = drop->Item(p);
        // A separator is skipped but still uses up a position. In the Project menu it takes place
        // 4, so the item after it is expected to be 15205, not 15204.
        if (it->separator) {
          EXPECT_GT(p, 0) << name << " drop-down " << d << " starts with a separator";
          continue;
        }
        // The entry that opens the nested menu is not held to the id rule. Its children count from
        // 20301 under a number of their own, so 203 and not 166 leads their ids.
        if (it->subMenu) {
          EXPECT_EQ(number, 166) << name;
          EXPECT_EQ(p + 1, 14) << name;
          EXPECT_EQ(it->text, "&Tag Items As");
          for (int q = 0; q < it->subMenu->Count(); ++q) EXPECT_EQ(it->subMenu->ItemId(q), 20301 + q);
          EXPECT_EQ(it->subMenu->Count(), 7);
          continue;
        }
        EXPECT_EQ(it->id, MenuCommandId(number, p + 1)) << name << " " << it->text;
        // No two separators in a row and none at the end.
        if (p > 0) {
          EXPECT_FALSE(drop->Item(p - 1)->separator && it->separator);
        }
      }
      EXPECT_FALSE(drop->Item(drop->Count() - 1)->separator) << name;
    }
  }
}

TEST(ToolkitMenu, ItemTextsKeepMnemonicsAndHints) {
  auto bar = LoadMenuResource("VSMenu");
  ASSERT_TRUE(bar);
  char buf[50];
  struct Row { int id; const char* text; };
  const Row rows[] = {
      {15209, "E&xit"},
      {15801, "&Undo \tCtrl+Z"},
      {15807, "&Delete"},
      {15819, "Insert &Schedule"},
      {15827, "&Repeat last Find\tCtrl+G"},
      {16612, "Restore Pre&vious Backup"},
      {20307, "&Reset to Estimated"},
      {13104, "Freeze Column(s)"},
      {12803, "Edit Pro&ject WorkSheet Parameters"},
  };
  for (const Row& r : rows) {
    // The lookup goes down from the bar through its drop-downs and into the nested menu, where
    // 20307 sits. Ampersands and the tab before a hint come back as stored.
    bar->GetItemText(r.id, buf, sizeof buf);
    EXPECT_STREQ(buf, r.text);
  }
  // The lower-case name must find the same resource as "WorksheetMenu". Item 15819 then reads
  // differently than in VSMenu above, so an id fixes a command's place while its text depends on
  // the bar.
  auto ws = LoadMenuResource("worksheetmenu");
  ASSERT_TRUE(ws);
  ws->GetItemText(15819, buf, sizeof buf);
  EXPECT_STREQ(buf, "Create &Schedule");
  EXPECT_EQ(ws->FindById(15807), nullptr);  // the Delete item belongs to the vetting form
  auto parms = LoadMenuResource("ParmsMenu");
  parms->GetItemText(15816, buf, sizeof buf);
  EXPECT_STREQ(buf, "Change &Font Height");
}

TEST(ToolkitMenu, GreyCheckAndRenameWorkByIdThroughTheTree) {
  auto bar = LoadMenuResource("WorksheetMenu");
  ASSERT_TRUE(bar);
  // The return value is the state before the call: 0 as the item was not grey, then 1 when the
  // grey is taken off again. -1 means no item has the id.
  EXPECT_EQ(bar->GrayItem(20303, true), 0);   // inside the nested sub-menu
  EXPECT_TRUE(bar->FindById(20303)->grayed);
  EXPECT_EQ(bar->GrayItem(20303, false), 1);
  EXPECT_EQ(bar->CheckItem(16606, true), 0);
  EXPECT_TRUE(bar->FindById(16606)->checked);
  EXPECT_EQ(bar->CheckItem(15299, true), -1);  // absent ids change nothing
  EXPECT_EQ(bar->GrayItem(0, true), -1);       // nor do separators' zero ids
  // Read before the rename, because only growth of the revision is checked, not its step or its
  // absolute value.
  unsigned rev = bar->Revision();
  EXPECT_TRUE(bar->SetItemText(13202, "&Other"));
  EXPECT_GT(bar->Revision(), rev);
  EXPECT_EQ(bar->FindById(13202)->text, "&Other");
  EXPECT_EQ(bar->FindById(13202)->id, 13202);
}

TEST(ToolkitMenu, GetItemTextIsBounded) {
  Menu m;
  m.Append(101, std::string(80, 'x'));
  char buf[50];
  // The result counts the characters copied without the closing zero: 80 are cut to 50 - 1 = 49.
  EXPECT_EQ(m.GetItemText(101, buf, 50), 49);
  EXPECT_EQ(std::string(buf), std::string(49, 'x'));
  // The buffer still holds 49 x's here, so an unknown id has to empty it as well as return 0.
  EXPECT_EQ(m.GetItemText(999, buf, 50), 0);
  EXPECT_STREQ(buf, "");
}

TEST(ToolkitMenu, AppendAndDeleteByPosition) {
  auto bar = LoadMenuResource("MainMenu");
  Menu* project = FindDropDown(*bar, 152);
  ASSERT_TRUE(project);
  ASSERT_EQ(project->Count(), 9);
  // Deleting positions 2..3 (from 1) removes "Close Worksheet" and "&Close Project".
  project->DeleteAt(1);
  // The same index again, since the first deletion moved the next item down into it.
  project->DeleteAt(1);
  EXPECT_EQ(project->Count(), 7);
  // Deleting shifts items without renumbering them: the separator from place 4 is now at index 1,
  // and 15205 keeps its id at index 2.
  EXPECT_EQ(project->ItemId(1), 0);
  EXPECT_EQ(project->ItemId(2), 15205);
  // With 7 items left the new id is built for place 8, giving 15208 at index 7. Index 8 is then
  // the first one past the end, which DeleteAt must refuse.
  project->Append(MenuCommandId(152, project->Count() + 1), "New");
  EXPECT_EQ(project->ItemId(7), 15208);
  EXPECT_FALSE(project->DeleteAt(8));
  EXPECT_FALSE(project->DeleteAt(-1));
  // The Modules rebuild: everything after the first item goes, then entries return.
  Menu* modules = FindDropDown(*bar, 132);
  while (modules->Count() > 1) modules->DeleteAt(1);
  modules->Append(13202, "&Lumbrel");
  EXPECT_EQ(modules->Count(), 2);
  // The pointer taken before the rebuild must still be the bar's drop-down 132, so emptying and
  // refilling work on the menu in place.
  EXPECT_EQ(FindDropDown(*bar, 132), modules);
}

TEST(ToolkitMenu, SplitMenuTextGivesLabelHintAndMnemonic) {
  // The mnemonic is given in lower case, and the index points into the finished label, not the raw
  // text. "Fish && &Chips" becomes "Fish & Chips", where C is at 7. Without a marked letter the
  // pair is 0 and -1; a lone ampersand at the end marks nothing and stays in the label.
  struct Row { const char* text; const char* label; const char* hint; char mnemonic; int index; };
  const Row rows[] = {
      {"&Undo \tCtrl+Z", "Undo", "Ctrl+Z", 'u', 0},
      {"E&xit", "Exit", "", 'x', 1},
      {"Underline\tCtrl+U", "Underline", "Ctrl+U", 0, -1},
      {"Fish && &Chips", "Fish & Chips", "", 'c', 7},
      {"Trailing&", "Trailing&", "", 0, -1},
      {"Replace Cells with ...", "Replace Cells with ...", "", 0, -1},
  };
  for (const Row& r : rows) {
    MenuLabel l = SplitMenuText(r.text);
    EXPECT_EQ(l.label, r.label) << r.text;
    EXPECT_EQ(l.hint, r.hint) << r.text;
    EXPECT_EQ(l.mnemonic, r.mnemonic) << r.text;
    EXPECT_EQ(l.mnemonicIndex, r.index) << r.text;
  }
}

TEST(ToolkitMenu, ReaderRefusesMalformedMenus) {
  // Among the faults are a popup before the menu line, an item outside a popup, an id of 0, an
  // item without text, a missing end, popups three deep and an unknown word.
  const char* bad[] = {
      "popup \"x\"\nend\n",
      "menu \"M\"\nitem 101 \"x\"\n",
      "menu \"M\"\npopup \"a\"\nitem 0 \"x\"\nend\n",
      "menu \"M\"\npopup \"a\"\nitem 101\nend\n",
      "menu \"M\"\npopup \"a\"\n",
      "menu \"M\"\nend\n",
      "menu \"M\"\npopup \"a\"\npopup \"b\"\npopup \"c\"\nend\nend\nend\n",
      "menu \"M\"\npopup \"a\"\nthing\nend\n",
  };
  for (const char* text : bad) {
    // Declared afresh for each text, so a message left by an earlier one cannot satisfy the check
    // that a refusal gives its reason.
    std::string err;
    EXPECT_FALSE(ParseMenu(text, err)) << text;
    EXPECT_FALSE(err.empty()) << text;
  }
}

}  // namespace
}  // namespace plat
