// Collection lines and consolidation: the golden bytes of every kind of
// line, the one CSV pair's round trip with awkward bytes, and the merge
// rules over whole files.
#include "vetting/collection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"

using namespace vetting;

// A rate and amount passed once to a builder appear twice in the line: 2.5 and 25 of the bill item
// fill fields 8 and 9 and again 10 and 11. Empty fields differ by kind: the separator's sixth and
// the header's last are bare, while their neighbours are written as a pair of quotes.
TEST(CollectionLine, EveryKindHasElevenFieldsAndItsGoldenBytes) {
  struct Case {
    COLLECTIONLINE line;
    const char* text;
  } cases[] = {
      {BillItemLine("A1", "Brickwork", "m2", "10", "2.5", "25"), "A1,B,\"\",\"\",\"Brickwork\",m2,10,2.5,25,2.5,25"},
      {DescriptionLine("A1", "in cement mortar"), "A1,B,\"\",\"\",\"in cement mortar\",\"\",\"\",\"\",\"\",\"\",\"\""},
      {SeparatorLine(), "\"\",\"\",\"\",\"\",\"\",,\"\",\"\",\"\",\"\",\"\""},
      {HeaderLine("A2", "Concrete", "m3", "1234567.89"), "A2,B,\"\",\"\",\"Concrete\",m3,1234567.89,\"\",\"\",\"\","},
      {ResourceLine("A2", "W1", "LAB01", "L", "Labourer", "hr", "3", "20.0", "60.0"),
       "A2,W1,LAB01,L,\"Labourer\",hr,3,20.0,60.0,20.0,60.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line.Text(), c.text);
    // The split is counted on its own because Parse pads or cuts to eleven fields and would hide a
    // wrong count.
    EXPECT_EQ(SplitCsvLine(c.line.Text()).size(), 11u) << c.text;
    // The bytes can only come back equal if parsing remembers which fields were quoted, since a
    // bare empty field and a quoted one hold the same text.
    EXPECT_EQ(COLLECTIONLINE::Parse(c.line.Text()).Text(), c.text) << "round trip keeps the bytes";
  }
}

TEST(CollectionLine, AwkwardTextsComeThroughIntact) {
  const std::string texts[] = {"A,1", "say \"hi\"", "R&D <1>", "\xA3\xE9\xFF\x80", "\"", ",", ""};
  for (const std::string& t : texts) {
    // The awkward text fills the first six fields. Finding 2 in the last field afterwards shows
    // that no comma or quote inside them shifted the later fields.
    COLLECTIONLINE l = ResourceLine(t, t, t, t, t, t, "1", "2", "2");
    COLLECTIONLINE back = COLLECTIONLINE::Parse(l.Text());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.Field[i].Text, t) << "field " << i << " of " << l.Text();
    EXPECT_EQ(back.Field[10].Text, "2");
  }
  // Only fields that need it are quoted.
  EXPECT_EQ(ResourceLine("A,1", "", "C\"D", "", "x", "", "", "", "").Text(),
            "\"A,1\",,\"C\"\"D\",,\"x\",,,,,,");
}

TEST(CollectionLine, ParseAlwaysGivesElevenFields) {
  COLLECTIONLINE l = COLLECTIONLINE::Parse("a,b");
  EXPECT_EQ(l.Field[0].Text, "a");
  EXPECT_EQ(l.Field[1].Text, "b");
  // The nine fields missing from the input are written as bare empty ones.
  EXPECT_EQ(l.Text(), "a,b,,,,,,,,,");
  // Fields after the eleventh are dropped without an error.
  EXPECT_EQ(COLLECTIONLINE::Parse("1,2,3,4,5,6,7,8,9,10,11,12,13").Text(), "1,2,3,4,5,6,7,8,9,10,11");
}

