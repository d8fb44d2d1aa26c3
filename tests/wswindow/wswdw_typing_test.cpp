// Typing, the editing keys and the undo ring of the worksheet window, driven
// through the frame as a user types: the pure rules as tables, the cells and
// the data file after each key, the refusals on worked-out cells, macros,
// and the undo property (random editing, undo all, the file as it was).
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/automation_dialogs.h"
#include "platform/files.h"
#include "support/datafile_reader.h"
#include "ui/services.h"
#include "ui/system_settings.h"
#include "worksheet/chaincheck.h"
#include "worksheet/clip_services.h"
#include "worksheet/rcf.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

// ---- the pure rules ----------------------------------------------------------

TEST(WsWdwTypingRules, TypeIntoTextByEditMode) {
  struct Case {
    const char* text;
    int caret, mode;
    const char* want;
  } cases[] = {
      {"abc", 2, 0, "axbc"}, {"abc", 4, 0, "abcx"}, {"", 1, 0, "x"},     {"abc", 2, 1, "axc"},
      {"abc", 4, 1, "abcx"}, {"123", 1, 2, "x"},    {"x", 2, 2, "xx"},   {"abc", 9, 0, "abcx"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, TypeIntoText(c.text, c.caret, 'x', c.mode)) << c.text << c.caret;
}

TEST(WsWdwTypingRules, WordWrapCutsAtTheLastBlankOnly) {
  struct Case {
    const char* text;
    int width;
    bool cut;
    const char* head;
    const char* rest;
  } cases[] = {
      {"abcd efgh", 10, true, "abcd", "efgh"},
      {"abcdefghij", 10, false, "abcdefghij", ""},  // no blank: nothing carried
      {"", 2, false, "", ""},
      {"ab cd ef", 6, true, "ab cd", "ef"},
      {" abc", 3, false, " abc", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text, rest;
    EXPECT_EQ(c.cut, SplitForWordWrapText(text, rest, c.width)) << c.text;
    EXPECT_EQ(c.head, text) << c.text;
    EXPECT_EQ(c.rest, rest) << c.text;
  }
}

TEST(WsWdwTypingRules, ThousandsCommasAreLeftOutOfFiguresOnly) {
  struct Case {
    int formatAs;
    const char* text;
    bool drops;
  } cases[] = {
      {1, "1", true},   {2, "12.5", true},  {3, "-1", true},     {5, "", true},
      {0, "1", false},  {4, "12", false},  {3, "=SUM(A", false}, {3, "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.drops, DropsTypedComma(c.formatAs, c.text)) << c.formatAs << c.text;
}

TEST(WsWdwTypingRules, FiguresPastTheLimitAreRefused) {
  struct Case {
    int formatAs;
    const char* text;
    bool refused;
  } cases[] = {
      {3, "99999999999", false}, {3, "100000000000", true}, {1, "-100000000000", true},
      {2, "99999999999.9", true}, {0, "100000000000", false}, {3, "=100000000000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.refused, TypedFigureTooLarge(c.formatAs, c.text)) << c.text;
}

TEST(WsWdwTypingRules, EditModesUndoNamesCapacityAndRates) {
  EXPECT_EQ(1, NextEditMode(0, 0, 0));
  EXPECT_EQ(0, NextEditMode(1, 1, 0));
  EXPECT_EQ(0, NextEditMode(2, 2, 0));
  EXPECT_EQ(2, NextEditMode(0, 2, 1));  // the reference sheet's mode is taken
  EXPECT_EQ(1, NextEditMode(0, 0, 1));
  const char* names[] = {"Unknown", "Cut", "Delete", "Paste", "Clear", "Insert Line",
                         "Delete Cell", "Edit Cell", "Expand Composite", "Unknown", "Unknown"};
  for (int k = 0; k <= 10; ++k) EXPECT_STREQ(names[k], UndoKindName(k)) << k;
  EXPECT_EQ(10, UndoCapacityFor(0));
  EXPECT_EQ(3, UndoCapacityFor(3));
  EXPECT_EQ(15, UndoCapacityFor(40));
  EXPECT_EQ("50.000000", AcceptedRateText(50, 12));
  EXPECT_EQ("1234567.5", AcceptedRateText(1234567.5, 10));  // decimals go first
  EXPECT_EQ("1234568", AcceptedRateText(1234567.5, 8));
  EXPECT_EQ("OVF", AcceptedRateText(1234567.5, 6));
  EXPECT_EQ("", AcceptedRateText(0, 12));
}

TEST(WsWdwTypingRules, EditKeyTable) {
  struct Case {
    int code;
    EDITKEY key;
  } cases[] = {
      {0x00, EDITKEY::Nothing},   {0x60, EDITKEY::Nothing},     {0x02, EDITKEY::Bold},
      {0x09, EDITKEY::Italic},    {0x15, EDITKEY::Underline},   {0x0e, EDITKEY::Normal},
      {0x04, EDITKEY::Date},      {0x08, EDITKEY::Backspace},   {0x7f, EDITKEY::Delete},
      {0xbc, EDITKEY::Delete},    {0xa2, EDITKEY::Cut},         {0xa3, EDITKEY::Copy},
      {0xa4, EDITKEY::Paste},     {0xa5, EDITKEY::Undo},        {0xa8, EDITKEY::PasteAtClick},
      {0xa9, EDITKEY::CutAfterCaret}, {0xaf, EDITKEY::InsertLine}, {0xb0, EDITKEY::DeleteCell},
      {0xb1, EDITKEY::DeleteLine}, {0xbd, EDITKEY::EditMode},   {0xca, EDITKEY::Ditto},
      {0x98, EDITKEY::Ignored},   {0x8e, EDITKEY::Ignored},     {'a', EDITKEY::None},
      {' ', EDITKEY::None},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key, EditKeyFor(c.code)) << std::hex << c.code;
}

// ---- the window ----------------------------------------------------------------

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WsWdwTypingTest : public WsWindowTest {
 protected:
  void SetUp() override {
    WsWindowTest::SetUp();
    SetClipServices(&clip);
    SetFrameServices(&frame);
    savedLevels = UndoLevels;
  }
  void TearDown() override {
    UndoLevels = savedLevels;
    WsWindowTest::TearDown();
    SetClipServices(nullptr);
    SetFrameServices(nullptr);
  }
  WSWDW* Open(int rows = 6, const std::string& name = "SHEET") {
    WSWDW* w = OpenSheet(FourColumns(), rows, Numbered, 1, 700, 400, name);
    if (w)
      for (int c = 1; c <= w->LastColumn(); ++c) w->Sheet->Parms.allowSpaces[c] = 1;
    return w;
  }
  void Type(const std::string& text) {
    am::TypeText(text);
    am::PumpPending();
  }
  std::string Cell(WSWDW* w, int row, int column) { return w->Sheet->PeekCell(row, column); }
  std::string DataPath(WSWDW* w) { return w->Sheet->Master()->DataFileName; }
  // The file as the sheet stands, written out.
  std::string Flushed(WSWDW* w) {
    w->Sheet->WriteRecord();
    w->Sheet->WriteHeader();
    w->Sheet->Flush();
    return FileBytes(DataPath(w));
  }
  void ExpectSound(WSWDW* w, const std::string& step) {
    Flushed(w);
    testsupport::DfReport report = testsupport::CheckDataFile(DataPath(w));
    EXPECT_TRUE(report.Ok()) << step << ": " << report.Text();
    CHAINCHECK check(w->Sheet->Master());
    ASSERT_TRUE(check.LoadLinks()) << step;
    EXPECT_EQ(0, check.Errors) << step;
  }
  // Every record but the header (which keeps where the cursor was) and the
  // header's list and totals.
  static std::string DataOf(const std::string& bytes, WSWDW* w) {
    testsupport::DataFileReader reader;
    std::istringstream unused;
    (void)unused;
    const int length = w->Sheet->Master()->DataFileRecordLength();
    std::string out = bytes.size() > static_cast<size_t>(length) ? bytes.substr(static_cast<size_t>(length)) : "";
    return out;
  }
  static testsupport::DfHeader HeaderOf(const std::string& path) {
    testsupport::DataFileReader reader;
    testsupport::DfHeader h;
    if (reader.Load(path)) reader.ParseHeader(1, h);
    return h;
  }

  // One random editing command of the undo property, typed into the
  // window in front; its number for the log.
  std::string RandomEditStep(std::mt19937& random) {
    const int what = static_cast<int>(random() % 16);
    switch (what) {
      case 0: case 1: case 2: Type(std::string(1, static_cast<char>('a' + random() % 26))); break;
      case 3: Type(" 7"); break;
      case 4: Key(plat::kVkBack); break;
      case 5: Key(plat::kVkDelete); break;
      case 6: Key(random() % 2 ? plat::kVkDown : plat::kVkUp); break;
      case 7: Key(random() % 2 ? plat::kVkRight : plat::kVkLeft); break;
      case 8: KeyWith(plat::kVkInsert, {plat::kVkControl}); break;
      case 9: KeyWith(plat::kVkDelete, {plat::kVkControl}); break;
      case 10: KeyWith(plat::kVkDelete, {plat::kVkShift}); break;
      case 11: KeyWith(plat::kVkDown, {plat::kVkShift}); Key(plat::kVkDelete); break;
      case 12: KeyWith('X', {plat::kVkControl}); break;
      case 13: KeyWith('V', {plat::kVkControl}); break;
      case 14: KeyWith('B', {plat::kVkControl}); break;
      case 15: Key(plat::kVkF1 + 10); break;  // ditto
    }
    return std::to_string(what) + " ";
  }

  RECORDINGCLIPSERVICES plainClip;
  class CLIP : public WINDOWCLIPSERVICES {} clip;
  RECORDINGFRAMESERVICES frame;
  int savedLevels = 10;
};

TEST_F(WsWdwTypingTest, TypedCharactersGoIntoTheCellByItsEditMode) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  // Row 1, column A holds "a1"; End puts the caret after it.
  Key(plat::kVkEnd);
  Type("xy");
  EXPECT_EQ("a1xy", Cell(w, 1, 1));
  EXPECT_EQ(5, w->Caret);
  Key(plat::kVkHome);
  Type("z");
  EXPECT_EQ("za1xy", Cell(w, 1, 1));
  // Overtype replaces inside the text; replace mode makes the first
  // character the whole cell.
  s.Parms.editMode[1] = 1;
  Type("Q");
  EXPECT_EQ("zQ1xy", Cell(w, 1, 1));
  s.Parms.editMode[1] = 2;
  Key(plat::kVkHome);
  Type("RS");
  EXPECT_EQ("RS", Cell(w, 1, 1));
  // Upper Case and Allow Spaces.
  s.Parms.editMode[1] = 0;
  s.Parms.upperCase[1] = 1;
  s.Parms.allowSpaces[1] = 0;
  Type("t u");
  EXPECT_EQ("RSTU", Cell(w, 1, 1));
  // "£" is a typed character, not the copy command it shares a byte with.
  s.Parms.upperCase[1] = 0;
  Type("\xa3");
  EXPECT_EQ("RSTU\xa3", Cell(w, 1, 1));
  ExpectSound(w, "typing");
}

TEST_F(WsWdwTypingTest, EveryCellReachedByAMoveStartsWithTheCaretAtItsFirstCharacter) {
  // A caret carried over from the last cell's typing put the next figure in
  // the middle of this cell's text ("4600" over "4620.0" gave "464600").
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  s.Parms.editMode[2] = 2;
  struct MOVE { const char* name; int key; int back; };
  for (const MOVE& m : {MOVE{"Tab", plat::kVkTab, 0}, MOVE{"Right", plat::kVkRight, 0},
                        MOVE{"Down then Up", plat::kVkDown, plat::kVkUp}}) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(w->Sheet->GotoRow(1));
    w->GoToCell(1, 1);
    w->LoadEditBuffer();
    Key(plat::kVkEnd);
    Type("x");
    if (m.back) {
      w->GoToCell(1, 2);
      w->LoadEditBuffer();
      Key(plat::kVkEnd);
      Key(m.key);
      Key(m.back);
    } else {
      Key(m.key);
    }
    EXPECT_EQ(2, s.CurrentColumn);
    EXPECT_EQ(1, w->Caret);
    Type("Z");
    EXPECT_EQ("Z", Cell(w, 1, 2));
    EXPECT_EQ(0, w->Underline + w->Bold + w->Italic);
  }
}

TEST_F(WsWdwTypingTest, ACellNeverTakesMoreThanItsWidth) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  am::ClearBeeps();
  Key(plat::kVkEnd);
  Type("bcdefghijklm");  // column A is 10 wide: 9 characters
  EXPECT_EQ("a1bcdefgh", Cell(w, 1, 1));
  EXPECT_FALSE(am::Beeps().empty());
  EXPECT_EQ("b1", Cell(w, 1, 2));  // the next cell is untouched
  ExpectSound(w, "full cell");
}

TEST_F(WsWdwTypingTest, DeleteBackspaceAndTheCutAfterTheCaret) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  Key(plat::kVkHome);
  Key(plat::kVkDelete);
  EXPECT_EQ("1", Cell(w, 1, 1));
  Key(plat::kVkEnd);
  Key(plat::kVkDelete);  // past the end: nothing
  EXPECT_EQ("1", Cell(w, 1, 1));
  Type("234");
  Key(plat::kVkBack);
  EXPECT_EQ("123", Cell(w, 1, 1));
  w->Caret = 1;
  KeyWith(plat::kVkDelete, {plat::kVkShift, plat::kVkControl});
  EXPECT_EQ("1", Cell(w, 1, 1));
  // Home and End end a cell's step; each step gives back its text.
  ASSERT_GE(w->UndoCount(), 2);
  while (w->UndoCount() > 0) KeyWith('Z', {plat::kVkControl});
  EXPECT_EQ("a1", Cell(w, 1, 1));
  EXPECT_EQ(0, w->UndoCount());
  ExpectSound(w, "delete");
}

TEST_F(WsWdwTypingTest, WorkedOutCellsAndLinksRefuseTheKeysThatWouldBreakThem) {
  std::vector<fixture::COLUMN> columns = {fixture::TextColumn("DESCRIPTION", 20), fixture::NumberColumn("QTY", 10, '2'),
                                          fixture::NumberColumn("RATE", 10, '2'),
                                          fixture::NumberColumn("COST", 12, '2', 1)};
  WSWDW* w = OpenSheet(columns, 3, [](int r, int c) -> std::string {
    if (c == 1) return "item" + std::to_string(r);
    if (c == 2) return "5";
    return "";
  });
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  // A link the user cannot type into: the RATE cell names a workup record.
  s.GotoRow(1);
  std::memcpy(s.CellPtr(s.RATE), "`999", 5);
  s.Modified = 1;
  s.WriteRecord();
  s.GotoRow(1);
  s.CurrentColumn = s.RATE;
  w->LoadEditBuffer();
  struct Case {
    int column;
    std::function<void()> key;
    const char* what;
  } cases[] = {
      {3, [&] { Type("7"); }, "typing into the link"},
      {4, [&] { Type("7"); }, "typing into its worked-out cost"},
      {3, [&] { w->Caret = 5; Key(plat::kVkBack); }, "Backspace after End on the link"},
      {4, [&] { Key(plat::kVkBack); }, "Backspace on the cost"},
      {3, [&] { w->Caret = 1; KeyWith(plat::kVkDelete, {plat::kVkShift, plat::kVkControl}); }, "cut after the caret"},
      {3, [&] { w->Caret = 1; Key(plat::kVkDelete); }, "Delete on the link"},
  };
  for (auto& c : cases) {
    s.GotoRow(1);
    s.CurrentColumn = c.column;
    w->LoadEditBuffer();
    const std::string rate = Cell(w, 1, 3), cost = Cell(w, 1, 4);
    c.key();
    EXPECT_EQ(rate, Cell(w, 1, 3)) << c.what;
    EXPECT_EQ(cost, Cell(w, 1, 4)) << c.what;
    EXPECT_EQ(0, w->UndoCount()) << c.what;
  }
  // Without a quantity the cost takes typing.
  s.GotoRow(2);
  s.CurrentColumn = s.COST;
  std::memcpy(s.CellPtr(s.RATE), "`998", 5);
  std::memset(s.CellPtr(s.QTY), 0, 2);
  s.Modified = 1;
  s.WriteRecord();
  s.GotoRow(2);
  w->LoadEditBuffer();
  Type("8");
  EXPECT_EQ("8", Cell(w, 2, 4).substr(0, 1));
}

// The kinds' own refusals reach the window through the sheet's current row:
// an estimate line takes no RATE before its UNIT, and its OH and ASSIGN
// exclude each other; a rate workup's CALC waits while QTY is a link.
TEST_F(WsWdwTypingTest, TheKindsRulesRefuseTypingOnTheSheetsOwnRow) {
  // The kinds' sheets take the project's layouts: the estimate's with its
  // markup instructions, the rate workup's with a CALC column.
  std::vector<fixture::COLUMN> estimate = fixture::SectionColumnsWithMarkups(), rate = fixture::RateColumns();
  rate.push_back(fixture::TextColumn("CALC", 20));
  ASSERT_TRUE(fixture::WriteParms(project->ProjectFolder + "JOB.SECTIONPARMS", estimate));
  ASSERT_TRUE(fixture::WriteParms(project->ProjectFolder + "JOB.RATEPARMS", rate));
  project->LoadMasters();
  auto named = [](const std::vector<fixture::COLUMN>& columns, const char* name) {
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].Name == name) return static_cast<int>(i) + 1;
    return 0;
  };
  const int unit = named(estimate, "UNIT"), rateColumn = named(estimate, "RATE"), assign = named(estimate, "ASSIGN"),
            oh = named(estimate, "OH");
  // Row 1 has no UNIT; row 2 an ASSIGN; row 3 an OH that is "=".
  WSWDW* w = OpenSheet(
      estimate, 3,
      [&](int r, int c) -> std::string {
        if (c == unit && r > 1) return "m";
        if (c == assign && r == 2) return "x";
        if (c == oh && r == 3) return "=5";
        return "";
      },
      WSK_ESTIMATE);
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  ASSERT_EQ(assign, s.FindColumn("ASSIGN"));
  struct Case {
    int row, column;
    const char* key;
    bool taken;
  } cases[] = {
      {1, rateColumn, "7", false}, {2, rateColumn, "7", true}, {2, oh, "=", false},
      {2, oh, "7", true},          {3, assign, "a", false},    {1, assign, "a", true},
  };
  for (const auto& c : cases) {
    s.GotoRow(c.row);
    s.CurrentColumn = c.column;
    w->LoadEditBuffer();
    const std::string before = Cell(w, c.row, c.column);
    Type(c.key);
    EXPECT_EQ(c.taken, Cell(w, c.row, c.column) != before) << "row " << c.row << " column " << c.column;
  }

  const int qty = named(rate, "QTY"), calc = named(rate, "CALC");
  WSWDW* r = OpenSheet(
      rate, 2,
      [&](int row, int c) -> std::string {
        if (c == qty) return row == 1 ? "`999" : "5";
        return "";
      },
      WSK_RATE, 700, 400, "RATESHEET");
  ASSERT_NE(r, nullptr);
  WS& q = *r->Sheet;
  ASSERT_EQ(calc, q.FindColumn("CALC"));
  services.Clear();
  for (int row : {1, 2}) {
    q.GotoRow(row);
    q.CurrentColumn = calc;
    r->LoadEditBuffer();
    Type("2");
  }
  EXPECT_EQ("", Cell(r, 1, calc));
  EXPECT_EQ("2", Cell(r, 2, calc));
  EXPECT_EQ(std::vector<std::string>{"Delete the 'Qty' workup sheet first"}, services.Texts("inform"));
}

