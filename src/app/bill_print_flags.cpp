// Reading the bill-printing module's flags file.
#include "app/bill_print_flags.h"

#include <cstdio>

#include "base/recfile.h"

// Loads fifteen flags, three options and two texts in the order of the file's lines, or fills in
// fixed defaults when the file cannot be opened.
BILLPRINTFLAGS* BillPrintFlags = nullptr;
const char kBillPrintFlagsFile[] = "Lumbrel.Flags";

int ReadBillPrintFlags(BILLPRINTFLAGS& b, int boxedFormat) {
  RECFILE f;
  if (f.Open(kBillPrintFlagsFile, RF_READ)) {
    for (int32_t& v : b.flags) {
      int x = 0;
      f.ReadIntLine(x);
      v = x;
    }
    for (int32_t& v : b.options) {
      int x = 0;
      f.ReadIntLine(x);
      v = x;
    }
    f.ReadLine(b.text1);
    f.ReadLine(b.text2);
    f.Close();
    return 1;
  }
  static const int32_t kFlags[15] = {1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) b.flags[i] = kFlags[i];
  // The argument counts only here: when the file opens, its second line decides this flag instead.
  b.flags[1] = boxedFormat;
  b.options[0] = 1;
  b.options[1] = 0;
  b.options[2] = 1;
  std::snprintf(b.text1, sizeof b.text1, "BILL NO. ");
  b.text2[0] = 0;
  return 0;
}