TEST(CollectionLine, LinesWrittenInPlaceAreTheBuildersBytes) {
  const char* awkward[] = {"", "A1", "a,b", "say \"hi\"", "\"", ",", "\r", "caf\xE9 & <x>", "12.50", " lead"};
  // Ten texts against ten give 100 pairs. The two alternate through the fields, so a text that
  // needs quoting also stands next to one that does not.
  for (const char* a : awkward)
    for (const char* b : awkward) {
      std::string bill, resource;
      AppendBillItemText(bill, a, b, a, "10", b, "25");
      EXPECT_EQ(bill, BillItemLine(a, b, a, "10", b, "25").Text()) << a << " | " << b;
      std::string header;
      AppendHeaderText(header, a, b, a, b);
      EXPECT_EQ(header, HeaderLine(a, b, a, b).Text()) << a << " | " << b;
      AppendResourceText(resource, a, b, a, b, a, b, "2", a, b);
      EXPECT_EQ(resource, ResourceLine(a, b, a, b, a, b, "2", a, b).Text()) << a << " | " << b;
    }
  // Appended after what the text held already.
  std::string two = "x\n";
  AppendBillItemText(two, "A1", "Brickwork", "m2", "10", "2.5", "25");
  EXPECT_EQ(two, "x\n" + BillItemLine("A1", "Brickwork", "m2", "10", "2.5", "25").Text());
}

// The same over random fields: any bytes, quotes and commas among them,
// now and then a long one, appended after text already there.
TEST(CollectionLine, LinesWrittenInPlaceMatchTheBuildersOverRandomFields) {
  // The fixed seed gives the same fields on every run, so a failing round can be repeated.
  std::mt19937 random(33);
  const std::string alphabet = "ab1,\"\r\n .\xE9\xFF";
  auto field = [&] {
    std::string f;
    // About one field in fifty has 3000 bytes; the others have 0 to 11, so empty fields come up
    // often.
    const int n = random() % 50 == 0 ? 3000 : static_cast<int>(random() % 12);
    // Four bytes in five come from the alphabet, which is rich in characters that matter to
    // quoting; the fifth can be any byte value, zero included.
    for (int i = 0; i < n; ++i)
      f.push_back(random() % 5 ? alphabet[random() % alphabet.size()] : static_cast<char>(random()));
    return f;
  };
  for (int round = 0; round < 5000; ++round) {
    std::string f[9];
    for (std::string& x : f) x = field();
    // The ninth field serves twice: as the text already present before each append, and as the
    // last argument of the resource line.
    std::string bill = f[8], header = f[8], resource = f[8];
    AppendBillItemText(bill, f[0], f[1], f[2], f[3], f[4], f[5]);
    ASSERT_EQ(bill, f[8] + BillItemLine(f[0], f[1], f[2], f[3], f[4], f[5]).Text());
    AppendHeaderText(header, f[0], f[1], f[2], f[3]);
    ASSERT_EQ(header, f[8] + HeaderLine(f[0], f[1], f[2], f[3]).Text());
    AppendResourceText(resource, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    ASSERT_EQ(resource, f[8] + ResourceLine(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]).Text());
  }
}

// A line read into its eleven fields gives what the split gives for them,
// whatever the quoting: awkward lines by name, then random ones.
TEST(CollectionLine, ParseReadsTheFieldsTheSplitReads) {
  // Compares both text and quoted flag of each field. Where the split gives fewer than eleven
  // fields the rest must equal a default CSVFIELD, and fields the split finds beyond the eleventh
  // are ignored.
  auto same = [](std::string_view line) {
    const COLLECTIONLINE l = COLLECTIONLINE::Parse(line);
    const std::vector<CSVFIELD> split = SplitCsvLine(line);
    for (size_t k = 0; k < l.Field.size(); ++k) {
      const CSVFIELD expected = k < split.size() ? split[k] : CSVFIELD{};
      if (l.Field[k].Text != expected.Text || l.Field[k].Quoted != expected.Quoted) return false;
    }
    return true;
  };
  const char* lines[] = {
      "",          ",",           "\"",          "\"\"",          "\"\"\"",        "a\"b,c",
      "\"a\"x,b",  "\"a,b\",c",   "\"a\"\"b\",",  "\"unterminated,still,one", ",,,,,,,,,,",
      ",,,,,,,,,,,,,,",           "1,2,3,4,5,6,7,8,9,10,11,12", "\"\",\"\",\"\",\"\",\"\",,\"\",\"\",\"\",\"\",\"\"",
      "A1,B,\"\",\"\",\"Brick, \"\"red\"\"\",m2,10,2.5,25,2.5,25", "x,\"y\"\"\",\"z", "\r,\n",
  };
  for (const char* line : lines) EXPECT_TRUE(same(line)) << line;
  std::mt19937 random(27);
  // Three of the eight characters are quotes and two are commas, so short random lines often have
  // open, doubled or misplaced quotes.
  const std::string alphabet = "a,,\"\"\" x";
  COLLECTIONLINE reused;  // read into over and over, as consolidation does
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    for (int n = static_cast<int>(random() % 40); n > 0; --n) line.push_back(alphabet[random() % alphabet.size()]);
    ASSERT_TRUE(same(line)) << line;
    // Reading into a used line must leave nothing of the line before: after one with eleven
    // fields, a line with two has to come out with nine empty, unquoted fields, just as a fresh
    // Parse gives.
    COLLECTIONLINE::ParseInto(line, reused);
    const COLLECTIONLINE fresh = COLLECTIONLINE::Parse(line);
    for (size_t k = 0; k < fresh.Field.size(); ++k)
      ASSERT_TRUE(reused.Field[k].Text == fresh.Field[k].Text && reused.Field[k].Quoted == fresh.Field[k].Quoted)
          << line;
  }
}

