// The vetting-sheet menu's routing: every command id of the "VSMenu"
// resource against the action it runs, and the ids that do nothing.
#include "vetting/vsmenu.h"

#include <gtest/gtest.h>

#include <set>

// Checks how a menu command becomes an action, and which columns a filter's criteria apply to.
// VsActionFor takes a menu number and an item number and gives an action, or kNone when there is
// nothing to run; VsActionBuilt then says whether that action is available. CriteriaColumns works
// only from the numbers passed to it. The tests are tables of inputs and expected results that
// need no window or project, and a failing row does not stop the rest.
TEST(VsMenuRouting, EveryCommandReachesItsAction) {
  using A = VSACTION;
  struct Case {
    // The menu number times 100 plus the item: 15201 splits into menu 152, item 1.
    int id;
    A action;
  } cases[] = {
      {15201, A::kOpen},           {15202, A::kCloseWorksheet},  {15203, A::kCloseProject},
      {15205, A::kPageSetup},      {15206, A::kPreview},         {15207, A::kPrint},
      {15209, A::kExit},           {15801, A::kUndo},            {15803, A::kCut},
      {15804, A::kCopy},           {15805, A::kPaste},           {15806, A::kClear},
      {15809, A::kSelectAll},      {15810, A::kReplaceCells},    {15812, A::kInsertLine},
      {15813, A::kRemoveLine},     {15814, A::kDeleteCell},      {15816, A::kExportClip},
      {15817, A::kImportClip},     {15819, A::kInsertSchedule},  {15821, A::kUnderline},
      {15822, A::kBold},           {15823, A::kItalic},          {15824, A::kNormal},
      {13801, A::kTopOfColumn},    {13802, A::kBottomOfColumn},  {13804, A::kLineNumber},
      {16601, A::kChangeParameters}, {16602, A::kOptimize},      {16603, A::kRecalculate},
      {16606, A::kToggleLock},     {16608, A::kHideColumns},     {16609, A::kUnhideColumns},
      {16611, A::kBackup},         {16612, A::kRestore},         {16614, A::kTagAccepted},
      {16615, A::kAcceptTagged},   {16616, A::kChooseAccepted},  {16619, A::kFilter},
      {16620, A::kClearFilter},    {16622, A::kExportCite},      {20301, A::kTagAccepted},
      {20302, A::kTagSpreadLumpSum}, {20303, A::kTagEstimatedCost}, {20304, A::kTagSubbyQuote},
      {20305, A::kTagIncluded},    {20306, A::kTagUnaccepted},   {20307, A::kResetToEstimated},
      {13101, A::kWindowMenu},     {13104, A::kWindowMenu},      {13107, A::kWindowMenu},
      {13201, A::kModule},         {13203, A::kModule},          {12801, A::kSystem},
      {12807, A::kSystem},         {12901, A::kHelp},            {12904, A::kHelp},
  };
  for (const Case& c : cases) EXPECT_EQ(VsActionFor(c.id / 100, c.id % 100), c.action) << c.id;
}

// Holds the other side of the routing: an id moved from here to an action must leave this list and
// join the table above.
TEST(VsMenuRouting, TheItemsThatDoNothingRouteNowhere) {
  // Delete, Find and Repeat go through the key handler; Sort, AutoNumber and
  // "Update from CITE" do nothing on a vetting sheet; separators and unknown
  // menus neither.
  const int ids[] = {15204, 15208, 15802, 15807, 15808, 15811, 15815, 15818, 15820, 15825, 15826, 15827,
                     13803, 16604, 16605, 16607, 16610, 16613, 16617, 16618, 16621, 16623, 20308,
                     13000, 16701, 15301, 15401};
  // An item of 0, as in 13000, and a menu with no routing, as in 16701, must both give kNone
  // rather than fall through to a neighbour's action.
  for (int id : ids) EXPECT_EQ(VsActionFor(id / 100, id % 100), VSACTION::kNone) << id;
}

TEST(VsMenuRouting, EveryRoutedCommandIsBuilt) {
  // Gathers the offending ids instead of stopping at the first, so a failure prints them all.
  std::set<int> unbuilt;
  // Sweeps items 1 to 30 of these five menus, so an action newly routed there is checked without
  // being added to a table. The window, module, system and help menus are not swept.
  for (int menu : {152, 158, 138, 166, 203})
    for (int item = 1; item <= 30; ++item) {
      VSACTION a = VsActionFor(menu, item);
      if (a != VSACTION::kNone && !VsActionBuilt(a)) unbuilt.insert(menu * 100 + item);
    }
  EXPECT_EQ(unbuilt, (std::set<int>{}));
}

TEST(VsMenuSelect, CriteriaGoOnTheSelectedColumnsOrTheCurrentOne) {
  using vetting::COLUMNRANGE;
  // Columns count from 1, and current is the cursor's column, used when the selection does not
  // decide.
  struct CASE {
    const char* name;
    int selecting, first, last, columns, current;
    COLUMNRANGE want;
  };
  // A selection counts as whole rows only when it runs from column 1 to the last: 1 to 40 of 40
  // falls back to column 5, while 1 to 39 stays as it is. A reversed 7 to 3 is put in order, a
  // current column of 55 is held to 40, and a sheet with no columns gives 0 to 0.
  const CASE cases[] = {
      {"no selection", 0, 3, 7, 40, 5, {5, 5}},
      {"a block of columns", 1, 3, 7, 40, 5, {3, 7}},
      {"one cell", 1, 12, 12, 40, 5, {12, 12}},
      {"whole rows stand for the cursor's column", 1, 1, 40, 40, 5, {5, 5}},
      {"from column 1, not to the last", 1, 1, 39, 40, 5, {1, 39}},
      {"to the last, not from column 1", 1, 2, 40, 40, 5, {2, 40}},
      {"given the wrong way round", 1, 7, 3, 40, 5, {3, 7}},
      {"a current column out of range", 0, 0, 0, 40, 55, {40, 40}},
      {"a sheet without columns", 0, 0, 0, 0, 1, {0, 0}},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(vetting::CriteriaColumns(c.selecting, c.first, c.last, c.columns, c.current), c.want) << c.name;
}