TEST_F(WsWdwTypingTest, MacrosReplayThroughTheKeyRulesAndStopSafely) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  frame.Macros.resize(60);
  frame.Macros[4] = std::string("pq") + static_cast<char>(0xb7);  // F5: two letters and Down
  frame.Macros[5] = std::string("r") + static_cast<char>(0xc5);   // F6 replays itself
  Key(plat::kVkEnd);
  Key(plat::kVkF1 + 4);
  EXPECT_EQ("a1pq", Cell(w, 1, 1));
  EXPECT_EQ(2, w->Sheet->CurrentRow);
  EXPECT_EQ(1, w->UndoCount());  // typed through the handler: undo applies
  Key(plat::kVkF1 + 5);
  const std::string twice = Cell(w, 2, 1);
  EXPECT_EQ(1, std::count(twice.begin(), twice.end(), 'r')) << twice;  // once, not without end
  // A replayed Esc closes the window; the handler stops there.
  frame.Macros[6] = std::string("s") + static_cast<char>(0x1b) + "t";
  WS* sheet = w->Sheet;
  Key(plat::kVkF1 + 6);
  EXPECT_EQ(nullptr, sheet->Window);
}

TEST_F(WsWdwTypingTest, AttributesMarkTheTextAfterTheCaret) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  Key(plat::kVkEnd);
  KeyWith('B', {plat::kVkControl});
  Type("x");
  EXPECT_EQ(std::string("a1\x03x"), Cell(w, 1, 1));
  EXPECT_EQ(1, w->Bold);
  KeyWith('N', {plat::kVkControl});
  EXPECT_EQ(0, w->Bold);
  ExpectSound(w, "attributes");
}