// The fields consolidation records are those each written line reads back
// as, line by line, whatever the quoting, merging and line ends.
TEST(Consolidation, RecordedFieldsAreWhatTheLinesReadBackAs) {
  // Reads text back independently of the record: cut at line feeds, drop one carriage return at
  // the end of a line, then parse. A final line feed does not start another line.
  auto readBack = [](const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      // A last line without a line feed runs to the end of the text and still counts.
      if (end == std::string::npos) end = text.size();
      std::string_view raw(text.data() + at, end - at);
      at = end + 1;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      const COLLECTIONLINE l = COLLECTIONLINE::Parse(raw);
      lines.emplace_back();
      for (const CSVFIELD& f : l.Field) lines.back().push_back(f.Text);
    }
    return lines;
  };
  // Brings the record into the same shape as readBack, one list of field texts for each line, so
  // that the two compare directly.
  auto recorded = [](const FIELDTEXTS& f) {
    std::vector<std::vector<std::string>> lines(f.Lines());
    for (size_t i = 0; i < f.Lines(); ++i)
      for (int k = 0; k < kCollectionFields; ++k) lines[i].push_back(std::string(f.Field(i, k)));
    return lines;
  };
  std::mt19937 random(28);
  const char* pieces[] = {"A1", "a,b", "x\"y", "", "caf\xE9", "\r", "12.5", "LAB01", " "};
  auto piece = [&] { return std::string(pieces[random() % std::size(pieces)]); };
  for (int round = 0; round < 300; ++round) {
    std::string input;
    for (int n = static_cast<int>(random() % 30); n > 0; --n) {
      COLLECTIONLINE l;
      switch (random() % 4) {
        case 0: l = BillItemLine(piece(), piece(), piece(), piece(), piece(), piece()); break;
        case 1: l = DescriptionLine(piece(), piece()); break;
        case 2: l = SeparatorLine(); break;
        default:
          // Often the same resource of the same item, so that lines merge.
          l = ResourceLine(random() % 2 ? "A1" : piece(), piece(), random() % 2 ? "LAB01" : piece(), piece(),
                           piece(), piece(), piece(), piece(), piece());
      }
      // Both line ends are mixed within one input, while the output is compared by its parsed
      // fields.
      input += l.Text() + (random() % 2 ? "\n" : "\r\n");
    }
    // Every third round ends in an unfinished line of only four fields, to cover padding and a
    // missing line end together.
    if (round % 3 == 0) input += "tail,without,its,end";
    FIELDTEXTS fields;
    const std::string text = ConsolidateText(input, true, &fields);
    EXPECT_EQ(text, ConsolidateText(input)) << "the record changes no byte";
    // Checked first, because the recorded fields stand for the text only while none of them holds
    // a line feed.
    ASSERT_TRUE(fields.ReadAsWritten());
    EXPECT_EQ(recorded(fields), readBack(text)) << input;
  }
  // Lines are read at their line feeds, so a field never holds one; if one
  // did, the record would not stand for the text.
  FIELDTEXTS held;
  held.Add("two\nlines");
  EXPECT_FALSE(held.ReadAsWritten());
}

