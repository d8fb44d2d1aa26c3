// A sheet in a window: opening it with its log, placement and presentation
// steps, the rectangle stored in the view record, the pick window and the
// parameter dialog, against a recording window.
#include "store_fixture.h"

using namespace storetest;

namespace {

// Records the sheet's calls as text, in the order they come, so a test can compare the whole
// sequence. Questions the sheet asks, such as Selection, GetScreenRect and FrozenColumns, are
// answered from the public fields and leave no entry in calls.
class FAKEWINDOW : public WSWINDOW {
 public:
  std::vector<std::string> calls;
  int rect[4] = {0, 0, 0, 0};
  int frozen = 0;
  int selection = 0;
  int sel[4] = {0, 0, 0, 0};
  // Set by CreateSheetWindow. It stays null in a window a test makes itself, and TraceLine then
  // drops its text.
  WS* sheet = nullptr;

  void DrawCell(int row, int column, int) override { calls.push_back("cell " + std::to_string(row) + "," + std::to_string(column)); }
  void DrawColumnTotal(int column) override { calls.push_back("total " + std::to_string(column)); }
  void RefreshTotals() override {}
  void DrawItemRateAndCost() override { calls.push_back("item"); }
  void LoadEditBuffer() override { calls.push_back("load"); }
  void TraceLine(const std::string& text, int newLine) override {
    if (sheet) sheet->WriteLog(text.c_str(), newLine);
  }
  // sel holds the two columns first and then the two rows: {1, 1, 1, 2} is column 1 alone, rows 1
  // to 2.
  int Selection(int& c1, int& c2, int& r1, int& r2) override {
    c1 = sel[0], c2 = sel[1], r1 = sel[2], r2 = sel[3];
    return selection;
  }
  void ClearRecalcMarker() override { calls.push_back("marker"); }
  void DefaultRect(int& l, int& t, int& r, int& b) override { l = 10, t = 20, r = 610, b = 420; }
  void GetScreenRect(int& l, int& t, int& r, int& b) override { l = rect[0], t = rect[1], r = rect[2], b = rect[3]; }
  void SetScreenRect(int l, int t, int r, int b) override {
    rect[0] = l, rect[1] = t, rect[2] = r, rect[3] = b;
    calls.push_back("place");
  }
  int FindMatchCase() override { return 0; }
  void NoteFind(int, int, int) override {}
  void SetFindRows(int first, int last) override { calls.push_back("find " + std::to_string(first) + "-" + std::to_string(last)); }
  // Fills rect directly and not through SetScreenRect, so it adds "default" alone; a "place" after
  // it is a separate call by the sheet.
  void ComputeDefaultPlacement() override {
    DefaultRect(rect[0], rect[1], rect[2], rect[3]);
    calls.push_back("default");
  }
  void SetLineMargin(int value) override { calls.push_back("margin " + std::to_string(value)); }
  void AllowPopupMenu(int allow) override { calls.push_back("popup " + std::to_string(allow)); }
  int FrozenColumns() override { return frozen; }
  void HideColumns(int last) override { calls.push_back("hide " + std::to_string(last)); }
  void Show() override { calls.push_back("show"); }
  void ClearCellSelection() override { calls.push_back("clear selection"); }
  void ScrollToRow(int row) override { calls.push_back("scroll " + std::to_string(row)); }
  void SetTitle(const char* title) override { calls.push_back(std::string("title ") + title); }
};

// Hands the sheet fake windows and keeps them. DestroySheetWindow only counts, so a window's calls
// and rect can still be read after the sheet has given it up.
class WINDOWSERVICES : public RECORDINGSERVICES {
 public:
  std::vector<std::unique_ptr<FAKEWINDOW>> made;
  std::vector<std::string> titles;
  int destroyed = 0;
  // Copied into each window as it is made, so a test must set it before OpenWindow.
  int frozen = 0;
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    made.push_back(std::make_unique<FAKEWINDOW>());
    made.back()->sheet = &sheet;
    made.back()->frozen = frozen;
    titles.push_back(std::to_string(pick) + ":" + title + ":" + menu);
    return made.back().get();
  }
  void DestroySheetWindow(WSWINDOW*) override { destroyed++; }
};