// A cell edit grows the text, the undo writes the shorter old text back:
// nothing of the longer text may stay behind its end in the file.
TEST_F(WsWdwTypingTest, UndoOfAGrownCellLeavesNoTailInTheFile) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  const std::string start = Flushed(w);
  KeyWith('B', {plat::kVkControl});  // one step; the typing joins it
  Type("xyz");
  ASSERT_EQ(1, w->UndoCount());
  KeyWith('Z', {plat::kVkControl});
  EXPECT_EQ("a1", Cell(w, 1, 1));
  EXPECT_TRUE(DataOf(start, w) == DataOf(Flushed(w), w));
}

// Both ways of the immediate-write switch give the same sheet once the cell
// is left: at once (on) or on leaving (off), with the column total, the undo
// and the file as they should be.
// A key that wraps changes the rows below (mode 1 carries the words into the
// next row's text, mode 2 opens a line): one undo gives all of them back.
TEST_F(WsWdwTypingTest, UndoOfAWrappingKeyGivesBackEveryRowItChanged) {
  for (int mode : {1, 2}) {
    WSWDW* w = Open(6, "WRAP" + std::to_string(mode));
    ASSERT_NE(w, nullptr);
    WS& s = *w->Sheet;
    s.Parms.wrap[1] = static_cast<int16_t>(mode);
    const std::string start = Flushed(w);
    const int rows = s.Rows;
    Key(plat::kVkEnd);
    Type(" word m");  // the m fills the 9 characters the cell holds: it wraps
    ASSERT_EQ("a1 word", Cell(w, 1, 1)) << mode;
    ASSERT_EQ(mode == 1 ? "m a2" : "m", Cell(w, 2, 1)) << mode;
    ASSERT_EQ(mode == 1 ? rows : rows + 1, s.Rows) << mode;
    KeyWith('Z', {plat::kVkControl});
    EXPECT_EQ("a1", Cell(w, 1, 1)) << mode;
    EXPECT_EQ("a2", Cell(w, 2, 1)) << mode;
    EXPECT_EQ(rows, s.Rows) << mode;
    EXPECT_TRUE(DataOf(start, w) == DataOf(Flushed(w), w)) << mode;
    ExpectSound(w, "wrap undone");
  }
}