// Lines merge when reference and resource code are equal; the kind plays no part, as W2 joins the
// line with no kind. Lines without a code stay apart even when they are identical.
TEST(Consolidation, MergesOneItemsLikeResources) {
  CONSOLIDATION t;
  t.AddLine(ResourceLine("A1", "", "LAB01", "L", "Labour", "hr", "2", "20", "40"));
  t.AddLine(ResourceLine("A1", "W2", "LAB01", "L", "Other", "day", "3", "20", "60"));
  t.AddLine(ResourceLine("A2", "", "LAB01", "L", "Labour", "hr", "1", "20", "20"));
  t.AddLine(ResourceLine("A1", "", "", "L", "No code", "hr", "1", "1", "1"));
  t.AddLine(ResourceLine("A1", "", "", "L", "No code", "hr", "1", "1", "1"));
  // Five lines leave four entries: the merged LAB01 of A1, the LAB01 of A2, and the two lines
  // without a code.
  ASSERT_EQ(t.Count(), 4);
  // The sums are 2 + 3 = 5.0000 and 40 + 60 = 100.00. The rate is worked out again from them, 100
  // / 5 = 20.00, not taken from either line.
  EXPECT_EQ(t.Entry(0).Qty, "5.0000");
  EXPECT_EQ(t.Entry(0).Amount, "100.00");
  EXPECT_EQ(t.Entry(0).Rate, "20.00");
  EXPECT_EQ(t.Entry(0).Kind, "") << "the first line's kind, description and unit stay";
  EXPECT_EQ(t.Entry(0).Description, "Labour");
  EXPECT_EQ(t.Entry(0).Unit, "hr");
  EXPECT_EQ(t.Entry(1).Ref, "A2");

  // After the reset the new line is entry 0. Quantities 2 and -2 cancel, and with nothing to
  // divide by the rate becomes 0.00, while the amount stays at 10 - 4 = 6.00.
  t.Reset();
  t.AddLine(ResourceLine("A1", "", "X", "", "d", "", "2", "5", "10"));
  t.AddLine(ResourceLine("A1", "", "X", "", "d", "", "-2", "5", "-4"));
  EXPECT_EQ(t.Entry(0).Qty, "0.0000");
  EXPECT_EQ(t.Entry(0).Rate, "0.00");
  EXPECT_EQ(t.Entry(0).Amount, "6.00");
}

// Only a merged line has its numbers printed anew, as 5.0000 and 100.00; the single LAB01 line of
// A2 keeps its 1 and 20 as written. Input lines end in a line feed, output lines in CR LF, and one
// empty line closes the result.
TEST(Consolidation, WholeFileGoldenBytes) {
  std::string in = BillItemLine("A1", "Item", "m", "1", "100", "100").Text() + "\n" +
                   ResourceLine("A1", "", "LAB01", "L", "Lab", "hr", "2", "20", "40").Text() + "\n" +
                   ResourceLine("A1", "", "LAB01", "L", "Lab", "hr", "3", "20", "60").Text() + "\n" +
                   SeparatorLine().Text() + "\n" + BillItemLine("A2", "Next", "m", "1", "5", "5").Text() + "\n" +
                   ResourceLine("A2", "", "LAB01", "L", "Lab", "hr", "1", "20", "20").Text() + "\n";
  std::string want =
      "A1,B,\"\",\"\",\"Item\",m,1,100,100,100,100\r\n"
      "A1,,LAB01,L,\"Lab\",hr,5.0000,20.00,100.00,20.00,100.00\r\n"
      "\"\",\"\",\"\",\"\",\"\",,\"\",\"\",\"\",\"\",\"\"\r\n"
      "A2,B,\"\",\"\",\"Next\",m,1,5,5,5,5\r\n"
      "A2,,LAB01,L,\"Lab\",hr,1,20,20,20,20\r\n"
      ",,,,\"\",,,,,,\r\n";
  EXPECT_EQ(ConsolidateText(in), want);
  // With false as second argument the result lacks even the closing empty line.
  EXPECT_EQ(ConsolidateText("", false), "") << "no collection file: an empty consolidated file";
}

