// Shared fixture of the clip, import, block, backup and check tests: the
// store fixture run inside its scratch folder (the clip file lives in the
// current folder), workup parameter files for the project, a worksheet
// window stand-in that keeps a selection, and the recording clip services.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "worksheet/clip_internal.h"
#include "worksheet/clip_services.h"
#include "worksheet/clip_reader.h"

namespace cliptest {

using storetest::COLSPEC;

// Stands in for a sheet's window without drawing anything. The selection is one block, columns c1
// to c2 and rows r1 to r2, valid only while has is set; loads and trace let a test see how often
// the edit buffer was loaded and which lines were traced.
class FAKEWINDOW : public WSWINDOW {
 public:
  int has = 0, c1 = 0, c2 = 0, r1 = 0, r2 = 0, matchCase = 0, loads = 0;
  std::vector<std::string> trace;
  void DrawCell(int, int, int) override {}
  void DrawColumnTotal(int) override {}
  void RefreshTotals() override {}
  void DrawItemRateAndCost() override {}
  void LoadEditBuffer() override { loads++; }
  void TraceLine(const std::string& text, int) override { trace.push_back(text); }
  int Selection(int& a, int& b, int& c, int& d) override {
    // With nothing selected the four references keep whatever the caller had in them, so the
    // result must be tested before they are used.
    if (!has) return 0;
    a = c1;
    b = c2;
    c = r1;
    d = r2;
    return 1;
  }
  void ClearRecalcMarker() override {}
  void DefaultRect(int& l, int& t, int& r, int& b) override { l = t = 0, r = 640, b = 480; }
  void GetScreenRect(int& l, int& t, int& r, int& b) override { l = t = 0, r = 640, b = 480; }
  void SetScreenRect(int, int, int, int) override {}
  int FindMatchCase() override { return matchCase; }
  void NoteFind(int, int, int) override {}
  // Only the flag is dropped; the old bounds stay in the fields but Selection no longer hands them
  // out.
  void ClearCellSelection() override { has = 0; }
  // Takes both columns first, then both rows: Select(1, 5, 2, 3) is columns 1 to 5 of rows 2 and
  // 3.
  void Select(int a, int b, int c, int d) {
    has = 1;
    c1 = a;
    c2 = b;
    r1 = c;
    r2 = d;
  }
};

class TESTCLIPSERVICES : public RECORDINGCLIPSERVICES {
 public:
  // The window layer's tests put the real import dialog here.
  std::function<int(CLIPREADER&)> importDialog;
  // An empty importDialog falls back to the recorder's own answer, so a test that sets none still
  // gets a result.
  int ImportDialog(CLIPREADER& reader) override {
    return importDialog ? importDialog(reader) : RECORDINGCLIPSERVICES::ImportDialog(reader);
  }
  void SelectCells(WSWINDOW* window, int a, int b, int c, int d) override {
    RECORDINGCLIPSERVICES::SelectCells(window, a, b, c, d);
    // The cast gives null for a null pointer or another kind of window; the call is then recorded
    // but no selection changes.
    if (auto* w = dynamic_cast<FAKEWINDOW*>(window)) w->Select(a, b, c, d);
  }
};

// Master: REF, DESC, QTY (quantity-linked), RATE (rate-linked), COST.
inline const std::vector<COLSPEC>& MasterCols() {
  static const std::vector<COLSPEC> cols = {
      {"REF", 8}, {"DESC", 20}, {"QTY", 12, 1, 1, 1}, {"RATE", 12, 2, 0, 2}, {"COST", 12, 3, 1}};
  return cols;
}
inline const std::vector<COLSPEC>& WorkupCols() {
  static const std::vector<COLSPEC> cols = {{"DESC", 16}, {"QTY", 10, 1, 1}, {"RATE", 10, 2, 0, 2}};
  return cols;
}

class ClipTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // With a null buffer getcwd allocates the text itself, which is why TearDown frees it.
    oldDir = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(dir.c_str()));
    storetest::WriteFile(dir + "JOB.QUANTITYPARMS", storetest::ParmsBytes(WorkupCols()));
    storetest::WriteFile(dir + "JOB.RATEPARMS", storetest::ParmsBytes(WorkupCols()));
    // Both parameter files are written from the same columns, so one record length serves the
    // quantity and the rate workups.
    project.workupLength = storetest::RecordLengthOf(WorkupCols());
    quantityParms.SetFileName((dir + "JOB.QUANTITYPARMS").c_str());
    rateParms.SetFileName((dir + "JOB.RATEPARMS").c_str());
    ASSERT_EQ(1, quantityParms.Load());
    ASSERT_EQ(1, rateParms.Load());
    // The project keeps plain pointers to these fixture members, so both must outlive its use of
    // them.
    project.masters[WSK_QUANTITY] = &quantityParms;
    project.masters[WSK_RATE] = &rateParms;
    clip.Data = dir;
    SetClipServices(&clip);
    ClipWholeRows = 0;
  }
  void TearDown() override {
    // Unhooks the services before the clip member they point to is destroyed with the fixture.
    SetClipServices(nullptr);
    // Leaves the scratch folder before the base fixture's own teardown runs.
    if (oldDir) {
      (void)!chdir(oldDir);
      free(oldDir);
    }
    StoreTest::TearDown();
  }

  // An open master sheet with the rows given as cell texts of columns 1..n.
  std::unique_ptr<WS> Filled(const std::string& name, const std::vector<std::vector<std::string>>& rows,
                             const std::vector<COLSPEC>& cols = MasterCols()) {
    auto ws = MakeSheet(name, cols);
    EXPECT_EQ(1, ws->Open(RF_UPDATE));
    for (size_t r = 0; r < rows.size(); r++) {
      // The first row is filled without adding a record, so three rows need two AddRecord calls.
      // The buffer is cleared first so that a new row does not start with the previous row's
      // cells.
      if (r > 0) {
        ws->ClearRecordBuffer();
        EXPECT_EQ(1, ws->AddRecord());
      }
      for (size_t c = 0; c < rows[r].size(); c++)
        if (!rows[r][c].empty()) ws->SetCell(static_cast<int>(r + 1), static_cast<int>(c + 1), rows[r][c].c_str());
    }
    return ws;
  }

  // Makes a quantity workup chain under row, column with the rows given
  // (DESC, QTY) and writes its link into the cell.
  int AddWorkup(WS& parent, int row, int column, const std::vector<std::pair<std::string, std::string>>& rows,
                int kind = WSK_QUANTITY) {
    parent.GotoRow(row);
    parent.CurrentColumn = column;
    WS child;
    child.Define(&project, kind, "", (dir + (kind == WSK_QUANTITY ? "JOB.QUANTITYPARMS" : "JOB.RATEPARMS")).c_str(),
                 "W");
    EXPECT_EQ(1, child.Init());
    // Record 0 stands for no chain yet, while Dump passes the record number read from an existing
    // link.
    child.AttachToParent(&parent, 0, row, column);
    EXPECT_EQ(1, child.Open(RF_UPDATE));
    for (size_t r = 0; r < rows.size(); r++) {
      if (r > 0) {
        child.ClearRecordBuffer();
        EXPECT_EQ(1, child.AddRecord());
      }
      child.SetCell(static_cast<int>(r + 1), 1, rows[r].first.c_str());
      child.SetCell(static_cast<int>(r + 1), 2, rows[r].second.c_str());
    }
    // The header record is read after Open and before Close, while the child still has its chain.
    // A header at record 7 gives the link text `7, which goes into the parent's cell once the
    // child is closed.
    int h = child.HeaderRecord;
    child.Close();
    std::string link = "`" + std::to_string(h);
    parent.SetCell(row, column, link.c_str());
    return h;
  }

  // Every row's cells as texts, with each workup chain's rows after it.
  std::vector<std::string> Dump(WS& ws, int depth = 0) {
    // The walk moves the sheet's cursor, so a caller that needs its old row must go back to it.
    std::vector<std::string> out;
    for (int r = 1; r <= ws.Rows; r++) {
      ws.GotoRow(r);
      std::string line;
      std::vector<std::pair<int, int>> links;
      for (int c = 1; c <= ws.Parms.Columns(); c++) {
        std::string cell = cells::Text(ws, c);
        if (cells::IsChainLink(cell)) {
          links.push_back({c, cells::ChainRecord(cell)});
          // The record number is left out of the text, so two dumps compare equal even when an
          // optimise has moved the chains to other records.
          cell = "<link>";
        }
        line += cell + "|";
      }
      out.push_back(std::string(depth * 2, ' ') + line);
      // Links are followed only after the whole row has been read and written out, because going
      // into a child works through the parent. A row with two chains lists them in column order.
      for (auto [c, h] : links) {
        WS child;
        int kind = clipimpl::IsQuantityKind(ws.Parms.workup[c]) ? WSK_QUANTITY : WSK_RATE;
        child.Define(&project, kind, "", (dir + (kind == WSK_QUANTITY ? "JOB.QUANTITYPARMS" : "JOB.RATEPARMS")).c_str(),
                     "W");
        child.Init();
        child.AttachToParent(&ws, h, r, c);
        if (child.Open(RF_READ)) {
          for (auto& s : Dump(child, depth + 1)) out.push_back(s);
          child.Close();
        } else {
          // A link that leads to no chain shows up as a line of the dump, so a comparison catches
          // it.
          out.push_back("unopenable");
        }
        // Puts the parent back on this row before the next chain is attached to it.
        ws.GotoRow(r);
      }
    }
    return out;
  }

  char* oldDir = nullptr;
  PARMS quantityParms, rateParms;
  TESTCLIPSERVICES clip;
};

}  // namespace cliptest
