// Model-based test of the store: random inserts, appends, deletes, cell
// writes, chain creation and reopening against an in-memory list model; the
// independent reader checks the file and its contents after every step.
#include <random>

#include "store_fixture.h"

using namespace storetest;

namespace {

// Column 1 takes the texts in both layouts, but it is 30 wide here and 20 in kChain, so Verify
// must read each sheet at its own width. Column 2 holds a backquote and the header record of a
// chain.
const std::vector<COLSPEC> kMaster = {{"NAME", 30}, {"LINK", 10, 0, 0, 1}};
const std::vector<COLSPEC> kChain = {{"NAME", 20}, {"QTY", 10, 1, 1}};

// A newly opened sheet already has one blank row, hence the single empty string. sheets[0] is the
// master.
struct SHEETMODEL {
  int header = 1;
  std::vector<std::string> rows{""};
};

}  // namespace

class StoreModelTest : public StoreTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void Verify(WS& master, const std::vector<SHEETMODEL>& sheets, int step) {
    master.Flush();
    std::vector<testsupport::DfChain> chains;
    // Chains whose master row was deleted stay in sheets and are still checked, so a delete must
    // leave their records intact.
    for (size_t i = 1; i < sheets.size(); i++) chains.push_back({sheets[i].header, RecordLengthOf(kChain)});
    auto report = Check("model", chains);
    ASSERT_TRUE(report.Ok()) << "step " << step << "\n" << report.Text();
    ASSERT_EQ(sheets[0].rows, ColumnByReader("model", 1, 30)) << "step " << step;
    for (size_t i = 1; i < sheets.size(); i++)
      ASSERT_EQ(sheets[i].rows, ColumnByReader("model", 1, 20, sheets[i].header, RecordLengthOf(kChain)))
          << "step " << step << " chain " << sheets[i].header;
  }
};

TEST_P(StoreModelTest, RandomEditsMatchTheModel) {
  std::mt19937 random(GetParam());
  // Gives 0 to n-1 and needs n above zero. A plain remainder repeats the same steps for a seed
  // with any standard library, which a distribution object would not promise.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  WriteFile(dir + "chain.PARMS", ParmsBytes(kChain));
  auto master = MakeSheet("model", kMaster);
  ASSERT_EQ(1, master->Open(RF_UPDATE));
  std::vector<SHEETMODEL> sheets(1);
  std::vector<size_t> live;  // chains still linked from a master row
  int counter = 0;

  for (int step = 0; step < 160; step++) {
    // The empty test comes first, so pick(0) cannot happen on the next line.
    bool onChain = !live.empty() && pick(3) == 0;
    size_t index = onChain ? live[pick(static_cast<int>(live.size()))] : 0;
    // The push_back in case 5 may move the vector's elements, so model must not be used after it.
    SHEETMODEL& model = sheets[index];
    WS chain;
    WS* ws = master.get();
    if (onChain) {
      chain.Define(&project, WSK_QUANTITY, "", (dir + "chain.PARMS").c_str(), "");
      ASSERT_EQ(1, chain.Init());
      chain.AttachToParent(master.get(), model.header, 1, 2);
      ASSERT_EQ(1, chain.Open(RF_UPDATE)) << step;
      ws = &chain;
    }
    const int rows = static_cast<int>(model.rows.size());
    ASSERT_EQ(rows, ws->Rows) << step;
    // There is at least one row to pick, because deleting the last row blanks it instead of
    // removing it.
    const int row = 1 + pick(rows);
    std::string text = "t" + std::to_string(++counter);
    // Chains draw 0 to 4, so making a chain and reopening stay with the master. Cases 3 and 4
    // share a body, which makes cell writes twice as likely.
    switch (pick(onChain ? 5 : 7)) {
      case 0:
        ASSERT_EQ(1, ws->GotoRow(row));
        ASSERT_EQ(1, ws->InsertRow());
        model.rows.insert(model.rows.begin() + row - 1, "");
        break;
      case 1:
        ws->ClearRecordBuffer();
        std::snprintf(ws->CellPtr(1), 19, "%s", text.c_str());
        ASSERT_EQ(1, ws->AddRecord());
        model.rows.push_back(text);
        break;
      case 2: {
        ASSERT_EQ(1, ws->GotoRow(row));
        // A deleted master row releases its chain.
        if (!onChain && Cell(*ws, 2)[0] == '`') {
          // The link is read before DeleteRow takes the row away: "`12" gives header 12.
          int h = std::stoi(Cell(*ws, 2).substr(1));
          for (size_t k = 0; k < live.size(); k++)
            if (sheets[live[k]].header == h) live.erase(live.begin() + k);
        }
        ASSERT_EQ(1, ws->DeleteRow());
        if (row == rows)
          model.rows[row - 1] = "";
        else
          model.rows.erase(model.rows.begin() + row - 1);
        break;
      }
      case 3:
      case 4:
        ws->SetCell(row, 1, text.c_str());
        model.rows[row - 1] = text;
        break;
      case 5: {  // a new chain from a master row without one
        ASSERT_EQ(1, ws->GotoRow(row));
        if (Cell(*ws, 2)[0] == '`') break;
        WS fresh;
        fresh.Define(&project, WSK_QUANTITY, "", (dir + "chain.PARMS").c_str(), "");
        ASSERT_EQ(1, fresh.Init());
        // Header 0 asks for a new chain. Open then leaves its record number in HeaderRecord, which
        // is copied before the close.
        fresh.AttachToParent(master.get(), 0, row, 2);
        ASSERT_EQ(1, fresh.Open(RF_UPDATE));
        SHEETMODEL chained;
        chained.header = fresh.HeaderRecord;
        fresh.Close();
        master->SetCell(row, 2, ("`" + std::to_string(chained.header)).c_str());
        sheets.push_back(chained);
        live.push_back(sheets.size() - 1);
        break;
      }
      case 6:
        master->Close();
        ASSERT_EQ(1, master->Open(RF_UPDATE));
        break;
    }
    // Verify flushes the master alone, so the chain's edits must reach the file through this
    // close.
    if (onChain) chain.Close();
    Verify(*master, sheets, step);
    // A failed ASSERT in Verify leaves just Verify, so the test has to stop itself here.
    if (HasFatalFailure()) return;
  }
  master->Close();
  EXPECT_TRUE(services.Texts("error").empty());
  EXPECT_GE(sheets.size(), 3u);  // the sequence made chains to work on
  EXPECT_GE(sheets[0].rows.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreModelTest, ::testing::Values(1u, 7u, 2024u, 99u));