// Each line goes out as ConsolidatedLine writes its entry (fields 1-7, then
// the accepted rate and cost twice), whatever its fields need in quoting.
TEST(Consolidation, EveryLineIsWrittenAsItsConsolidatedLine) {
  // No two of these lines share a reference and a non-empty code, so nothing merges and each
  // output line can be worked out from its own input line.
  const std::vector<COLLECTIONLINE> lines = {
      BillItemLine("A,1", "Desc, with \"quotes\"", "m\"2", "1.5", "", "7"),
      ResourceLine("A,1", "G\"1", "R,1", "L", "\"Lab\"", "", "2", "3", "6"),
      DescriptionLine("A,1", "more, \"text\""),
      ResourceLine("A,1", "", "", "", "", "hr", "1", "1", "1"),
      SeparatorLine()};
  std::string in, want;
  for (const COLLECTIONLINE& l : lines) {
    in += l.Text() + "\n";
    // The entry is built from the parsed text and not from the builder's line, because
    // consolidation also starts from text.
    want += ConsolidatedLine(EntryOf(COLLECTIONLINE::Parse(l.Text()))).Text() + "\r\n";
  }
  want += ",,,,\"\",,,,,,\r\n";
  EXPECT_EQ(ConsolidateText(in), want);
}

TEST(Consolidation, FullTableFlushesAndPassesTheNextLineThrough) {
  std::string in;
  // R0 to R95 are 96 different codes, so none merges and each takes an entry of its own.
  for (int i = 0; i < 96; ++i) in += ResourceLine("A1", "", "R" + std::to_string(i), "", "d", "", "1", "1", "1").Text() + "\n";
  in += ResourceLine("A1", "", "R0", "", "d", "", "1", "1", "1").Text() + "\n";  // would merge, but the table is full
  in += ResourceLine("A1", "", "R0", "", "d", "", "1", "1", "1").Text() + "\n";  // goes into the fresh table
  std::string out = ConsolidateText(in);
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  // 96 entries, the passed-through line, then a fresh table holding the last
  // R0 line and the closing empty line.
  EXPECT_EQ(lines, 96u + 1u + 2u);
  EXPECT_EQ(out.find("5.0000"), std::string::npos);
  // Two R0 lines merged would show 1 + 1 as 2.0000. Its absence proves that neither late line
  // joined the first R0 and that the passed-through line did not enter the fresh table.
  EXPECT_EQ(out.find("2.0000"), std::string::npos);
}