const std::vector<COLSPEC> kCols = {{"NAME", 30}, {"QTY", 10, 1, 1}, {"RATE", 10}};

}  // namespace

class StoreWindowTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Done after the base set-up so that this recorder is the one in force; messages are then read
    // from windows, not from the fixture's services.
    SetWsServices(&windows);
  }
  WINDOWSERVICES windows;
};

TEST_F(StoreWindowTest, OpenWindowPlacesShowsAndLogs) {
  windows.Logging = 1;
  windows.frozen = 3;
  auto ws = MakeSheet("shown", kCols, WSK_RESOURCES);
  std::snprintf(ws->Def.Title, sizeof ws->Def.Title, "Editing Resource Codes");
  ws->OpenWindow(nullptr, 2, 1);
  ASSERT_EQ(1u, windows.made.size());
  EXPECT_EQ("0:Editing Resource Codes:WorksheetMenu", windows.titles[0]);
  FAKEWINDOW& w = *windows.made[0];
  EXPECT_EQ(1, ws->OpenCount);
  EXPECT_EQ(ws->Def.Slot, ws->SlotIndex);
  // Three frozen columns give "hide 2", and the current column starts at 3. With 1 as its last
  // argument OpenWindow goes on to show the window; the later call with 0 ends at the hide.
  EXPECT_EQ(2, ws->WindowSlot);
  // A new file took the window's default placement already.
  EXPECT_EQ((std::vector<std::string>{"load", "popup 1", "margin 120", "place", "hide 2", "show",
                                      "clear selection", "find 1-1"}),
            w.calls);
  EXPECT_EQ(3, ws->CurrentColumn);
  ws->LogEdit("<Cut>", 1);
  ws->LogEdit("<Paste >", 0);
  w.rect[0] = 11, w.rect[1] = 22, w.rect[2] = 333, w.rect[3] = 444;
  ws->Close();
  // The 1 given to LogEdit ends "<Cut>" with a line break; the 0 leaves "<Paste >" without one.
  EXPECT_EQ("<Cut>\r\n<Paste >", ReadFile(dir + "shown(log)"));
  // The window's rectangle went into the view record.
  std::string view = ReadFile(dir + "shown").substr(RecordLengthOf(kCols), 40);
  // The view record is the file's second, so the read skips one record length. Fourteen characters
  // stand before the rectangle and 28 end just after it; the rest is not compared.
  EXPECT_EQ("0,1,1,3,1,1,1,11,22,333,444,", view.substr(0, 28));

  // A stored rectangle too small to use is replaced by the default placement.
  w.rect[0] = 5, w.rect[1] = 5, w.rect[2] = 50, w.rect[3] = 300;
  // Opening and closing is enough to store the small rectangle, 45 wide and 295 high, because the
  // sheet still points at the first window.
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->Close();
  ws->Window = nullptr;
  ws->OpenWindow(nullptr, 2, 0);
  EXPECT_EQ((std::vector<std::string>{"load", "popup 1", "margin 120", "default", "place", "hide 2"}),
            windows.made[1]->calls);
  EXPECT_EQ(10, windows.made[1]->rect[0]);
  ws->Close();
}

TEST_F(StoreWindowTest, WindowThatCannotOpenItsFileIsDestroyed) {
  auto ws = MakeSheet("locked", kCols, WSK_SUBCONTRACTS);
  std::filesystem::create_directories(dir + "locked");  // exists, cannot be opened as a file
  ws->OpenWindow(nullptr, 0, 1);
  // The window is made before the file is opened, so a failed open has to give it back and clear
  // the sheet's pointer.
  EXPECT_EQ(1, windows.destroyed);
  EXPECT_EQ(nullptr, ws->Window);
  EXPECT_EQ(std::vector<std::string>{"Cannot continue - File in use,'" + dir + "locked'"}, windows.Texts("error"));
  auto sheet = MakeSheet("subs", kCols, WSK_SUBCONTRACTS);
  sheet->OpenWindow(nullptr, 0, 0);
  // The failed sheet's window is still in made, hence back(). Entry 1 follows "load"; this kind of
  // sheet gets "popup 0" where the resource sheet got "popup 1".
  EXPECT_EQ("popup 0", windows.made.back()->calls[1]);
  sheet->Close();
}