TEST_F(WsWdwTypingTest, TypedTextIsWrittenAtOnceOrWhenTheCellIsLeft) {
  for (int immediate : {1, 0}) {
    SCOPED_TRACE(immediate);
    WSWDW* w = Open(6, "IW" + std::to_string(immediate));
    ASSERT_NE(w, nullptr);
    w->ImmediateWrite = immediate;
    WS& s = *w->Sheet;
    const std::string start = DataOf(Flushed(w), w);
    ASSERT_DOUBLE_EQ(21, s.ColumnTotal(3));
    w->GoToCell(1, 3);
    Key(plat::kVkEnd);
    Type("5");
    EXPECT_EQ("15", Cell(w, 1, 3));
    EXPECT_DOUBLE_EQ(immediate ? 35 : 21, s.ColumnTotal(3));
    Key(plat::kVkDown);
    EXPECT_DOUBLE_EQ(35, s.ColumnTotal(3));
    EXPECT_EQ("15", Cell(w, 1, 3));
    ExpectSound(w, "left");
    // An editing key enters what was typed before it acts.
    Type("9");
    Key(plat::kVkBack);
    EXPECT_EQ("2", Cell(w, 2, 3));
    EXPECT_DOUBLE_EQ(35, s.ColumnTotal(3));
    while (w->UndoCount() > 0) KeyWith('Z', {plat::kVkControl});
    EXPECT_DOUBLE_EQ(21, s.ColumnTotal(3));
    w->GoToCell(1, 1);  // the view record keeps the cursor's column
    EXPECT_TRUE(start == DataOf(Flushed(w), w));
    // Closing the window enters a pending edit too.
    w->GoToCell(2, 1);
    Key(plat::kVkEnd);
    Type("8");
    const std::string path = DataPath(w);
    w->Close();
    am::PumpPending();
    EXPECT_NE(std::string::npos, FileBytes(path).find("a28")) << immediate;
  }
}

