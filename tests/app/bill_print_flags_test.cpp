// The bill-printing flags file read into its record.
#include <cstring>
#include <string>

#include "app/bill_print_flags.h"
#include "app_fixture.h"

namespace {

using apptest::SettingsFiles;
using apptest::WriteBytes;

// Reads the record first with no file, expecting 0 and the defaults, then from eighteen numbered
// lines and two texts, expecting 1.
TEST_F(SettingsFiles, BillPrintFlags) {
  BILLPRINTFLAGS b;
  EXPECT_EQ(ReadBillPrintFlags(b, 7), 0);
  EXPECT_EQ(b.flags[0], 1);
  EXPECT_EQ(b.flags[1], 7);
  EXPECT_EQ(b.flags[7], 1);
  EXPECT_EQ(b.options[2], 1);
  EXPECT_STREQ(b.text1, "BILL NO. ");
  std::string f;
  for (int i = 1; i <= 18; ++i) f += std::to_string(i) + "\n";
  f += std::string(300, 'T') + "\r\nsecond\r\n";
  WriteBytes(kBillPrintFlagsFile, f);
  BILLPRINTFLAGS c;
  EXPECT_EQ(ReadBillPrintFlags(c, 0), 1);
  EXPECT_EQ(c.flags[14], 15);
  EXPECT_EQ(c.options[0], 16);
  EXPECT_EQ(std::strlen(c.text1), 99u);
  EXPECT_STREQ(c.text2, "second");
}

}  // namespace