TEST(Consolidation, FileIsReplacedThroughTheWorkingCopy) {
  testsupport::TempFolder dir("vetcoll");
  ASSERT_TRUE(dir.Made());
  std::string path = dir.Path() + "/Collection.E1", temp = dir.Path() + "/Collection.temp";
  // The file does not exist yet, so the first append also creates it. Appended lines end in a bare
  // line feed, and CR LF comes only with consolidation.
  ASSERT_TRUE(AppendCollectionLine(path, ResourceLine("A1", "", "X", "", "d", "", "2", "1", "2")));
  ASSERT_TRUE(AppendCollectionLine(path, ResourceLine("A1", "", "X", "", "d", "", "2", "1", "2")));
  EXPECT_EQ(testsupport::ReadWholeFile(path), "A1,,X,,\"d\",,2,1,2,1,2\nA1,,X,,\"d\",,2,1,2,1,2\n");
  ASSERT_TRUE(ConsolidateCollectionFile(path, temp));
  // Quantities and amounts both add up as 2 + 2, giving 4.0000 and 4.00 and a rate of 1.00. The
  // working copy keeps the same bytes as the file after the call.
  EXPECT_EQ(testsupport::ReadWholeFile(path), "A1,,X,,\"d\",,4.0000,1.00,4.00,1.00,4.00\r\n,,,,\"\",,,,,,\r\n");
  EXPECT_EQ(testsupport::ReadWholeFile(temp), testsupport::ReadWholeFile(path));
  std::string missing = dir.Path() + "/Collection.E2";
  // A missing file is not a failure: the call succeeds and creates it empty.
  ASSERT_TRUE(ConsolidateCollectionFile(missing, temp));
  EXPECT_EQ(testsupport::ReadWholeFile(missing), "");
  EXPECT_EQ(testsupport::ReadWholeFile(temp), "") << "a longer working copy is cut to the new text";
  // Files longer than their new text keep none of their old bytes.
  std::string longer = dir.Path() + "/Collection.E3";
  ASSERT_TRUE(AppendCollectionLine(longer, ResourceLine("A1", "", "X", "", "d", "", "1", "1", "1")));
  ASSERT_TRUE(AppendCollectionLine(longer, ResourceLine("A1", "", "X", "", "d", "", "1", "1", "1")));
  ASSERT_TRUE(AppendCollectionLine(longer, ResourceLine("A1", "", "X", "", "d", "", "1", "1", "1")));
  // The working copy starts far longer than the new text, so any byte left over from it would show
  // in the comparison below.
  dir.Put("Collection.temp", std::string(5000, 'z'));
  std::string text;
  // The optional third argument receives the text that was written, which both files must then
  // equal.
  ASSERT_TRUE(ConsolidateCollectionFile(longer, temp, &text));
  EXPECT_EQ(text, "A1,,X,,\"d\",,3.0000,1.00,3.00,1.00,3.00\r\n,,,,\"\",,,,,,\r\n");
  EXPECT_EQ(testsupport::ReadWholeFile(longer), text);
  EXPECT_EQ(testsupport::ReadWholeFile(temp), text);
}