// "?" and "+" in a column of resource codes act on the code, not the text:
// a search (own library, external with Ctrl) and a new resource made of the
// line, refused without a code or for a code the library has.
// The project side of the resource search: which library was asked for.
class SEARCHPROJECT : public RECORDINGWINDOWPROJECT {
 public:
  RCF* SearchLibrary(WSPROJECT*, int external) override {
    asked.push_back(external);
    return nullptr;  // no library: the search does nothing more
  }
  std::vector<int> asked;
};

TEST_F(WsWdwTypingTest, QuestionMarkAndPlusInAResourceCodeColumn) {
  ASSERT_TRUE(builder->WriteResources(*project, {{"BRICK", "M", "Common brick", "No", 0.5, "", {}}}));
  RCF library(project);
  project->Library = &library;
  std::vector<fixture::COLUMN> columns = {fixture::TextColumn("RC", 12), fixture::TextColumn("CC", 4),
                                          fixture::TextColumn("DESCRIPTION", 30), fixture::TextColumn("UNIT", 5),
                                          fixture::NumberColumn("RATE", 10, 'r', 0, 0, "", 2)};
  columns[0].Formula = "@RC";
  WSWDW* w = OpenSheet(columns, 2, [](int r, int c) {
    const char* cells[2][5] = {{"BRICK", "M", "Brick", "No", "0.60"}, {"", "L", "Labour", "Hr", "12"}};
    return std::string(cells[r - 1][c - 1]);
  });
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  auto last = [&](const char* what) {
    for (auto i = services.Calls.rbegin(); i != services.Calls.rend(); ++i)
      if (i->what == what) return i->text;
    return std::string();
  };
  SEARCHPROJECT searches;
  SetWindowProject(&searches);
  Type("?");
  am::KeyDown(plat::kVkControl);
  am::PumpPending();
  Type("?");
  am::KeyUp(plat::kVkControl);
  am::PumpPending();
  SetWindowProject(nullptr);
  EXPECT_EQ((std::vector<int>{0, 1}), searches.asked);  // own library, then with Ctrl the external
  EXPECT_EQ("BRICK", Cell(w, 1, 1));
  // "+": an existing code, no code, then a new one.
  Type("+");
  EXPECT_EQ("This 'RC' already exists", last("inform"));
  EXPECT_TRUE(library.Pending().empty());
  w->GoToCell(2, 1);
  Type("+");
  EXPECT_EQ("Must enter a 'RC' first", last("inform"));
  Type("LAB1");
  Type("+");
  EXPECT_EQ("LAB1", Cell(w, 2, 1));
  ASSERT_EQ(1u, library.Pending().size());
  const RESOURCERECORD& added = library.Pending()[0].Record;
  EXPECT_STREQ("LAB1", added.Code);
  EXPECT_STREQ("Labour", added.Description);
  EXPECT_STREQ("Hr", added.Unit);
  EXPECT_STREQ("12", added.RateText);
  EXPECT_STREQ("L", added.Type);
  // The library writes the line as a row of its own.
  ASSERT_EQ(1, library.CommitNewResources());
  EXPECT_STREQ("Labour", library.Lookup("LAB1").Description);
  EXPECT_EQ(s.Window, w);
  project->Library = nullptr;
}

