// The clip-text reader: keyed updates that match whole cells, criteria with
// and without keys, the CSV reader's last line, change markers,
// accumulation, wrapped text with continuation rows, and import templates.
#include <gtest/gtest.h>

#include <filesystem>

#include "clip_fixture.h"

using namespace cliptest;
using storetest::WriteFile;

namespace {

class ImportWizardTest : public ClipTest {
 protected:
  // Imports the CSV text into the sheet at row 1 with the set-up given.
  void Import(WS& ws, const std::string& csv, const std::function<void(CLIPREADER&)>& setup) {
    WriteFile(dir + "in.csv", csv);
    CLIPREADER wizard((dir + "in.csv").c_str(), "", &ws, 0);
    ASSERT_EQ(1, wizard.Result);
    wizard.RecalcEachRecord = 0;
    setup(wizard);
    wizard.RebuildKeys();
    ws.GotoRow(1);
    ASSERT_EQ(1, ws.ImportClipRows(1, ws.Parms.Columns(), 1, 0, &wizard));
  }
  std::vector<std::string> Column(WS& ws, int c) {
    std::vector<std::string> out;
    for (int r = 1; r <= ws.Rows; r++) {
      ws.GotoRow(r);
      out.push_back(storetest::Cell(ws, c));
    }
    return out;
  }
};

TEST_F(ImportWizardTest, KeyedUpdateMatchesWholeCellsAndAppendsTheRest) {
  auto ws = Filled("S", {{"A12", "twelve", "1"}, {"A1", "one", "1"}, {"B1", "bee", "1"}});
  Import(*ws, "\"a1\",\"x\",\"5\",\r\n\"C9\",\"new\",\"7\",\r\n\"A12\",\"y\",\"6\",\r\n", [](CLIPREADER& s) {
    s.SetSelectCriteria(1, "<=>");
  });
  // The matched row takes the record's text as it came.
  EXPECT_EQ((std::vector<std::string>{"A12", "a1", "B1", "C9"}), Column(*ws, 1));
  EXPECT_EQ((std::vector<std::string>{"6", "5", "1", "7"}), Column(*ws, 3));

  // Without add-new an unmatched record is skipped; a second key passes
  // over rows whose other key cell differs.
  Import(*ws, "\"A1\",\"bee\",\"8\",\r\n\"B1\",\"bee\",\"9\",\r\n\"Z1\",\"z\",\"1\",\r\n", [](CLIPREADER& s) {
    s.SetSelectCriteria(1, "<=>");
    s.SetSelectCriteria(2, "<=>");
    s.AddNew = 0;
  });
  EXPECT_EQ((std::vector<std::string>{"6", "5", "9", "7"}), Column(*ws, 3));
  EXPECT_EQ(4, ws->Rows);
  ws->Close();
}

TEST_F(ImportWizardTest, CriteriaPatterns) {
  struct CASE {
    std::string criteria, value;
    bool taken;
  } cases[] = {
      {"AB?", "XABC", true}, {"AB?", "ABD", true}, {"AB?", "AXB", false}, {"!AB", "XAB", true},
      {"!AB", "XABC", false}, {"!AB", "AB", false}, {"ab", "xaby", true}, {"AB", "", false},
  };
  for (const CASE& c : cases) {
    auto ws = Filled("P", {{"start"}});
    Import(*ws, "\"" + c.value + "\",\"v\",\r\n", [&](CLIPREADER& s) {
      s.SetSelectCriteria(1, c.criteria.c_str());
      s.SetInsertMode(0);
    });
    ws->GotoRow(1);
    EXPECT_EQ(c.taken ? "v" : "", storetest::Cell(*ws, 2)) << c.criteria << " " << c.value;
    ws->Close();
    ws->DeleteDataFile();
  }
}

TEST_F(ImportWizardTest, CriteriaWithoutKeyGoRowByRowAndLastLineWithoutEndCounts) {
  auto ws = Filled("S", {{"r1"}, {"r2"}, {"r3"}});
  Import(*ws, "\"k1\",\"a\",\r\n\"none\",\"b\",\r\n\"k2\",\"c\",\r\n\"k3\",\"d\"", [](CLIPREADER& s) {
    s.SetSelectCriteria(1, "K");
    s.SetInsertMode(0);
  });
  EXPECT_EQ((std::vector<std::string>{"k1", "k2", "k3"}), Column(*ws, 1));
  EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), Column(*ws, 2));
  ws->Close();
}

