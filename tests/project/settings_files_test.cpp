// The settings files: reading the independent fixture, writing back byte
// for byte (also under a decimal-comma locale), the corrections of a read,
// the limits, and a failed write that keeps the old file.
#include "project/settings_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/files.h"
#include "project/currencies.h"
#include "project/subcategories.h"
#include "project_fixture.h"
#include "support/decimal_comma_locale.h"
#include "support/temp_folder.h"

using namespace projectfiles;
using projecttest::ReadBytes;
using projecttest::WriteBytes;

namespace {

// Gives each test a temporary folder of its own, so file counts and listings see nothing but what
// that test wrote.
class SettingsFilesTest : public ::testing::Test {
 protected:
  testsupport::TempFolder dir{"settingsfiles"};
  std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
};

TEST_F(SettingsFilesTest, DefaultsReadFromFixtureAndWrittenBackIdentically) {
  WriteBytes(Path("J.DEFAULTS"), projecttest::kDefaults);
  DEFAULTS d;
  ASSERT_TRUE(ReadDefaults(Path("J.DEFAULTS"), d));
  EXPECT_EQ(d.QuantityDecimals, 3);
  EXPECT_EQ(d.RateDecimals, 2);
  EXPECT_EQ(d.CostDecimals, 1);
  EXPECT_STREQ(d.Title, "House 24 Acacia Road");
  EXPECT_STREQ(d.Location, "Leeds");
  EXPECT_STREQ(d.BidCurrency, "GBP");
  EXPECT_STREQ(d.Password, "");
  // The pound sign is the single byte A3, as in Windows-1252, not the two bytes of UTF-8. It has
  // to pass through unconverted or the bytes written back would differ.
  EXPECT_STREQ(d.CurrencySymbol, "\xA3");
  EXPECT_STREQ(d.CategoryCodes, "LA,MA,TM,PO,PE,SC");
  EXPECT_EQ(d.Switch14, 1);
  // Percentages follow the order of the category codes: index 0 belongs to LA and index 2 to TM.
  // Index 6 is a seventh value beyond the six codes, and it must survive the round trip as well.
  EXPECT_DOUBLE_EQ(d.Percentages[0], 12.5);
  EXPECT_DOUBLE_EQ(d.Percentages[2], 3.25);
  EXPECT_DOUBLE_EQ(d.Percentages[6], 0.125);
  EXPECT_EQ(d.CompositePasses, 4);
  EXPECT_EQ(d.BackupOnClose, 1);
  EXPECT_EQ(d.ShowDJC, 1);
  EXPECT_STREQ(d.Text25, "Text 25");
  EXPECT_STREQ(d.SectionWord, "BILL");
  EXPECT_EQ(d.SubCategorySwitch, 1);
  EXPECT_EQ(d.Switch29, 0);
  EXPECT_EQ(d.Switch30, 1);
  // Checked once as bytes in memory and once through a file, so a difference can be traced to the
  // formatting or to the writing.
  EXPECT_EQ(DefaultsBytes(d), projecttest::kDefaults);
  ASSERT_TRUE(WriteDefaults(Path("K.DEFAULTS"), d));
  EXPECT_EQ(ReadBytes(Path("K.DEFAULTS")), projecttest::kDefaults);
}

TEST_F(SettingsFilesTest, FreshDefaultsAreTheDocumentedThirtyLines) {
  EXPECT_EQ(DefaultsBytes(DEFAULTS()), projecttest::kFreshDefaults);
}

TEST_F(SettingsFilesTest, ShortDamagedAndOverlongDefaults) {
  // Five lines only: the rest keep their defaults.
  WriteBytes(Path("S.DEFAULTS"), "4\r\n4\r\nx\r\nTitle\r\nSub");
  DEFAULTS d;
  // A short file is no failure. The fifth line counts although it has no line end, and lines that
  // are not there leave the values DEFAULTS was constructed with.
  ASSERT_TRUE(ReadDefaults(Path("S.DEFAULTS"), d));
  EXPECT_EQ(d.QuantityDecimals, 4);
  EXPECT_EQ(d.CostDecimals, 0);  // not a number
  EXPECT_STREQ(d.SubTitle, "Sub");
  EXPECT_STREQ(d.CategoryCodes, kDefaultCategoryCodes);
  EXPECT_EQ(d.CompositePasses, 3);
  EXPECT_STREQ(d.SectionWord, "SECTION");
  // Bare LF line ends and an over-long title cut to its field.
  std::string longTitle(300, 'T');
  // The part of the title that does not fit is dropped and not carried into the next field: 300
  // characters fill Title up to its terminating NUL, and SubTitle is still "next".
  WriteBytes(Path("L.DEFAULTS"), "1\n1\n1\n" + longTitle + "\nnext\n");
  DEFAULTS e;
  ASSERT_TRUE(ReadDefaults(Path("L.DEFAULTS"), e));
  EXPECT_EQ(std::strlen(e.Title), sizeof e.Title - 1);
  EXPECT_STREQ(e.SubTitle, "next");
  DEFAULTS untouched;
  // A missing file is told apart from a short one by the return value.
  EXPECT_FALSE(ReadDefaults(Path("missing.DEFAULTS"), untouched));
}

TEST_F(SettingsFilesTest, NumbersIgnoreADecimalCommaLocale) {
  // While this object lives, C functions such as strtod and printf use a comma as decimal point:
  // "12.5" would read as 12 and be written as "12,5". Reading and writing of settings must not
  // depend on them in that way.
  testsupport::DecimalCommaLocale comma;
  // Not every machine has such a locale, and without one the test would prove nothing, so it is
  // skipped rather than passed.
  if (!comma.Name()) GTEST_SKIP() << "no decimal-comma locale installed";
  WriteBytes(Path("J.DEFAULTS"), projecttest::kDefaults);
  DEFAULTS d;
  ASSERT_TRUE(ReadDefaults(Path("J.DEFAULTS"), d));
  EXPECT_DOUBLE_EQ(d.Percentages[0], 12.5);
  ASSERT_TRUE(WriteDefaults(Path("K.DEFAULTS"), d));
  EXPECT_EQ(ReadBytes(Path("K.DEFAULTS")), projecttest::kDefaults);
  WriteBytes(Path("J.Currencies"), projecttest::kCurrencies);
  CURRENCYTABLE c(Path("J.Currencies"));
  ASSERT_TRUE(c.Read());
  EXPECT_DOUBLE_EQ(c.Rates[1], 0.8);
  EXPECT_EQ(c.Bytes(), projecttest::kCurrencies);
  WriteBytes(Path("J.Subcategories"), projecttest::Subcategories());
  // No category percentages are given here, so the 12.5 for LA01 can come from the file alone.
  SUBCATEGORIES s(Path("J.Subcategories"), kDefaultCategoryCodes, nullptr);
  EXPECT_DOUBLE_EQ(s.Adjustment("LA01"), 12.5);
  EXPECT_EQ(s.Bytes(), projecttest::Subcategories());
}

TEST_F(SettingsFilesTest, VariablesReadLimitedAndWrittenBack) {
  WriteBytes(Path("J.Variables"), projecttest::kVariables);
  std::vector<VARIABLE> v;
  ASSERT_TRUE(ReadVariables(Path("J.Variables"), v));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_STREQ(v[0].Name, "WIDTH");
  EXPECT_STREQ(v[0].Description, "Gross width");
  EXPECT_STREQ(v[0].Value, "12.5");
  EXPECT_STREQ(v[2].Value, "");
  EXPECT_EQ(VariablesBytes(v), projecttest::kVariables);
  // 401 lines give 400 variables; over-long fields are cut to theirs.
  std::string many;
  // Makes V0 to V400, one more than the limit. The first 400 are kept, so the last entry is V399,
  // and descriptions of 40 characters are cut to 24.
  for (int i = 0; i < 401; ++i) many += "\"V" + std::to_string(i) + "\",\"" + std::string(40, 'd') + "\",\"1\"\r\n";
  WriteBytes(Path("M.Variables"), many);
  // Reads into the vector that still holds three variables; the count of 400 shows that a read
  // replaces the old contents instead of adding to them.
  ASSERT_TRUE(ReadVariables(Path("M.Variables"), v));
  EXPECT_EQ(v.size(), 400u);
  EXPECT_EQ(std::strlen(v[0].Description), 24u);
  EXPECT_STREQ(v[399].Name, "V399");
  // A failed read also empties the vector, so a caller is not left with the variables of an
  // earlier file.
  EXPECT_FALSE(ReadVariables(Path("none.Variables"), v));
  EXPECT_TRUE(v.empty());
}

TEST_F(SettingsFilesTest, LibraryCodeReleaseAndFlagFiles) {
  // Reading strips the quotes and turns the code into capitals; writing puts the quotes and the CR
  // LF back.
  WriteBytes(Path("J.MRC"), "\"hse24\"\r\n");
  std::string code;
  ASSERT_TRUE(ReadLibraryCode(Path("J.MRC"), code));
  EXPECT_EQ(code, "HSE24");
  ASSERT_TRUE(WriteLibraryCode(Path("K.MRC"), "LIB"));
  EXPECT_EQ(ReadBytes(Path("K.MRC")), "\"LIB\"\r\n");
  WriteBytes(Path("J.CONTROL"), "Version 6 Release 2.408\r\n");
  EXPECT_DOUBLE_EQ(ReadRelease(Path("J.CONTROL")), 2.408);
  // The number ends at the comma, so text after it does not disturb the release.
  WriteBytes(Path("O.CONTROL"), "Version 6 Release 2.090,extra\r\n");
  EXPECT_DOUBLE_EQ(ReadRelease(Path("O.CONTROL")), 2.09);
  WriteBytes(Path("E.CONTROL"), "");
  // An empty control file gives 0 and a missing one -1, so callers can tell the two apart.
  EXPECT_DOUBLE_EQ(ReadRelease(Path("E.CONTROL")), 0);
  EXPECT_DOUBLE_EQ(ReadRelease(Path("MISSING.CONTROL")), -1);
  EXPECT_DOUBLE_EQ(ReleaseNumber("Short"), 0);
  // A sound line needs a number after the word Release. Extra blanks around it and a comma with
  // more text are accepted; letters joined to the number (2.4x) are not, and a long line without
  // the expected wording is refused too.
  const struct {
    const char* line;
    int sound;
  } releases[] = {{"Version 6 Release 2.408", 1},
                  {"Version 5 Release 2.090,extra", 1},
                  {"Version 6 Release  2 ", 1},
                  {"", 0},
                  {"Short", 0},
                  {"Version 6 Release ", 0},
                  {"Version 6 Release 2.4x", 0},
                  {"a line of text that is long enough", 0}};
  for (const auto& r : releases) EXPECT_EQ(ReleaseLineSound(r.line), r.sound) << r.line;
  ASSERT_TRUE(WriteFlagFile(Path("NoDistributions"), 0, 0));
  EXPECT_EQ(ReadBytes(Path("NoDistributions")), "0\r\n0\r\n");
  // Leaves old contents in place on purpose: touching a file must empty it, not just leave it
  // there.
  WriteBytes(Path("J.TimeStamp"), "left over");
  ASSERT_TRUE(TouchFile(Path("J.TimeStamp")));
  EXPECT_EQ(ReadBytes(Path("J.TimeStamp")), "");
}

TEST_F(SettingsFilesTest, SubcategoriesReadAdjustAndWrite) {
  WriteBytes(Path("J.Subcategories"), projecttest::Subcategories());
  // One percentage for each category in the order of the codes: 20 for LA, 5 for MA, the rest 0.
  const double percentages[7] = {20, 5, 0, 0, 0, 0, 0};
  SUBCATEGORIES s(Path("J.Subcategories"), "LA,MA,TM,PO,PE,SC", percentages);
  ASSERT_TRUE(s.FileRead);
  // An entry of its own wins over the category, even when it is 0: LA02 gives 0, not 20. LA03 has
  // no entry and falls back to LA's 20, and a bare MA gives 5. An unknown category or a code too
  // short to name one gives 0.
  struct CASE {
    const char* code;
    double expected;
  } cases[] = {{"LA01", 12.5}, {"LA02", 0}, {"LA03", 20}, {"LAES", 0}, {"MA01", 4},
               {"MA", 5},      {"ZZ01", 0}, {"L", 0},     {"", 0},     {"SC9", 0}};
  for (const CASE& c : cases) EXPECT_DOUBLE_EQ(s.Adjustment(c.code), c.expected) << c.code;
  std::string written = s.Bytes();
  EXPECT_EQ(written, projecttest::Subcategories());
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 108);
  ASSERT_TRUE(s.Write());
  EXPECT_EQ(ReadBytes(Path("J.Subcategories")), projecttest::Subcategories());
  // Without the file the table is empty: no escalation entry, every code
  // takes its category's percentage.
  SUBCATEGORIES none(Path("none.Subcategories"), "LA,MA", percentages);
  EXPECT_FALSE(none.FileRead);
  EXPECT_DOUBLE_EQ(none.Adjustment("LAES"), 20);
  const std::string empty = none.Bytes();
  // The number of lines does not depend on the contents: a table with two categories and no file
  // behind it still writes 108.
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 108);
}