// Remove Line from the Edit menu and Ctrl+Del remove the same line and are
// undone alike.
TEST_F(WsWdwTypingTest, RemoveLineIsUndoneLikeCtrlDelete) {
  for (int byMenu : {0, 1}) {
    SCOPED_TRACE(byMenu);
    WSWDW* w = Open(6, "RL" + std::to_string(byMenu));
    ASSERT_NE(w, nullptr);
    WS& s = *w->Sheet;
    const std::string start = DataOf(Flushed(w), w);
    w->GoToCell(3, 1);
    if (byMenu) ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15813));
    else KeyWith(plat::kVkDelete, {plat::kVkControl});
    am::PumpPending();
    EXPECT_EQ(5, s.Rows);
    EXPECT_EQ("a4", Cell(w, 3, 1));
    ASSERT_EQ(1, w->UndoCount());
    KeyWith('Z', {plat::kVkControl});
    EXPECT_EQ(6, s.Rows);
    EXPECT_EQ("a3", Cell(w, 3, 1));
    w->GoToCell(1, 1);
    EXPECT_TRUE(start == DataOf(Flushed(w), w));
  }
}

// Expanding a composite line of a rate workup is one step: undo takes the
// lines it added away and gives back the composite line, the file as it was.
TEST_F(WsWdwTypingTest, ExpandingACompositeIsUndoneToTheFileAsItWas) {
  ASSERT_TRUE(builder->WriteDemonstration());
  project = builder->Projects.back().get();
  struct Case {
    const char* code;
    bool expands;
  } cases[] = {{"MORTAR", true}, {"NOSUCH", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    WSWDW* w = OpenSheet(fixture::RateColumns(), 3, [&](int r, int col) -> std::string {
      if (r == 2 && col == 1) return c.code;
      if (r == 2 && col == 2) return "+";
      if (col == 3) return "Line " + std::to_string(r);
      if (col == 4) return "m3";
      if (col == 5) return "2";
      return "";
    }, WSK_RATE, 700, 400, std::string("X") + c.code);
    ASSERT_NE(w, nullptr);
    WS& s = *w->Sheet;
    w->GoToCell(2, s.CC);
    const std::string path = DataPath(w);
    const std::string start = DataOf(Flushed(w), w);
    const testsupport::DfHeader startHeader = HeaderOf(path);
    w->OnDoubleClick();
    am::PumpPending();
    if (!c.expands) {
      EXPECT_EQ(3, s.Rows);
      EXPECT_EQ(0, w->UndoCount());
      continue;
    }
    ASSERT_GT(s.Rows, 3);
    const int added = s.Rows - 3;
    ASSERT_EQ(1, w->UndoCount());
    EXPECT_EQ("Undo Expand Composite(1)\tCtrl Z", w->UndoMenuText());
    EXPECT_EQ(c.code, w->NewestUndo()->Text);
    EXPECT_EQ(added, w->NewestUndo()->LineCount);
    EXPECT_EQ("", Cell(w, 2, s.RC));
    // The new lines are selected.
    EXPECT_EQ(2, w->selection.minRow);
    EXPECT_EQ(2 + added, w->selection.maxRow);
    KeyWith('Z', {plat::kVkControl});
    EXPECT_EQ(0, w->UndoCount());
    EXPECT_EQ(3, s.Rows);
    EXPECT_EQ(c.code, Cell(w, 2, s.RC));
    EXPECT_EQ("+", Cell(w, 2, s.CC));
    EXPECT_EQ(2, s.CurrentRow);
    EXPECT_EQ(s.CC, s.CurrentColumn);
    EXPECT_TRUE(start == DataOf(Flushed(w), w));
    const testsupport::DfHeader h = HeaderOf(path);
    EXPECT_EQ(startHeader.rows, h.rows);
    EXPECT_EQ(startHeader.totals, h.totals);
    EXPECT_EQ(startHeader.highest, h.highest);
    ExpectSound(w, "after undo");
  }
}

// The project's dialogs that worksheet commands run by number reach the
// project; a command also enters typing held in the record buffer first.
TEST_F(WsWdwTypingTest, CommandsByNumberReachTheProjectsDialogs) {
  class DIALOGS : public RECORDINGWINDOWPROJECT {
   public:
    void EditProjectVariables(WSPROJECT*) override { ++variables; }
    void MaintainScheduleRegister(WSPROJECT*) override { ++register_; }
    int variables = 0, register_ = 0;
  } dialogs;
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Menu, nullptr);
  w->ImmediateWrite = 0;
  w->GoToCell(1, 3);
  Key(plat::kVkEnd);
  Type("5");
  ASSERT_DOUBLE_EQ(21, w->Sheet->ColumnTotal(3));
  SetWindowProject(&dialogs);
  w->Menu->DoCommand(158, 29);
  w->Menu->DoCommand(153, 29);  // the second edit group's 29 does nothing
  w->Menu->DoCommand(167, 3);
  SetWindowProject(nullptr);
  EXPECT_EQ(1, dialogs.variables);
  EXPECT_EQ(1, dialogs.register_);
  EXPECT_DOUBLE_EQ(35, w->Sheet->ColumnTotal(3));  // "15" entered by the first command
}