TEST_F(ImportWizardTest, InsertModeInsertsBeforeTheCursorRow) {
  auto ws = Filled("S", {{"r1"}, {"r2"}});
  Import(*ws, "\"n1\",\r\n\"n2\",\r\n", [](CLIPREADER& s) { s.SetInsertMode(1); });
  EXPECT_EQ((std::vector<std::string>{"n1", "n2", "r1", "r2"}), Column(*ws, 1));
  ws->Close();
}

TEST_F(ImportWizardTest, MarkersAccumulationAndWrappedText) {
  std::vector<COLSPEC> cols = {{"REF", 8}, {"DESC", 10}, {"QTY", 12, 1}, {"EST", 12, 1}};
  auto ws = Filled("S", {{"A1", "", "3", "4"}}, cols);
  ws->Parms.wrap[2] = 1;
  Import(*ws, "\"A1\",\"alpha beta gamma\",\"3\",\"2.5\",\r\n\"A1\",\"x\",\"1,000\",\"1\",\r\n",
         [](CLIPREADER& s) {
           s.SetSelectCriteria(1, "<=>");
           s.SetChangeMarker(3, "#");
           s.SetAccumulateColumns("9, 4");
         });
  ws->GotoRow(1);
  EXPECT_EQ("x", storetest::Cell(*ws, 2));
  EXPECT_EQ("1000#", storetest::Cell(*ws, 3));  // commas go from numbers; changed: marked
  EXPECT_EQ("7.500000", storetest::Cell(*ws, 4));  // 4 + 2.5 + 1
  // The first record wrapped at blanks: its rest went on to continuation
  // rows.
  ASSERT_EQ(3, ws->Rows);
  ws->GotoRow(2);
  EXPECT_EQ("beta", storetest::Cell(*ws, 2));
  EXPECT_EQ("", storetest::Cell(*ws, 3));
  ws->GotoRow(3);
  EXPECT_EQ("gamma", storetest::Cell(*ws, 2));
  // Continuation rows add nothing to an accumulated column.
  EXPECT_EQ((std::vector<std::string>{"7.500000", "", ""}), Column(*ws, 4));
  ws->Close();
}

TEST_F(ImportWizardTest, KeyedWrappedTextNeverOverwritesTheNextItem) {
  std::vector<COLSPEC> cols = {{"REF", 8}, {"DESC", 10}, {"QTY", 12, 1}};
  auto ws = Filled("S", {{"A1", "one", "1"}, {"B1", "bee", "2"}}, cols);
  ws->Parms.wrap[2] = 1;
  auto keyed = [](CLIPREADER& s) { s.SetSelectCriteria(1, "<=>"); };
  // The rest of the text goes into rows put in before B1, and B1 is still
  // found by its key after the rows moved.
  Import(*ws, "\"A1\",\"alpha beta gamma\",\"3\",\r\n\"B1\",\"bee\",\"9\",\r\n", keyed);
  EXPECT_EQ((std::vector<std::string>{"A1", "", "", "B1"}), Column(*ws, 1));
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma", "bee"}), Column(*ws, 2));
  EXPECT_EQ((std::vector<std::string>{"3", "", "", "9"}), Column(*ws, 3));
  // An update reuses the continuation rows it finds.
  Import(*ws, "\"A1\",\"alpha delta\",\"4\",\r\n", keyed);
  EXPECT_EQ((std::vector<std::string>{"alpha", "delta", "gamma", "bee"}), Column(*ws, 2));
  EXPECT_EQ(4, ws->Rows);
  // A key in the wrapping column compares the part before the wrap, so the
  // same long text finds its row again.
  auto both = [](CLIPREADER& s) {
    s.SetSelectCriteria(1, "<=>");
    s.SetSelectCriteria(2, "<=>");
  };
  Import(*ws, "\"A1\",\"alpha delta\",\"5\",\r\n\"B1\",\"bee\",\"6\",\r\n", both);
  EXPECT_EQ((std::vector<std::string>{"5", "", "", "6"}), Column(*ws, 3));
  EXPECT_EQ(4, ws->Rows);
  ws->Close();
}