TEST_F(SettingsFilesTest, CurrenciesReadLookupAndWrite) {
  WriteBytes(Path("J.Currencies"), projecttest::kCurrencies);
  CURRENCYTABLE c(Path("J.Currencies"));
  ASSERT_TRUE(c.Read());
  // Bid and IndexOf count from 1 while the arrays count from 0: GBP is 2, and its name is in
  // Names[1]. The value 0 means none, as for an unknown code, an empty one or one in the wrong
  // letter case.
  EXPECT_EQ(c.Bid, 2);
  EXPECT_STREQ(c.Codes[9], "EUR");
  EXPECT_STREQ(c.Names[1], "Pound Sterling");
  EXPECT_EQ(c.IndexOf("GBP"), 2);
  EXPECT_EQ(c.IndexOf("gbp"), 0);
  EXPECT_EQ(c.IndexOf(""), 0);
  std::string bid;
  // Besides writing the file, Write hands back the name of the bid currency, here entry 2, Pound
  // Sterling.
  ASSERT_TRUE(c.Write(&bid));
  EXPECT_EQ(bid, "Pound Sterling");
  EXPECT_EQ(ReadBytes(Path("J.Currencies")), projecttest::kCurrencies);
  // A comma in a name cannot be carried by the line: it is written as a
  // blank rather than shifting the rate into another field.
  std::snprintf(c.Names[0], sizeof c.Names[0], "%s", "Dollar, US");
  ASSERT_TRUE(c.Write());
  CURRENCYTABLE again(Path("J.Currencies"));
  ASSERT_TRUE(again.Read());
  // Two blanks: one replaces the comma, the other was already there. The rate after it is still
  // read from its own field.
  EXPECT_STREQ(again.Names[0], "Dollar  US");
  EXPECT_DOUBLE_EQ(again.Rates[0], 1.0);
  CURRENCYTABLE missing(Path("none.Currencies"));
  EXPECT_FALSE(missing.Read());
  EXPECT_EQ(missing.Bid, 0);
}

