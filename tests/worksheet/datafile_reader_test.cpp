// The tests' own data-file reader, on files too damaged for its record
// layout: every such file is reported damaged, and nothing it is asked
// about a short record throws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store_fixture.h"

using namespace storetest;

namespace {

// Builds one intact file in SetUp and keeps its bytes in sound; the test damages copies of them,
// so no case inherits another's damage.
class DataFileReaderTest : public StoreTest {
 protected:
  // Two rows, the second with a workup chain of one row.
  void SetUp() override {
    StoreTest::SetUp();
    const std::vector<COLSPEC> cols = {{"DESCRIPTION", 30}, {"COST", 10, 3, 1, 2}};
    L = RecordLengthOf(cols);
    auto master = MakeSheet("S", cols);
    ASSERT_EQ(1, master->Open(RF_UPDATE));
    master->SetCell(1, 1, "one");
    // A new file already holds one blank row, so a single append makes two; clearing the buffer
    // first keeps "one" out of the second.
    master->ClearRecordBuffer();
    ASSERT_EQ(1, master->AddRecord());
    master->SetCell(2, 1, "two");
    // The chain's records must not be wider than the master's, or its open is refused; 12 and 10
    // fit within 30 and 10.
    WriteFile(dir + "narrow.PARMS", ParmsBytes({{"DESCRIPTION", 12}, {"COST", 10, 3, 1}}));
    WS chain;
    chain.Define(&project, WSK_RATE, "", (dir + "narrow.PARMS").c_str(), "");
    ASSERT_EQ(1, chain.Init());
    // Header 0 asks for a new chain, so its record number is known only after Open.
    chain.AttachToParent(master.get(), 0, 2, 2);
    ASSERT_EQ(1, chain.Open(RF_UPDATE));
    h = chain.HeaderRecord;
    chain.Close();
    master->SetCell(2, 2, ("`" + std::to_string(h)).c_str());
    // The header is written by the last close, so the bytes are read only after it.
    master->Close();
    sound = ReadFile(dir + "S");
  }
  // L is 61. Records 1 and 2 are header and view, 3 and 4 the rows, so the chain's header h is 5.
  int L = 0, h = 0;
  std::string sound;
};

TEST_F(DataFileReaderTest, RecordsTooShortForTheirLayoutAreDamageNotExceptions) {
  ASSERT_TRUE(Check("S").Ok()) << Check("S").Text();
  struct CASE {
    std::string name;
    std::string bytes;
    std::vector<testsupport::DfChain> chains;
    std::string problem;  // part of the first problem reported
  };
  const std::vector<CASE> cases = {
      {"a lone line feed", "\n", {}, "too short"},
      {"records of two bytes", "\r\n\r\n\r\n", {}, "too short"},
      {"records shorter than a data record", [] {
         std::string b;
         // 19 bytes a record, one fewer than the 20 a data record needs around its cells.
         for (int i = 0; i < 3; i++) b += std::string(17, ' ') + "\r\n";
         return b;
       }(), {}, "too short"},
      {"a chain asked for wider than its master's records", sound, {{h, L + 40}}, "wider than its master"},
      {"a link of twelve digits", [&] {
         // Record 3 starts at 2 * L and its links 17 bytes before its end; the 15 characters
         // replaced stop short of the line end.
         std::string b = sound;
         // Row 1's next link.
         b.replace(static_cast<size_t>(2) * L + L - 17, 15, "0,999999999999,");
         return b;
       }(), {}, "has next"},
  };
  for (const CASE& c : cases) {
    WriteFile(dir + "S", c.bytes);
    testsupport::DfReport report;
    ASSERT_NO_THROW(report = Check("S", c.chains)) << c.name;
    ASSERT_FALSE(report.Ok()) << c.name;
    EXPECT_NE(std::string::npos, report.Text().find(c.problem)) << c.name << ":\n" << report.Text();
    testsupport::DataFileReader reader;
    // A file may be refused outright; the queries below need a loaded one.
    if (!reader.Load(dir + "S")) continue;
    long previous = 0, next = 0;
    for (int length : {reader.RecordLength(), L, L + 40}) {
      EXPECT_NO_THROW(reader.Links(3, length, previous, next)) << c.name;
      EXPECT_NO_THROW(reader.Rows(1, length)) << c.name;
      EXPECT_NO_THROW(reader.Rows(h, length)) << c.name;
      EXPECT_NO_THROW(reader.LinkedHeaders(1, length)) << c.name;
    }
    // Record 7, the chain's row, is the last in the file; at length 101 its links would start at
    // byte 84 of a 61-byte record.
    EXPECT_FALSE(reader.Links(h + 2, L + 40, previous, next)) << c.name << ": no links past the record's end";
  }
}

}  // namespace