TEST_F(ImportWizardTest, UnbrokenLongValueLosesNoCharacter) {
  std::vector<COLSPEC> cols = {{"DESC", 6}, {"QTY", 30, 1}};
  auto ws = Filled("S", {{""}}, cols);
  ws->Parms.wrap[1] = 1;
  Import(*ws, "\"abcdefghijkl\",\"2\",\r\n", [](CLIPREADER& s) { s.SetInsertMode(0); });
  EXPECT_EQ((std::vector<std::string>{"abcde", "fghij", "kl"}), Column(*ws, 1));
  EXPECT_EQ((std::vector<std::string>{"2", "", ""}), Column(*ws, 2));
  ws->Close();
}

TEST_F(ImportWizardTest, TemplatesRoundTripAndNamesStayInTheirFolder) {
  auto ws = Filled("S", {{""}});
  {
    CLIPREADER w("", "mine", ws.get(), 0);
    w.MapColumns(2, 3);
    w.SetSelectCriteria(1, "<=>");
    ASSERT_EQ(1, w.SaveTemplate());
  }
  std::string bytes = storetest::ReadFile(dir + "Templates/mine.import");
  EXPECT_EQ(0u, bytes.find("2\r\n2\r\n2\r\n<=>\r\n3\r\n3\r\n\r\n0\r\n0\r\n\r\n"));
  EXPECT_EQ(148, std::count(bytes.begin(), bytes.end(), '\n'));
  CLIPREADER r("", "mine", ws.get(), 0);
  EXPECT_EQ(2, r.FieldCount);
  EXPECT_EQ(2, r.TargetColumn[1]);
  EXPECT_EQ(std::vector<int>{1}, r.Keys);

  services.Clear();
  for (const char* bad : {"../evil", "a/b", "a\\b", "", "line\nfeed", "cr\r", "del\x7f"}) {
    CLIPREADER w("", bad, ws.get(), 0);
    EXPECT_EQ(0, w.SaveTemplate()) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "evil.import"));
  EXPECT_EQ(1u, services.Texts("inform").size());  // the empty name
  ASSERT_EQ(6u, services.Texts("error").size());
  // The refusal shows a control byte escaped, never raw.
  EXPECT_EQ("'line\\x0Afeed' is not a template name,Use a plain name without folders", services.Texts("error")[3]);
  // A template folder that cannot be written is reported.
  std::filesystem::remove_all(dir + "Templates");
  WriteFile(dir + "Templates", "a file in the way");
  services.Clear();
  CLIPREADER w("", "mine", ws.get(), 0);
  EXPECT_EQ(0, w.SaveTemplate());
  EXPECT_EQ(1u, services.Texts("error").size());
  ws->Close();
}

// Fields are cut from a line as a plain walk of it byte by byte would cut
// them: quotes toggle and vanish, commas inside quotes stay, an unclosed
// quote runs to the end, NULs and high bytes are kept.
TEST_F(ImportWizardTest, FieldsMatchAByteByByteWalk) {
  const std::string lines[] = {
      "",
      ",",
      ",,",
      "a",
      "\"a,b\",c",
      "\"\"\"\",x\"",
      "\"unclosed,still one",
      "a\"b\"c,d\"\"e,",
      std::string("n\0l,\0,\xff\x80\"\x01\",\r", 13),
      std::string(300, 'q') + ",\"" + std::string(300, ',') + "\",end",
  };
  CLIPREADER reader("", "", nullptr, 0);
  for (const std::string& line : lines) {
    std::vector<std::string> want;
    int cursor = 1;
    while (cursor <= static_cast<int>(line.size())) {
      std::string field;
      bool quoted = false;
      while (cursor <= static_cast<int>(line.size())) {
        const char c = line[static_cast<size_t>(cursor - 1)];
        cursor++;
        if (c == '"') {
          quoted = !quoted;
          continue;
        }
        if (c == ',' && !quoted) break;
        field.push_back(c);
      }
      want.push_back(field);
    }
    reader.Line = line;
    reader.FieldCursor = 1;
    std::vector<std::string> got;
    std::string field = "left over";
    while (reader.GetField(field)) got.push_back(field);
    EXPECT_EQ(want, got) << line;
    EXPECT_EQ("", field);
    EXPECT_EQ(cursor, reader.FieldCursor) << line;
  }
}