// Lets the new contents be written to a temporary file but stops the rename that would put it in
// place, the last point at which a write can fail.
bool FailRenames(plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; }

TEST_F(SettingsFilesTest, FailedWriteKeepsTheOldFileAndSaysSo) {
  WriteBytes(Path("J.DEFAULTS"), projecttest::kDefaults);
  DEFAULTS d;
  std::snprintf(d.Title, sizeof d.Title, "%s", "changed");
  plat::SetFileFaultHook(FailRenames);
  const int ok = WriteDefaults(Path("J.DEFAULTS"), d);
  const int okVariables = WriteVariables(Path("J.Variables"), {});
  // The hook is global, so it is removed before the checks and before the next test can meet it.
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(okVariables, 0);
  EXPECT_EQ(ReadBytes(Path("J.DEFAULTS")), projecttest::kDefaults);
  EXPECT_FALSE(plat::Exists(Path("J.Variables")));
  // No temporary file is left behind.
  std::vector<plat::FolderEntry> entries;
  ASSERT_TRUE(plat::ListFolder(dir.Path(), "*", &entries));
  // The one entry is J.DEFAULTS; J.Variables did not exist before, and its failed write must not
  // create it.
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(SettingsFilesTest, WriteReplacesTheFileOfAnyLetterCase) {
  WriteBytes(Path("J.Defaults"), projecttest::kDefaults);
  ASSERT_TRUE(WriteDefaults(Path("J.DEFAULTS"), DEFAULTS()));
  std::vector<plat::FolderEntry> entries;
  ASSERT_TRUE(plat::ListFolder(dir.Path(), "*", &entries));
  ASSERT_EQ(entries.size(), 1u);
  // The existing file keeps its own spelling. A second file differing in letter case alone would
  // leave it unclear which one holds the settings.
  EXPECT_EQ(entries[0].name, "J.Defaults");
  EXPECT_EQ(ReadBytes(Path("J.Defaults")), projecttest::kFreshDefaults);
}

}  // namespace

