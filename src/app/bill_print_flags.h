// The bill-printing module's flags file "Lumbrel.Flags": read at start-up
// and kept for the run; this program uses none of its values.
#pragma once

#include <cstdint>

struct BILLPRINTFLAGS {
  int32_t flags[15] = {};
  int32_t options[3] = {};
  char text1[100] = {};
  char text2[100] = {};
};

extern BILLPRINTFLAGS* BillPrintFlags;
extern const char kBillPrintFlagsFile[];

// Fills the record from the file, or with the defaults when there is none
// (flag 2 takes the boxed-format value given). 1 when the file was read.
int ReadBillPrintFlags(BILLPRINTFLAGS& flags, int boxedFormat);