// Control bytes other than TAB never reach a cell: each becomes a blank,
// and the import says so once, however many there were. Bytes 1 to 8 are
// the cells' attribute markers and stay, with or without the dialog.
TEST_F(ImportWizardTest, ControlBytesBecomeBlanksAndTheImportSaysSoOnce) {
  auto ws = Filled("S", {{"r1"}});
  struct CASE {
    std::string field, cell;
  };
  const std::vector<CASE> cases = {
      {"a\x1b[31m", "a [31m"}, {"lone\rcr", "lone cr"}, {"ff\fvt\v", "ff vt "},   {"tab\tok", "tab\tok"},
      {"del\x7f", "del "},     {"\x1f\x0e", "  "},      {"\x01\x08", "\x01\x08"},
  };
  std::string csv;
  for (const CASE& c : cases) csv += "\"" + c.field + "\",\r\n";
  WriteFile(dir + "in.csv", csv);
  for (int dialog : {1, 0}) {
    ws->GotoRow(1);
    services.Calls.clear();
    clip.ImportAnswer = 1;  // the dialog's Import
    CLIPREADER wizard((dir + "in.csv").c_str(), "", ws.get(), dialog);
    ASSERT_EQ(1, wizard.Result);
    wizard.RecalcEachRecord = 0;
    wizard.MapColumns(1, 1);
    wizard.SetInsertMode(0);
    ASSERT_EQ(1, ws->ImportClipRows(1, 1, 1, 0, &wizard));
    const std::vector<std::string> got = Column(*ws, 1);
    ASSERT_EQ(cases.size(), got.size());
    for (size_t i = 0; i < cases.size(); i++) EXPECT_EQ(cases[i].cell, got[i]) << i;
    EXPECT_EQ(std::vector<std::string>{"The imported text held 7 control characters,Each was replaced by a blank"},
              services.Texts("inform"));
  }
  // Text without them says nothing.
  services.Calls.clear();
  Import(*ws, "\"plain\",\r\n", [](CLIPREADER& s) { s.MapColumns(1, 1); });
  EXPECT_TRUE(services.Texts("inform").empty());
  ws->Close();
}

// An import that reaches its last row with lines still unread says how many
// rows it imported and that the rest were left out; one that ends with its
// file, or at the end of a selected block, says nothing.
TEST_F(ImportWizardTest, AnImportStoppedAtTheRowLimitSaysWhatWasLeftOut) {
  std::string csv;
  for (int i = 1; i <= WS::kImportRowLimit + 5; i++) csv += std::to_string(i) + ",\r\n";
  WriteFile(dir + "in.csv", csv);
  struct CASE {
    std::string name;
    int lastRow;
    std::vector<std::string> said;
  };
  const std::vector<CASE> cases = {
      {"no last row given", 0, {"65535 rows were imported, up to row 65535,The rest of the file was left out"}},
      {"a paste's last row",
       WS::kPasteRowLimit,
       {"65000 rows were imported, up to row 65000,The rest of the file was left out"}},
      {"a selected block", 10, {}},
  };
  for (const CASE& c : cases) {
    std::filesystem::remove(dir + "S");
    auto ws = MakeSheet("S", MasterCols());
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    CLIPREADER wizard((dir + "in.csv").c_str(), "", ws.get(), 0);
    wizard.RecalcEachRecord = 0;
    wizard.MapColumns(1, 1);
    wizard.SetInsertMode(0);
    services.Calls.clear();
    ASSERT_EQ(1, ws->ImportClipRows(1, 1, 1, c.lastRow, &wizard)) << c.name;
    EXPECT_EQ(c.lastRow ? c.lastRow : WS::kImportRowLimit, ws->Rows) << c.name;
    EXPECT_EQ(c.said, services.Texts("inform")) << c.name;
    ws->Close();
  }
  // The whole file, when it fits, says nothing.
  std::filesystem::remove(dir + "S");
  auto ws = MakeSheet("S", MasterCols());
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  WriteFile(dir + "in.csv", "1,\r\n2,\r\n");
  CLIPREADER wizard((dir + "in.csv").c_str(), "", ws.get(), 0);
  wizard.MapColumns(1, 1);
  wizard.SetInsertMode(0);
  services.Calls.clear();
  ASSERT_EQ(1, ws->ImportClipRows(1, 1, 1, 0, &wizard));
  EXPECT_EQ(2, ws->Rows);
  EXPECT_TRUE(services.Texts("inform").empty());
  ws->Close();
}

TEST_F(ImportWizardTest, MissingSourceSaysSo) {
  auto ws = Filled("S", {{""}});
  services.Clear();
  CLIPREADER w("nothing.csv", "", ws.get(), 0);
  EXPECT_EQ(2, w.Result);
  EXPECT_EQ(std::vector<std::string>{"This clipfile is unavailable"}, services.Texts("error"));
  ws->Close();
}

}  // namespace