namespace {

// Every writer, stopped at the step that puts the new file in place, keeps
// the old file byte for byte, leaves no temporary file and says so.
TEST_F(SettingsFilesTest, EveryWriterKeepsTheOldFileWhenStopped) {
  struct WRITER {
    const char* name;
    std::function<int(const std::string&)> write;
  };
  // A new writer of settings files belongs in this table. Each function returns 1 for success and
  // 0 for failure, which the loop relies on.
  const std::vector<WRITER> writers = {
      {"J.DEFAULTS", [](const std::string& p) { return WriteDefaults(p, DEFAULTS()); }},
      {"J.Variables", [](const std::string& p) { return WriteVariables(p, std::vector<VARIABLE>(2)); }},
      {"J.MRC", [](const std::string& p) { return WriteLibraryCode(p, "LIB"); }},
      {"J.TimeStamp", [](const std::string& p) { return TouchFile(p); }},
      {"NoDistributions", [](const std::string& p) { return WriteFlagFile(p, 0, 0); }},
      {"J.Subcategories", [](const std::string& p) { return SUBCATEGORIES(p, "LA", nullptr).Write(); }},
      {"J.Currencies", [](const std::string& p) { return CURRENCYTABLE(p).Write(); }},
  };
  for (const WRITER& w : writers) {
    const std::string path = Path(w.name), old = std::string("old contents of ") + w.name + "\r\n";
    WriteBytes(path, old);
    plat::SetFileFaultHook(FailRenames);
    const int ok = w.write(path);
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(ok, 0) << w.name;
    EXPECT_EQ(ReadBytes(path), old) << w.name;
    std::vector<plat::FolderEntry> temps;
    ASSERT_TRUE(plat::ListFolder(dir.Path(), "*.tmp", &temps));
    EXPECT_TRUE(temps.empty()) << w.name;
    // The same writer on the same path now succeeds, which shows that the hook was what stopped it
    // and that the failed attempt left nothing in the way.
    EXPECT_EQ(w.write(path), 1) << w.name;  // and without the fault it is written
    EXPECT_NE(ReadBytes(path), old) << w.name;
  }
}

}  // namespace
