// SUBCATEGORIES: the project's table of cost sub-categories, read from and
// written to "<job>.Subcategories" (layout in settings_files.h), and the
// adjustment percentage of a cost code. The dialog that edits the table
// works on a second table of its own and writes it through Write.
//
// Block c (0..5) is category c + 1 of the project's category code list;
// sub-categories 0..5 come from the file, sub-category 6 is the fixed
// escalation entry "ES" once the file has been read.
#pragma once

#include <string>

class SUBCATEGORIES {
 public:
  static constexpr int kBlocks = 6, kEntries = 7, kFileEntries = 6;
  static constexpr int kCodeSize = 5, kNameSize = 45;
  struct BLOCK {
    char Code[kCodeSize] = {};
    char Codes[kEntries][kCodeSize] = {};
    char Names[kEntries][kNameSize] = {};
    double Adjust[kEntries] = {};
  };

  // categoryCodes: the project's comma list; percentages: its seven
  // category percentages (block n takes the n-th), read when asked, so the
  // caller keeps them alive (null: all 0); fileName the table file.
  SUBCATEGORIES(const std::string& fileName, const std::string& categoryCodes, const double* percentages);
  // Reads the file; 0 when it does not open (the entries stay as they were).
  int Read();
  // Writes the 108 lines; 0 when the file could not be replaced.
  int Write() const;
  std::string Bytes() const;
  // The percentage of a cost code: the sub-category's, else its category's,
  // 0 for a code whose first two characters name no category.
  double Adjustment(const std::string& costCode) const;
  // Sets every coded sub-category's %Adj to its category's percentage.
  void ResetToCategoryPercentages();

  std::string FileName;
  BLOCK Blocks[kBlocks];
  const double* Percentages = nullptr;
  int FileRead = 0;
};