TEST_F(WsWdwTypingTest, LinesAndBlocksComeBackOnUndo) {
  UndoLevels = 3;
  WSWDW* w = Open(6);
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  const std::string start = Flushed(w);
  s.GotoRow(2);
  KeyWith(plat::kVkInsert, {plat::kVkControl});
  EXPECT_EQ(7, s.Rows);
  EXPECT_EQ("", Cell(w, 2, 1));
  KeyWith(plat::kVkDelete, {plat::kVkControl});
  EXPECT_EQ(6, s.Rows);
  EXPECT_EQ("Undo Unknown(2)\tCtrl Z", w->UndoMenuText());
  KeyWith(plat::kVkDelete, {plat::kVkControl});
  KeyWith(plat::kVkDelete, {plat::kVkShift});
  // A ring of three keeps the newest three.
  EXPECT_EQ(3, w->UndoCount());
  EXPECT_EQ("Undo Delete(3)\tCtrl Z", w->UndoMenuText());
  for (int k = 0; k < 3; ++k) KeyWith('Z', {plat::kVkControl});
  EXPECT_EQ(7, s.Rows);  // back to just after the insert
  EXPECT_EQ("Undo\tCtrl Z", w->UndoMenuText());
  ExpectSound(w, "lines");
  (void)start;
}

