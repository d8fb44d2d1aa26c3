// The figures README.md gives for the OFFICE sample ("A first hour with
// OFFICE") are those of the sample the program writes, so that the README
// cannot go stale: a changed sample or a changed text fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/sample_quotes.h"
#include "vetgen_fixture.h"
#include "vetting/vetting_sheets.h"

namespace {

// The README with every run of white space as one blank.
std::string ReadmeText() {
  // The fixtures are the source tree's tests/fixtures.
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  std::ifstream in(std::string(fixtures ? fixtures : "tests/fixtures") + "/../../README.md");
  std::stringstream bytes;
  bytes << in.rdbuf();
  return std::regex_replace(bytes.str(), std::regex("\\s+"), " ");
}

// The first match of pattern's group in text, or "" (which fails below).
std::string Find(const std::string& text, const std::string& pattern, int group = 1) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m.str(group) : std::string();
}

double Figure(std::string text) {
  std::erase(text, ',');
  return text.empty() ? -1 : std::strtod(text.c_str(), nullptr);
}

size_t Count(const std::string& word) {
  static const char* const kWords[] = {"zero",  "one",   "two",  "three", "four",   "five",  "six",
                                       "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  std::string lower = word;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t n = 0; n < std::size(kWords); ++n)
    if (lower == kWords[n]) return n;
  return word.empty() ? 999 : static_cast<size_t>(std::strtoul(word.c_str(), nullptr, 10));
}

class ReadmeFigures : public vetgentest::VetGenTest {};

TEST_F(ReadmeFigures, TheOfficeFiguresAreTheSamplesOwn) {
  const std::string readme = ReadmeText();
  const std::string office = readme.substr(std::min(readme.find("## A first hour with OFFICE"), readme.size()));
  ASSERT_FALSE(office.empty()) << "README.md has no OFFICE section";

  const auto sections = fixture::FIXTUREBUILDER::OfficeSections();
  size_t items = 0;
  for (const auto& s : sections) items += s.Items.size();
  EXPECT_EQ(Count(Find(office, "(\\w+) sections \\(")), sections.size());
  EXPECT_EQ(Count(Find(office, "(\\d+) bill items")), items);

  const auto packages = fixture::OfficeQuotes();
  EXPECT_EQ(Count(Find(office, "(\\w+) subcontract packages")), packages.size());
  size_t fewest = 999, most = 0;
  for (const auto& p : packages) {
    fewest = std::min(fewest, p.Subbies.size());
    most = std::max(most, p.Subbies.size());
  }
  EXPECT_EQ(Count(Find(office, "has (\\d+) to \\d+ subcontractors")), fewest);
  EXPECT_EQ(Count(Find(office, "has \\d+ to (\\d+) subcontractors")), most);

  // Generation's total, and the part of it on the sheets.
  ASSERT_TRUE(builder->WriteSample());
  builder->Projects.clear();
  InstallProjectServices();
  const fixture::SAMPLEGENERATION run = fixture::GenerateAndQuote(root, "OFFICE");
  ASSERT_EQ(1, run.Generated);
  const std::string totals = "to the vetting sheets: ([\\d,.]+), of which ([\\d,.]+) goes to the (\\w+) sheets";
  // The message shows the total in whole units.
  EXPECT_EQ(Figure(Find(office, totals, 1)), std::round(run.Total));
  EXPECT_EQ(Count(Find(office, totals, 3)), run.Built.size());
  ASSERT_NE(nullptr, project = Load("OFFICE"));
  double onSheets = 0;
  for (const std::string& code : run.Built) {
    VETSHEET sheet(project, code);
    ASSERT_TRUE(sheet.Open(RF_READ)) << code;
    onSheets += sheet.ColumnTotal(sheet.COST);
    sheet.Close();
  }
  EXPECT_NEAR(Figure(Find(office, totals, 2)), onSheets, 0.005);
}

}  // namespace