// The one pass over a file's bytes against the rules line by line: the same
// bytes and the same recorded fields. Lines in the writer's form must be
// taken by the pass itself; any other line may send the file back to the
// rules, which then decide.
namespace {

// One result in a form that can be compared: the text, the recorded field bytes and where each
// field ends. Quick tells whether the single pass took the file, and stays false in results from
// ByLines.
struct CONSOLIDATED {
  std::string Text, Bytes;
  std::vector<size_t> Ends;
  bool Quick = false;
};

// The reference result, worked out line by line; the other route is measured against it.
CONSOLIDATED ByLines(std::string_view input) {
  CONSOLIDATED c;
  FIELDTEXTS f;
  c.Text = ConsolidateTextByLines(input, true, &f);
  c.Bytes = f.Bytes, c.Ends = f.Ends;
  return c;
}

// Tries the single pass first and falls back to ConsolidateText when it refuses, so a caller gets
// a complete result either way and can tell from the flag which route gave it.
CONSOLIDATED Quick(std::string_view input) {
  CONSOLIDATED c;
  FIELDTEXTS f;
  c.Quick = ConsolidateWrittenText(input, c.Text, &f);
  if (!c.Quick) {
    EXPECT_TRUE(c.Text.empty() && f.Bytes.empty() && f.Ends.empty()) << "a refused file leaves nothing behind";
    // The fallback records into a new object, so that fields left by a refused pass could not mix
    // with its own.
    FIELDTEXTS g;
    c.Text = ConsolidateText(input, true, &g);
    f = g;
  }
  c.Bytes = f.Bytes, c.Ends = f.Ends;
  return c;
}

::testing::AssertionResult SameConsolidation(std::string_view input, bool mustBeQuick) {
  // Runs both routes over the same input. Without mustBeQuick a refusal is accepted, but the
  // fallback's result must still agree with the reference.
  const CONSOLIDATED slow = ByLines(input), quick = Quick(input);
  if (mustBeQuick && !quick.Quick) return ::testing::AssertionFailure() << "refused by the one pass";
  if (quick.Text != slow.Text)
    return ::testing::AssertionFailure() << "text\n" << quick.Text << "\nagainst\n" << slow.Text;
  // The ends are compared as well, because equal bytes cut at other places would be different
  // fields.
  if (quick.Bytes != slow.Bytes || quick.Ends != slow.Ends) return ::testing::AssertionFailure() << "fields differ";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Consolidation, OnePassGivesTheRulesBytesOverAwkwardFiles) {
  // One field of 5000 bytes, used below as a description and as a resource code, covers lines far
  // longer than usual.
  const std::string longText(5000, 'w');
  struct Case {
    const char* name;
    std::string input;
    bool writerForm;
  } cases[] = {
      {"empty file", "", true},
      {"one line feed", "\n", true},
      {"CR LF only", "\r\n", true},
      {"last line without its end", "A1,B,\"\",\"\",\"Item\",m,1,2,2,2,2", true},
      {"CR LF lines", "A1,,R1,L,\"Lab\",hr,2,20,40,20,40\r\nA1,,R1,L,\"Lab\",hr,3,20,60,20,60\r\n", true},
      {"commas and quotes inside quotes",
       "\"A,1\",\"G\"\"1\",\"R,1\",L,\"say \"\"hi\"\", ok\",\"m\"\"2\",1,2,2,2,2\n"
       "\"A,1\",,\"R,1\",L,\"x\",hr,3,1,3,1,3\n",
       true},
      {"quoted and bare texts of one resource merge",
       "A1,,R1,L,\"Lab\",hr,2,20,40,20,40\n\"A1\",,\"R1\",L,\"Lab\",hr,\"3\",20,60,20,\"60\"\n", true},
      {"a doubled quote in the merge keys",
       "\"A\"\"1\",,\"R\"\"1\",,\"d\",,1,1,1,1,1\n\"A\"\"1\",,\"R\"\"1\",,\"d\",,1,1,1,1,1\n", true},
      {"merged three times then a B line",
       "A1,,R1,,\"d\",,1,1,1,1,1\nA1,,R1,,\"d\",,2,1,2,1,2\nA1,,R1,,\"d\",,0.5,4,2,4,2\nA2,B,,,\"x\",,,,,,\n", true},
      {"empty and empty quoted fields", ",,,,,,,,,,\n\"\",\"\",\"\",\"\",\"\",,\"\",\"\",\"\",\"\",\"\"\n", true},
      {"bytes 128-255", "\xA3\x80,\xFF,\"\xE9\xE8\",\xC0,\"caf\xE9\",\xB5,1,\xA0,2,\xA0,2\n", true},
      {"a CR inside quotes", "A1,,\"R\r1\",,\"two\rparts\",,1,1,1,1,1\nA1,,\"R\r1\",,\"d\",,1,1,1,1,1\n", true},
      {"a long line", "A1,B,\"\",\"\",\"" + longText + "\",m,1,2,2,2,2\nA1,," + longText + ",,\"d\",,1,1,1,1,1\n", true},
      {"fewer fields", "A1,B\nA1,,R1\n", true},
      {"more fields", "A1,,R1,,\"d\",,1,1,1,1,1,extra,\"more\"\n", true},
      {"bare description", "A1,,R1,,plain,,1,1,1,1,1\n", true},
      {"numbers the merge cannot read", "A1,,R1,,\"d\",,x,y,z,y,z\nA1,,R1,,\"d\",,,,,,\n", true},
      {"blank lines between", "A1,,R1,,\"d\",,1,1,1,1,1\n\n\nA1,,R1,,\"d\",,1,1,1,1,1\n", true},
      // Not in the writer's form: the rules read these.
      {"unterminated quote", "A1,,\"R1,,\"d\",,1\n", false},
      {"bytes after a closing quote", "\"A\"x,,R1,,\"d\",,1,1,1,1,1\n", false},
      {"a bare quote", "A\"1,,R1,,\"d\",,1,1,1,1,1\n", false},
      {"a bare CR inside the line", "A1,,R\r1,,\"d\",,1,1,1,1,1\n", false},
      {"a quote doubled at the line end", "A1,\"x\"\"\n", false},
      {"a line feed inside quotes", "A1,,R1,,\"two\nlines\",,1,1,1,1,1\n", false},
  };
  // For cases marked false the pass may refuse or accept; only equal results are required. For the
  // others a refusal is itself a failure.
  for (const Case& c : cases) EXPECT_TRUE(SameConsolidation(c.input, c.writerForm)) << c.name;
  // Merged quantities and amounts as the merge reads and prints them: each
  // text against every other, so that every pair is summed once.
  const char* numbers[] = {"2",      "-0",   "0",     "12.5",  " 7",    "+3",      "-",       "abc",
                           ".5",     "5.",   "1e3",   "2E-2x", "1e400", "-1e400",  "1e300",   "0.000049999",
                           "123456789012345", "1234567890123456", "99999999999999999999", "0.125", "2.675",
                           "-12.345678901234", "1.005", "\"4\"\"5\""};
  for (const char* a : numbers)
    for (const char* b : numbers) {
      // The first number is the quantity and the second the amount, and the other line swaps them.
      // With 2 and 12.5 the three lines sum to 2 + 12.5 + 2 = 16.5 for quantity and 12.5 + 2 +
      // 12.5 = 27 for amount, so both columns meet both numbers.
      const std::string line = std::string("A1,,R1,,\"d\",,") + a + ",1," + b + ",1," + b + "\n";
      const std::string other = std::string("A1,,R1,,\"d\",,") + b + ",1," + a + ",1," + a + "\n";
      // A pair with the quoted number need only agree with the rules; each pair without a quote
      // must also be taken by the pass.
      EXPECT_TRUE(SameConsolidation(line + other + line, std::string(a).find('"') == std::string::npos &&
                                                             std::string(b).find('"') == std::string::npos))
          << a << " and " << b;
    }
  // A full table: the 97th line goes through, later ones start a new table.
  std::string full;
  // The codes run from R0 to R96 and then R0 and R1 again. The first 96 fill the table, R96 goes
  // straight through, and the last two start a new table instead of merging with the old entries.
  for (int i = 0; i < 99; ++i)
    full += ResourceLine("A1", "", "R" + std::to_string(i % 97), "", "d", "", "1", "1", "1").Text() + "\n";
  EXPECT_TRUE(SameConsolidation(full, true)) << "full table";
}

TEST(Consolidation, OnePassGivesTheRulesBytesOverRandomFiles) {
  std::mt19937 random(31);
  const char* pieces[] = {"A1", "a,b", "x\"y", "", "caf\xE9\xFF", "\r", "12.5", "-3", "LAB01", " ", "\"\"", "B"};
  auto piece = [&] { return std::string(pieces[random() % std::size(pieces)]); };
  // Files as generation writes them, with awkward texts in every field.
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    for (int n = static_cast<int>(random() % 40); n > 0; --n) {
      COLLECTIONLINE l;
      switch (random() % 5) {
        case 0: l = BillItemLine(piece(), piece(), piece(), piece(), piece(), piece()); break;
        case 1: l = DescriptionLine(piece(), piece()); break;
        case 2: l = SeparatorLine(); break;
        case 3: l = HeaderLine(piece(), piece(), piece(), piece()); break;
        default:
          // Half the references are A1 and half the codes LAB01, so at least a quarter of these
          // lines share one key and merge often. Quantity and amount are plain numbers here, while
          // the rate may be any awkward piece.
          l = ResourceLine(random() % 2 ? "A1" : piece(), piece(), random() % 2 ? "LAB01" : piece(), piece(),
                           piece(), piece(), std::to_string(random() % 7), piece(), std::to_string(random() % 50));
      }
      input += l.Text() + (random() % 4 ? "\n" : "\r\n");
    }
    // Every fifth file ends in a line without a line end, which still counts as the writer's form.
    if (round % 5 == 0) input += ResourceLine("A1", "", "LAB01", "", "d", "", "1", "1", "1").Text();
    // Each line came from a builder, so the single pass has no ground to refuse the file, and a
    // refusal fails the test.
    ASSERT_TRUE(SameConsolidation(input, true)) << input;
  }
  // Any bytes: the one pass either refuses or agrees.
  const std::string alphabet = "A1,,,\"\"\r\nB.5";
  // Here the bytes follow no form: unclosed quotes, stray carriage returns and lines of any field
  // count are common. About one byte in 23 is drawn from all values instead of the alphabet.
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    for (int n = static_cast<int>(random() % 60); n > 0; --n)
      input.push_back(random() % 23 ? alphabet[random() % alphabet.size()] : static_cast<char>(random()));
    ASSERT_TRUE(SameConsolidation(input, false)) << input;
  }
}