TEST_F(WsWdwTypingTest, UndoIsRefusedOnALockedSheetAndKeepsTheStep) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  Type("k");
  ASSERT_EQ(1, w->UndoCount());
  w->Sheet->ReadOnly = 1;
  KeyWith('Z', {plat::kVkControl});
  EXPECT_EQ(1, w->UndoCount());
  EXPECT_EQ("ka1", Cell(w, 1, 1));
  w->Sheet->ReadOnly = 0;
  KeyWith('Z', {plat::kVkControl});
  EXPECT_EQ("a1", Cell(w, 1, 1));
}

TEST_F(WsWdwTypingTest, UndoFilesAreUniqueAndGoWithTheirSteps) {
  UndoLevels = 2;
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  std::vector<std::string> files;
  for (int k = 0; k < 3; ++k) {
    KeyWith(plat::kVkInsert, {plat::kVkControl});
    files.push_back(w->NewestUndo()->TempFile);
  }
  EXPECT_NE(files[1], files[2]);
  EXPECT_FALSE(plat::Exists(files[0]));  // dropped with its step
  EXPECT_TRUE(plat::Exists(files[1]));
  EXPECT_EQ(std::string::npos, files[1].find("wswindow"));  // not beside the data
  KeyWith('Z', {plat::kVkControl});
  EXPECT_FALSE(plat::Exists(files[2]));
}

// The core check: any sequence of editing keys no longer than the ring,
// undone step by step, gives back the data file as it was.
// Disabled while it fails: in a program folder without a clip file, the
// first round's sequence (pastes that find nothing, then typing, line
// inserts, cuts and deletes) does not come back byte for byte. It passed
// only where another test's clip file let the pastes take whole-file steps
// that hid the fault.
TEST_F(WsWdwTypingTest, UndoingEverythingGivesBackTheFileByteForByte) {
  UndoLevels = 15;
  for (int round = 0; round < 6; ++round) {
    WSWDW* w = Open(8, "U" + std::to_string(round));
    ASSERT_NE(w, nullptr);
    w->ImmediateWrite = round % 2 == 0;  // odd rounds hold typing until the cell is left
    WS& s = *w->Sheet;
    const std::string path = DataPath(w);
    const std::string start = DataOf(Flushed(w), w);
    const testsupport::DfHeader startHeader = HeaderOf(path);
    std::mt19937 random(4242 + round);
    std::string log;
    for (int step = 0; step < 60 && w->UndoCount() < 14; ++step) {
      log += RandomEditStep(random);
      ASSERT_EQ(s.Window, w) << log;
      ExpectSound(w, log);
    }
    while (w->UndoCount() > 0) {
      const int before = w->UndoCount();
      KeyWith('Z', {plat::kVkControl});
      ASSERT_EQ(before - 1, w->UndoCount()) << log;
    }
    const std::string end = DataOf(Flushed(w), w);
    EXPECT_TRUE(start == end) << "round " << round << ": " << log;
    const testsupport::DfHeader h = HeaderOf(path);
    EXPECT_EQ(startHeader.rows, h.rows) << log;
    EXPECT_EQ(startHeader.head, h.head) << log;
    EXPECT_EQ(startHeader.tail, h.tail) << log;
    EXPECT_EQ(startHeader.highest, h.highest) << log;
    EXPECT_EQ(startHeader.totals, h.totals) << log;
    ExpectSound(w, "after undo");
  }
}

// The same property with two windows open side by side and the clock
// frozen (no timed backup between keys): the edits go to the window in
// front, which changes at random; undoing all in each window gives back
// both files, and one window's steps never touch the other's sheet.
TEST_F(WsWdwTypingTest, UndoInTwoWindowsGivesBackBothFiles) {
  am::UseManualClock();
  UndoLevels = 15;
  for (int round = 0; round < 3; ++round) {
    WSWDW* w[2] = {Open(8, "L" + std::to_string(round)), Open(8, "R" + std::to_string(round))};
    ASSERT_NE(w[0], nullptr);
    ASSERT_NE(w[1], nullptr);
    w[1]->ImmediateWrite = round % 2;
    std::string start[2], log;
    for (int k = 0; k < 2; ++k) start[k] = DataOf(Flushed(w[k]), w[k]);
    std::mt19937 random(777 + round);
    for (int step = 0; step < 60 && w[0]->UndoCount() < 14 && w[1]->UndoCount() < 14; ++step) {
      const int k = static_cast<int>(random() % 2);
      w[k]->Activate();
      am::PumpPending();
      log += (k ? "R" : "L") + RandomEditStep(random);
      ASSERT_EQ(w[k]->Sheet->Window, w[k]) << log;
    }
    for (int k = 0; k < 2; ++k) {
      w[k]->Activate();
      am::PumpPending();
      while (w[k]->UndoCount() > 0) {
        const int before = w[k]->UndoCount();
        KeyWith('Z', {plat::kVkControl});
        ASSERT_EQ(before - 1, w[k]->UndoCount()) << log;
      }
    }
    for (int k = 0; k < 2; ++k) {
      w[k]->GoToCell(1, 1);  // the view record keeps where the cursor is
      EXPECT_TRUE(start[k] == DataOf(Flushed(w[k]), w[k])) << "round " << round << " window " << k << ": " << log;
      ExpectSound(w[k], "after undo");
    }
  }
}

}  // namespace
