// The CITE bill writer: value rules, the document byte for byte against a
// golden file, xmllint over it, and the failure paths that must leave an
// earlier file alone.
#include "project/cite_xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "support/decimal_comma_locale.h"
#include "support/fixed_clock.h"
#include "support/temp_folder.h"
#include "support/xml_check.h"
#include "ui/services.h"

namespace {

using testsupport::TempFolder;

struct ValueCase {
  const char* raw;
  const char* escaped;
  const char* stored;
};

TEST(CiteValues, EscapedAndStoredKinds) {
  const ValueCase cases[] = {
      {"Plain", "Plain", "Plain"},
      {"A & B < C > D", "A &amp; B &lt; C &gt; D", "A &amp; B &lt; C &gt; D"},
      {"O'Neil \"quoted\"", "O&apos;Neil &quot;quoted&quot;", "O&apos;Neil &quot;quoted&quot;"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      // Style bytes go from both; the escaped kind drops high bytes, the
      // stored kind keeps them as UTF-8.
      {"\x02" "Bold\x05", "Bold", "Bold"},
      {"Caf\xE9 m\xB2 \x80", "Caf m ", "Caf\xC3\xA9 m\xC2\xB2 \xE2\x82\xAC"},
      // Control bytes XML forbids; tab, LF and CR stay.
      {"a\x0B" "b\x1F" "c\td", "abc\td", "abc\td"},
      {"pipe | bar", "pipe | bar", "pipe | bar"},
      {"", "", ""},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(CiteEscaped(c.raw), c.escaped);
    EXPECT_EQ(CiteStored(c.raw), c.stored);
  }
}

TEST(CiteValues, CommentTextNeverHoldsTwoDashes) {
  EXPECT_EQ(CiteCommentText("A--B---C"), "A- -B- - -C");
  EXPECT_EQ(CiteCommentText("Smith & Co"), "Smith &amp; Co");
  EXPECT_EQ(CiteCommentText("End-"), "End-");
}

TEST(CiteValues, LongValuesAreNotCut) {
  std::string raw(5000, '\'');
  EXPECT_EQ(CiteEscaped(raw).size(), 5000u * 6);
}

class CiteWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.Made()); }
  void TearDown() override { plat::SetFileFaultHook(nullptr); }

  static CITEHEADER Header() {
    CITEHEADER h;
    h.Generator = "TOLVANE";
    h.Author = "Smith & Sons -- Surveyors";
    h.ProjectId = "J<1>";
    h.ProjectName = "Caf\xE9 \"Works\" & Co";
    h.Currency = "\x80UR";
    h.CreatedBy = "Tolvane Version 6 Release 2.408(LN 0042)";
    return h;
  }

  // One document with groups, an item of every kind of value and a heading.
  int WriteSample(const std::string& path) {
    CITEWRITER w(path);
    if (!w.Open()) return 0;
    w.Header(Header());
    w.BeginGroups();
    w.Group("A1", "Sub & structure");
    w.Group("B<2>", "Caf\xE9's | room");
    w.EndGroups();
    w.BeginItems();
    CITEITEM item;
    item.Id = "1.3";
    item.Position = "3";
    item.Reference = "A/1 \xE9";
    item.Description = "Concrete & steel <grade 35> \"C35\" | pour";
    item.Unit = "m\xB3";
    item.Quantity = "1234567.890000";
    item.PlannedCost = "1234567.890000";
    item.GroupId = "A1";
    w.Item(item);
    CITEITEM heading;
    heading.Type = 'H';
    heading.Id = "2.1";
    heading.Position = "1";
    heading.Reference = "\x01\xE9";  // nothing left: "No Ref"
    heading.Description = "PRELIMINARIES";
    heading.Unit = "ignored";
    heading.GroupId = "B<2>";
    w.Item(heading);
    CITEITEM vetting;  // a vetting line: link written as stored
    vetting.Id = "PKG\xE9.7";
    vetting.Position = "7";
    vetting.Reference = "R'1";
    vetting.Description = "Two lines ";
    vetting.Unit = "m&m";
    vetting.Quantity = "12.5#";
    vetting.GroupId = "PKG\xE9";
    vetting.GroupIdEscaped = false;
    w.Item(vetting);
    w.End();
    return w.Finish();
  }

  TempFolder folder{"cite_xml"};
  testsupport::FixedClock clock;
};

TEST_F(CiteWriterTest, DocumentMatchesGoldenFileAndParses) {
  const std::string golden = testsupport::ReadWholeFile(std::string(std::getenv("BRONDEL_FIXTURES")) +
                                                        "/project/cite_writer.xml");
  const std::string path = folder.Path() + "/out.xml";
  ASSERT_EQ(WriteSample(path), 1);
  const std::string bytes = folder.Read("out.xml");
  // BRONDEL_WRITE_GOLDEN=<file> keeps what was written, to renew the golden file.
  if (const char* keep = std::getenv("BRONDEL_WRITE_GOLDEN")) std::ofstream(keep, std::ios::binary) << bytes;
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(bytes, golden);
  if (testsupport::XmlLintAvailable()) {
    EXPECT_EQ(testsupport::XmlWellFormed(path), 1);
  }
  // Every line ends CR LF, none with a bare LF.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "at " << i;
    }
  }

  testsupport::DecimalCommaLocale comma;
  if (!comma.Name()) GTEST_SKIP() << "no decimal-comma locale installed";
  ASSERT_EQ(WriteSample(path), 1);
  EXPECT_EQ(folder.Read("out.xml"), golden);
}

TEST_F(CiteWriterTest, ReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
  folder.Put("out.xml", std::string(100000, 'x'));
  ASSERT_EQ(WriteSample(folder.Path() + "/out.xml"), 1);
  EXPECT_EQ(folder.Read("out.xml").substr(0, 5), "<?xml");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CiteWriterTest, FailuresAreReportedAndKeepTheOldFile) {
  // A folder that does not exist: nothing can be opened.
  {
    CITEWRITER w(folder.Path() + "/missing/out.xml");
    EXPECT_EQ(w.Open(), 0);
    w.Header(Header());
    EXPECT_EQ(w.Finish(), 0);
    EXPECT_NE(CiteFailureMessage(w).find("Export to CITE failed,File = '"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/missing"));
  }
  // The rename refused: the old file stays whole, the temporary file goes.
  folder.Put("out.xml", "old");
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  EXPECT_EQ(WriteSample(folder.Path() + "/out.xml"), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(folder.Read("out.xml"), "old");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CiteWriterTest, AbandonedWriterTouchesNothing) {
  folder.Put("out.xml", "old");
  {
    CITEWRITER w(folder.Path() + "/out.xml");
    ASSERT_EQ(w.Open(), 1);
    w.Header(Header());
  }
  EXPECT_EQ(folder.Read("out.xml"), "old");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CiteWriterTest, SystemTextsComeFromTheFrameServices) {
  DefaultFrameServices().Texts[0] = "Company";
  DefaultFrameServices().Texts[1] = "0042";
  EXPECT_EQ(CiteSystemText(1), "Company");
  EXPECT_EQ(CiteSystemText(2), "0042");
  EXPECT_EQ(CiteSystemText(3), "");
  DefaultFrameServices().Texts[0].clear();
  DefaultFrameServices().Texts[1].clear();
}

}  // namespace