TEST_F(StoreWindowTest, PickWindowTakesFirstAndLastRows) {
  auto ws = MakeSheet("pick", kCols, WSK_JOBLIST);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  // A new file already has one row, so four more make five, and rows 2 and 4 can both be picked.
  for (int i = 0; i < 4; i++) {
    ws->ClearRecordBuffer();
    ws->AddRecord();
  }
  ws->Close();
  int first = 0, last = 0;
  // Returns before anything is picked, with both results at -1. OnItemPicked fills them in later,
  // so first and last must outlive the pick.
  ASSERT_EQ(1, ws->SelectFirstItem(3, &first, &last));
  EXPECT_EQ(-1, first);
  EXPECT_EQ(-1, last);
  EXPECT_EQ("1:Select First Item:SelectMenu", windows.titles[0]);
  EXPECT_EQ(1, windows.Disabled);
  ASSERT_EQ(1, ws->GotoRow(2));
  // The first pick stores its row and retitles the same window; the sheet stays open for the
  // second.
  ws->OnItemPicked();
  EXPECT_EQ(2, first);
  EXPECT_EQ(-1, last);
  EXPECT_EQ("title Select Last Item", windows.made[0]->calls.back());
  EXPECT_EQ(1, ws->OpenCount);
  ASSERT_EQ(1, ws->GotoRow(4));
  // The second pick ends it all: the row is stored and reported as the picked job, the sheet
  // closed, its slot freed, the window destroyed and the modal state ended.
  ws->OnItemPicked();
  EXPECT_EQ(4, last);
  EXPECT_EQ(4, windows.PickedJob);
  EXPECT_EQ(0, ws->OpenCount);
  EXPECT_EQ(0, windows.Disabled);
  EXPECT_EQ(1, windows.ModalEnded);
  EXPECT_EQ(1, windows.destroyed);
  EXPECT_EQ(-1, ws->SlotIndex);
}

TEST_F(StoreWindowTest, ParameterDialogOnlyOnAWritableSheet) {
  auto ws = MakeSheet("parms", kCols);
  ws->EditParameters(0);
  EXPECT_EQ(1, windows.ParameterDialogs);
  ws->ReadOnly = 1;
  // The count staying at 1 shows that a read-only sheet returns without asking for the dialog.
  ws->EditParameters(0);
  EXPECT_EQ(1, windows.ParameterDialogs);
}

TEST_F(StoreWindowTest, RecalculateWholeSheetOrSelectionKeepsThePlace) {
  auto ws = MakeSheet("recalc", kCols);
  FAKEWINDOW window;
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  for (int i = 0; i < 3; i++) {
    ws->ClearRecordBuffer();
    ws->AddRecord();
  }
  ws->Window = &window;
  ws->SetCell(1, 2, "1");
  ws->SetCell(2, 2, "2");
  ws->SetCell(4, 2, "4");
  ws->Totals[2] = 99;  // out of step: a whole-sheet recalculation rebuilds it
  ASSERT_EQ(1, ws->GotoRow(3));
  ws->CurrentColumn = 3;
  ws->Recalculate();
  // Row 3 has no quantity, so the total is 1 + 2 + 4 = 7, with nothing left of the 99.
  EXPECT_DOUBLE_EQ(7, ws->Totals[2]);
  EXPECT_EQ(3, ws->CurrentRow);
  EXPECT_EQ(3, ws->CurrentColumn);
  EXPECT_NE(window.calls.end(), std::find(window.calls.begin(), window.calls.end(), "marker"));
  window.selection = 1;
  window.sel[0] = 1, window.sel[1] = 1, window.sel[2] = 1, window.sel[3] = 2;
  ws->Totals[2] = 50;  // column 2 is outside the selection: left as it is
  ws->Recalculate();
  EXPECT_DOUBLE_EQ(50, ws->Totals[2]);
  ws->ReadOnly = 1;
  window.selection = 0;
  // With no selection this would rebuild the total as 7; the 50 remains because the sheet is
  // read-only.
  ws->Recalculate();
  EXPECT_DOUBLE_EQ(50, ws->Totals[2]);
  ws->ReadOnly = 0;
  // Close stores the rectangle of an attached window, and this one was never placed. It is also
  // declared after ws, so it is destroyed first.
  ws->Window = nullptr;
  ws->Close();
}
