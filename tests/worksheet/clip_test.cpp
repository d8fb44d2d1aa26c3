// Clip text out and back in: the bytes of a block export with hidden
// columns and nested workup blocks, the round trip of a block with nested
// workups through the clip file, the clipboard conversions in both
// directions and the whole-sheet export.
#include <gtest/gtest.h>

#include "clip_fixture.h"
#include "platform/clipboard.h"
#include "support/decimal_comma_locale.h"

using namespace cliptest;
using storetest::ReadFile;

namespace {

class ClipExportTest : public ClipTest {};

TEST_F(ClipExportTest, BlockBytesSkipHiddenColumnsAndDropLineBreakingBytes) {
  auto ws = Filled("S", {{"A1", "first, with comma"}, {"A2", "say \"hi\"\nthere"}});
  ws->Parms.hide[2] = 0;
  ASSERT_EQ(1, ws->ExportBlock(1, 3, 1, 2, "out.qmx"));
  // The cell never held the double quotes: they were stored as "'".
  EXPECT_EQ("\"A1\",\"first, with comma\",\"\",\r\n\"A2\",\"say 'hi' there\",\"\",\r\n", ReadFile(dir + "out.qmx"));
  ws->Parms.hide[2] = 1;
  ASSERT_EQ(1, ws->ExportBlock(1, 3, 1, 2, "out.qmx"));
  EXPECT_EQ("\"A1\",\"\",\r\n\"A2\",\"\",\r\n", ReadFile(dir + "out.qmx"));
  // A range ending before it starts writes nothing and succeeds.
  ASSERT_EQ(1, ws->ExportBlock(3, 1, 1, 2, "out.qmx"));
  EXPECT_EQ("", ReadFile(dir + "out.qmx"));
  EXPECT_EQ(0, ws->ExportBlock(1, 3, 1, 2, (dir + "missing/out.qmx").c_str()));
}

TEST_F(ClipExportTest, LinkedWorkupTravelsAsNestedBlock) {
  auto ws = Filled("S", {{"A1", "wall", ""}, {"A2", "roof", "5"}});
  int h = AddWorkup(*ws, 1, 3, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  ASSERT_GE(h, 4);
  ASSERT_EQ(1, ws->ExportBlock(1, 3, 1, 2, "out.qmx"));
  std::string link = "`" + std::to_string(h);
  EXPECT_EQ("\"A1\",\"wall\",\"" + link +
                "\",\r\n3,1.000000\r\n\"a\",\"1\",\"\",\r\n\"b\",\"2\",\"\",\r\n\"c\",\"3\",\"\",\r\n"
                "\"A2\",\"roof\",\"5\",\r\n",
            ReadFile(dir + "out.qmx"));
  // A link whose chain cannot be opened goes out as its value: no block.
  ws->SetCell(2, 3, "`99999");
  ASSERT_EQ(1, ws->ExportBlock(1, 3, 2, 2, "out.qmx"));
  EXPECT_EQ(std::string::npos, ReadFile(dir + "out.qmx").find("`"));
}

TEST_F(ClipExportTest, RoundTripOfNestedWorkupsGivesIdenticalSheets) {
  auto ws = Filled("S", {{"A1", "wall"}, {"A2", "roof", "7"}, {"A3", "floor"}});
  AddWorkup(*ws, 1, 3, {{"a", "1"}, {"b", "2"}});
  // A workup whose own row links further down.
  int h = AddWorkup(*ws, 3, 4, {{"labour", "3"}, {"plant", "4"}}, WSK_RATE);
  {
    WS child;
    child.Define(&project, WSK_RATE, "", (dir + "JOB.RATEPARMS").c_str(), "W");
    child.Init();
    child.AttachToParent(ws.get(), h, 3, 4);
    ASSERT_EQ(1, child.Open(RF_UPDATE));
    child.FindStandardColumns();
    // Row 2 of the rate workup links on to a rate workup of its own.
    AddWorkup(child, 2, 3, {{"hire", "9"}}, WSK_RATE);
    child.Close();
  }
  std::vector<std::string> before = Dump(*ws);
  ASSERT_EQ(8u, before.size());  // three rows, two + two workup rows, one nested deeper
  ASSERT_EQ(1, ws->ExportBlock(1, 5, 1, 3, kClipFileName));

  auto copy = MakeSheet("T", MasterCols());
  ASSERT_EQ(1, copy->Open(RF_UPDATE));
  CLIPREADER wizard(kClipFileName, "", copy.get(), 0);
  ASSERT_EQ(1, wizard.Result);
  wizard.MapColumns(1, 5);
  wizard.SetInsertMode(0);
  wizard.RecalcEachRecord = 0;
  ASSERT_EQ(1, copy->ImportClipRows(1, 5, 1, 0, &wizard));
  EXPECT_EQ(before, Dump(*copy));
  copy->Close();
  ws->Close();
  EXPECT_TRUE(Check("T").Ok()) << Check("T").Text();
}

TEST_F(ClipExportTest, ClipboardTextBecomesClipText) {
  struct CASE {
    std::string clipboard, clip;
  } cases[] = {
      {"a\tb\r\nc\td\r\n", "\"a\",\"b\"\r\n\"c\",\"d\"\r\n"},  // no empty last record
      {"one\r\ntwo", "\"one\"\r\n\"two\"\r\n"},                  // no tab: one field a line
      {"5\" pipe\tx\r\n", "\"5 pipe\",\"x\"\r\n"},              // a quote merges nothing
      {"a\tb\t\r\nc\td\t\r\n", "\"a\",\"b\"\r\n\"c\",\"d\"\r\n"},  // our own copy's trailing tabs
      {"a\t\tc", "\"a\",\"\",\"c\"\r\n"},
      {"a\tb\r\n\r\n", "\"a\",\"b\"\r\n"},  // an empty last line too
      {"", ""},
  };
  for (const CASE& c : cases) EXPECT_EQ(c.clip, ClipTextFromClipboard(c.clipboard)) << c.clipboard;
}

TEST_F(ClipExportTest, ClipboardCopyAndPasteOverwriteCellsInPlace) {
  auto ws = Filled("S", {{"A1", "wall", "2"}, {"A2", "roof", "3"}});
  AddWorkup(*ws, 2, 3, {{"a", "12.5"}});
  FAKEWINDOW window;
  ws->Window = &window;
  window.Select(2, 3, 1, 2);
  ASSERT_EQ(1, ws->CopyToClipboard());
  std::string text;
  ASSERT_TRUE(plat::PasteTextFromClipboard(&text));
  EXPECT_EQ("wall\t2\t\r\nroof\t12.500000\t\r\n", text);

  // Pasting text with a quote and a trailing line end at B1 changes B1:C2
  // and nothing else.
  ASSERT_TRUE(plat::CopyTextToClipboard("new \"x\"\t9\r\nnext\t8\r\n"));
  window.has = 0;
  ws->GotoRow(1);
  ws->CurrentColumn = 2;
  ASSERT_EQ(1, ws->PasteFromClipboard());
  EXPECT_EQ(2, ws->Rows);
  ws->GotoRow(1);
  EXPECT_EQ("A1", storetest::Cell(*ws, 1));
  EXPECT_EQ("new x", storetest::Cell(*ws, 2));
  EXPECT_EQ("9", storetest::Cell(*ws, 3));
  ws->GotoRow(2);
  EXPECT_EQ("A2", storetest::Cell(*ws, 1));
  EXPECT_EQ("next", storetest::Cell(*ws, 2));
  EXPECT_EQ("8", storetest::Cell(*ws, 3));
  ws->Window = nullptr;
  ws->Close();
}

TEST_F(ClipExportTest, CopyCellGoesThroughTheClipFile) {
  auto ws = Filled("S", {{"A1", "wall"}, {"A2", "roof"}});
  FAKEWINDOW window;
  ws->Window = &window;
  ws->CopyCell(1, 2, 2, 1);
  ws->GotoRow(2);
  EXPECT_EQ("wall", storetest::Cell(*ws, 1));
  EXPECT_EQ("roof", storetest::Cell(*ws, 2));
  ws->GotoRow(1);
  EXPECT_EQ("wall", storetest::Cell(*ws, 2));
  EXPECT_EQ(2, ws->Rows);
  ws->Window = nullptr;
  ws->Close();
}

TEST_F(ClipExportTest, ExportToFileOpensTheSheetItself) {
  auto ws = Filled("S", {{"A1"}, {"A2"}, {"A3"}});
  ws->Close();
  ASSERT_EQ(1, ws->ExportToFile(1, 1, 2, 0, "out.qmx"));
  EXPECT_EQ("\"A2\",\r\n\"A3\",\r\n", ReadFile(dir + "out.qmx"));
  EXPECT_EQ(0, ws->OpenCount);
}

TEST_F(ClipExportTest, ClipTextNumbersIgnoreADecimalCommaLocale) {
  auto ws = Filled("S", {{"A1", "wall", ""}});
  AddWorkup(*ws, 1, 3, {{"a", "1.5"}});
  testsupport::DecimalCommaLocale comma;
  if (!comma.Name()) {
    ws->Close();
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  int ok = ws->ExportBlock(1, 3, 1, 1, "out.qmx");
  comma.Restore();
  ASSERT_EQ(1, ok);
  EXPECT_NE(std::string::npos, ReadFile(dir + "out.qmx").find("\r\n1,1.000000\r\n")) << comma.Name();
  ws->Close();
}

}  // namespace
